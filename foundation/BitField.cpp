/*
 * Reads and writes bit fields of 1 to 32 bits in arrays of 32-bit words. Both functions reject bad
 * arguments through IsValidField, then find the first word and bit and the last word and bit of
 * the field. A field inside one word is handled with shifts or a mask; one that crosses a word
 * boundary is split into a low part from the first word and a high part from the next.
 */
#include "foundation/BitField.h"

namespace
{

constexpr uint32_t Mask(int32_t bits)
{
    // 32 is special-cased because shifting 1u by 32 is undefined behaviour.
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

bool IsValidField(const void* words, int32_t bitOffset, int32_t bitCount)
{
    return words && bitOffset >= 0 && bitCount >= 1 && bitCount <= 32;
}

}  // namespace

uint32_t GetBitField(const uint32_t* words, int32_t bitOffset, int32_t bitCount)
{
    if (!IsValidField(words, bitOffset, bitCount))
        return 0;
    const int32_t lastBit = bitOffset + bitCount - 1;
    const int32_t w0 = bitOffset / 32, b0 = bitOffset % 32;
    const int32_t w1 = lastBit / 32, e = lastBit % 32;
    if (w0 == w1)
        return (words[w0] << (31 - e)) >> (31 - e + b0);
    // A field of at most 32 bits spans two words at most. Offset 28 with 8 bits: word 1's bits
    // 0..3 land in result bits 4..7, and word 0 shifted right 28 supplies bits 0..3.
    const uint32_t high = (words[w1] << (31 - e)) >> (32 - bitCount);
    const uint32_t low = words[w0] >> b0;
    return high | low;
}

void SetBitField(uint32_t* words, int32_t bitOffset, int32_t bitCount, uint32_t value)
{
    if (!IsValidField(words, bitOffset, bitCount))
        return;
    const int32_t lastBit = bitOffset + bitCount - 1;
    const int32_t w0 = bitOffset / 32, b0 = bitOffset % 32;
    const int32_t w1 = lastBit / 32;
    if (w0 == w1)
    {
        words[w0] = (words[w0] & ~(Mask(bitCount) << b0)) | ((value & Mask(bitCount)) << b0);
        return;
    }
    const int32_t k = 32 - b0;  // bits of the field in the first word
    // Shifting value left by b0 already drops its bits above the first k, so no mask is needed
    // here.
    words[w0] = (words[w0] & ~(Mask(k) << b0)) | (value << b0);
    words[w1] = ((value >> k) & Mask(bitCount - k)) | (words[w1] & ~Mask(bitCount - k));
}
