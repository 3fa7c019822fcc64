/*
 * Decodes one code point from bytes, or encodes one into bytes, for each TextEncoding.
 * DecodeCodePoint and EncodeCodePoint turn their pointer pair into a byte count, 0 when a pointer
 * is null or the end is not past the start, and dispatch to a helper per encoding. Each path
 * reports through consumed or produced how many bytes it took or wrote, even on failure, where
 * Fail sets that count and returns false. The System encoding maps one byte to one code point.
 */
#include "foundation/TextEncoding.h"

namespace
{

// What the system encoding writes for a code point it has no byte for.
constexpr uint8_t UnmappableByte = '?';

// A failing decode may still report bytes to skip: 1 for a UTF-8 lead that is invalid or
// truncated, 2 for a high surrogate missing its partner, 0 when nothing can be read.
bool Fail(int32_t* count, int32_t value)
{
    *count = value;
    return false;
}

bool Decoded(int32_t* consumed, int32_t count, uint32_t* codePoint, uint32_t value)
{
    *consumed = count;
    *codePoint = value;
    return true;
}

bool DecodeUtf8(const uint8_t* bytes, int64_t available, int32_t* consumed, uint32_t* codePoint)
{
    const uint8_t lead = bytes[0];
    if (lead < 0x80)
        return Decoded(consumed, 1, codePoint, lead);
    int32_t length = 0;
    if (lead >= 0xC0 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF7)
        length = 4;
    else
        return Fail(consumed, 1);  // a continuation byte, or 0xF8-0xFF
    if (available < length)
        return Fail(consumed, 1);
    // The lead keeps 7 - length payload bits and each following byte its low six: C3 A9 gives
    // (0x03 << 6) | 0x29 = 0xE9.
    uint32_t value = lead & ((1u << (7 - length)) - 1);
    for (int32_t i = 1; i < length; ++i)
        value = (value << 6) | (bytes[i] & 0x3F);
    return Decoded(consumed, length, codePoint, value);
}

uint32_t ReadUnit16(const uint8_t* bytes, bool bigEndian)
{
    return bigEndian ? (bytes[0] << 8 | bytes[1]) : (bytes[1] << 8 | bytes[0]);
}

bool DecodeUtf16(const uint8_t* bytes, int64_t available, int32_t* consumed, uint32_t* codePoint,
                 bool bigEndian)
{
    // UTF-16 needs at least one whole unit; fewer bytes fail with nothing consumed.
    if (available < 2)
        return Fail(consumed, 0);
    const uint32_t unit = ReadUnit16(bytes, bigEndian);
    const uint32_t highByte = unit >> 8;
    // Only a high byte of D8..DB starts a pair; any other unit, including a lone low surrogate, is
    // the code point itself.
    if (highByte < 0xD8 || highByte > 0xDB)
        return Decoded(consumed, 2, codePoint, unit);
    if (available < 4)
        return Fail(consumed, 2);
    // D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
    const uint32_t second = ReadUnit16(bytes + 2, bigEndian);
    // The second unit is taken unchecked; unsigned arithmetic keeps a stray one defined.
    return Decoded(consumed, 4, codePoint, ((unit - 0xD800u) << 10) + (second - 0xDC00u) + 0x10000u);
}

bool DecodeUtf32(const uint8_t* bytes, int64_t available, int32_t* consumed, uint32_t* codePoint,
                 bool bigEndian)
{
    if (available < 4)
        return Fail(consumed, 0);
    const uint32_t value = bigEndian ? (uint32_t{bytes[0]} << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3])
                                     : (uint32_t{bytes[3]} << 24 | bytes[2] << 16 | bytes[1] << 8 | bytes[0]);
    return Decoded(consumed, 4, codePoint, value);
}

bool Produced(int32_t* produced, int32_t count)
{
    *produced = count;
    return true;
}

bool EncodeUtf8(uint8_t* out, int64_t room, int32_t* produced, uint32_t cp)
{
    int32_t length = 0;
    // The bounds pick 1 to 4 bytes; 4 bytes carry 21 payload bits, so 0x200000 and above fail.
    if (cp < 0x80)
        length = 1;
    else if (cp < 0x800)
        length = 2;
    else if (cp <= 0xFFFF)
        length = 3;
    else if (cp < 0x200000)
        length = 4;
    else
        return Fail(produced, 0);
    if (room < length)
        return Fail(produced, 0);
    if (length == 1)
    {
        out[0] = static_cast<uint8_t>(cp);
        return Produced(produced, 1);
    }
    static constexpr uint8_t leadMarks[5] = {0, 0, 0xC0, 0xE0, 0xF0};
    // Continuation bytes are filled from the back, six bits each; the bits left over join the lead
    // mark: 0xE9 becomes C3 A9.
    for (int32_t i = length - 1; i > 0; --i, cp >>= 6)
        out[i] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    out[0] = static_cast<uint8_t>(leadMarks[length] | cp);
    return Produced(produced, length);
}

void WriteUnit16(uint8_t* out, uint32_t unit, bool bigEndian)
{
    out[bigEndian ? 0 : 1] = static_cast<uint8_t>(unit >> 8);
    out[bigEndian ? 1 : 0] = static_cast<uint8_t>(unit);
}

bool EncodeUtf16(uint8_t* out, int64_t room, int32_t* produced, uint32_t cp, bool bigEndian)
{
    if (cp > 0x10FFFF)
        return Fail(produced, 0);  // beyond what a surrogate pair can hold
    if (cp < 0x10000)
    {
        if (room < 2)
            return Fail(produced, 0);
        WriteUnit16(out, cp, bigEndian);
        return Produced(produced, 2);
    }
    if (room < 4)
        return Fail(produced, 0);
    // 0x1F600 minus 0x10000 is 0xF600; its top ten bits 0x3D give D83D and its low ten bits 0x200
    // give DE00.
    WriteUnit16(out, 0xD800 + ((cp - 0x10000) >> 10), bigEndian);
    WriteUnit16(out + 2, 0xDC00 + (cp & 0x3FF), bigEndian);
    return Produced(produced, 4);
}

bool EncodeUtf32(uint8_t* out, int64_t room, int32_t* produced, uint32_t cp, bool bigEndian)
{
    if (room < 4)
        return Fail(produced, 0);
    // Byte i carries bits 8i..8i+7; big endian stores it at 3 - i.
    for (int32_t i = 0; i < 4; ++i)
        out[bigEndian ? 3 - i : i] = static_cast<uint8_t>(cp >> (8 * i));
    return Produced(produced, 4);
}

}  // namespace

bool DecodeCodePoint(const uint8_t* bytes, const uint8_t* end, int32_t* consumed, uint32_t* codePoint,
                     TextEncoding encoding)
{
    const int64_t available = bytes && end > bytes ? end - bytes : 0;
    switch (encoding)
    {
        case TextEncoding::System:
            if (available < 1)
                return Fail(consumed, 0);
            return Decoded(consumed, 1, codePoint, bytes[0]);
        case TextEncoding::Utf8:
            if (available < 1)
                return Fail(consumed, 0);
            return DecodeUtf8(bytes, available, consumed, codePoint);
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16BE:
            return DecodeUtf16(bytes, available, consumed, codePoint, encoding == TextEncoding::Utf16BE);
        case TextEncoding::Utf32LE:
        case TextEncoding::Utf32BE:
            return DecodeUtf32(bytes, available, consumed, codePoint, encoding == TextEncoding::Utf32BE);
    }
    // A value outside the listed encodings reads nothing.
    return Fail(consumed, 0);
}

bool EncodeCodePoint(uint8_t* out, uint8_t* outEnd, int32_t* produced, uint32_t codePoint,
                     TextEncoding encoding)
{
    const int64_t room = out && outEnd > out ? outEnd - out : 0;
    switch (encoding)
    {
        case TextEncoding::System:
            // Code points 0x100..0xFFFF are written as '?'; those above fail.
            if (room < 1 || codePoint > 0xFFFF)
                return Fail(produced, 0);
            out[0] = codePoint <= 0xFF ? static_cast<uint8_t>(codePoint) : UnmappableByte;
            return Produced(produced, 1);
        case TextEncoding::Utf8:
            return EncodeUtf8(out, room, produced, codePoint);
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16BE:
            return EncodeUtf16(out, room, produced, codePoint, encoding == TextEncoding::Utf16BE);
        case TextEncoding::Utf32LE:
        case TextEncoding::Utf32BE:
            return EncodeUtf32(out, room, produced, codePoint, encoding == TextEncoding::Utf32BE);
    }
    return Fail(produced, 0);
}
