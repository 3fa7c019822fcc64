// Conversion between the 32-bit image model and the plain Direct3D pixel formats the device holds.

#include "platform/d3dx9/image.h"

#include <cstring>

namespace varnholm::d3dx9
{
namespace
{

// Scales an 8-bit value to a field of the given bit count, rounding to nearest through the +127
// term. For example, 200 into 5 bits gives (200*31+127)/255 = 24, and 255 always gives the field's
// maximum, 31.
uint32_t Bits(uint8_t value, uint32_t bits)
{
    return (uint32_t(value) * ((1u << bits) - 1) + 127) / 255;
}
uint8_t Expand(uint32_t value, uint32_t bits)
{
    // Widens a bits-wide field back to 8 bits, rounding to nearest through the half-divisor term.
    // For example, 24 in 5 bits gives (24*255+15)/31 = 197, so 200 packed and unpacked comes back
    // as 197, not 200.
    return uint8_t((value * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1));
}
uint8_t Luminance(const uint8_t* bgra)
{
    // Integer luminance from R, G and B (bgra[2], bgra[1], bgra[0]) with weights that sum to
    // 10000. The +5000 rounds to nearest, so pure white stays 255.
    return uint8_t((bgra[2] * 2126u + bgra[1] * 7152u + bgra[0] * 722u + 5000u) / 10000u);
}

}  // namespace

// A 0 result tells callers the format has no row conversion here. The DXT formats and anything
// unlisted fall into that case.
uint32_t BytesPerPixel(uint32_t format)
{
    switch (format)
    {
        case format::kA8R8G8B8:
        case format::kX8R8G8B8:
            return 4;
        case format::kR8G8B8:
            return 3;
        case format::kR5G6B5:
        case format::kX1R5G5B5:
        case format::kA1R5G5B5:
        case format::kA4R4G4B4:
        case format::kA8L8:
            return 2;
        case format::kL8:
        case format::kA8:
            return 1;
        default:
            return 0;
    }
}

// Reports only whether the format stores alpha. It includes DXT formats that BytesPerPixel reports
// as 0, so a true result does not mean PackRow or UnpackRow can handle the format.
bool FormatHasAlpha(uint32_t format)
{
    return format == format::kA8R8G8B8 || format == format::kA1R5G5B5 || format == format::kA4R4G4B4 ||
           format == format::kA8L8 || format == format::kA8 || format == format::kDxt1 ||
           format == format::kDxt3 || format == format::kDxt5;
}

// out must have room for width times BytesPerPixel(format) bytes. The byte-sized formats are
// written directly and continue. The 16-bit formats build v and break to the shared two-byte write
// below. With width 0 the loop never runs and the result is true for any format.
bool PackRow(const uint8_t* bgra, uint32_t width, uint32_t format, uint8_t* out)
{
    for (uint32_t x = 0; x < width; ++x, bgra += 4)
    {
        uint8_t b = bgra[0], g = bgra[1], r = bgra[2], a = bgra[3];
        uint32_t v;
        switch (format)
        {
            case format::kA8R8G8B8:
                std::memcpy(out, bgra, 4);
                out += 4;
                continue;
            case format::kX8R8G8B8:
                // The padding byte is always 0xFF, whatever the source alpha.
                out[0] = b, out[1] = g, out[2] = r, out[3] = 0xFF;
                out += 4;
                continue;
            case format::kR8G8B8:
                out[0] = b, out[1] = g, out[2] = r;
                out += 3;
                continue;
            case format::kL8:
                *out++ = Luminance(bgra);
                continue;
            case format::kA8:
                *out++ = a;
                continue;
            case format::kA8L8:
                out[0] = Luminance(bgra), out[1] = a;
                out += 2;
                continue;
            case format::kR5G6B5:
                // Alpha is dropped; the 5, 6 and 5 bit fields fill all 16 bits.
                v = Bits(r, 5) << 11 | Bits(g, 6) << 5 | Bits(b, 5);
                break;
            case format::kX1R5G5B5:
                // Bit 15 is set as padding, so unpacking treats the pixel as opaque.
                v = 0x8000 | Bits(r, 5) << 10 | Bits(g, 5) << 5 | Bits(b, 5);
                break;
            case format::kA1R5G5B5:
                // A single alpha bit: 128 and above count as opaque, anything lower as fully
                // transparent.
                v = (a >= 128 ? 0x8000u : 0u) | Bits(r, 5) << 10 | Bits(g, 5) << 5 | Bits(b, 5);
                break;
            case format::kA4R4G4B4:
                v = Bits(a, 4) << 12 | Bits(r, 4) << 8 | Bits(g, 4) << 4 | Bits(b, 4);
                break;
            default:
                // Nothing has been written for this pixel yet, but earlier pixels of the row have
                // been, since the format is checked again on each pixel.
                return false;
        }
        // The 16-bit word is stored low byte first.
        out[0] = uint8_t(v);
        out[1] = uint8_t(v >> 8);
        out += 2;
    }
    return true;
}

// bgra must have room for width*4 bytes. The first switch handles byte-sized formats directly.
// Every other format reads one little-endian 16-bit word, which the second switch splits into
// channels; an unknown format has already consumed two bytes when it returns false.
bool UnpackRow(const uint8_t* in, uint32_t width, uint32_t format, uint8_t* bgra)
{
    for (uint32_t x = 0; x < width; ++x, bgra += 4)
    {
        uint32_t v = 0;
        switch (format)
        {
            case format::kA8R8G8B8:
                std::memcpy(bgra, in, 4);
                in += 4;
                continue;
            case format::kX8R8G8B8:
                // Formats without alpha come back opaque.
                bgra[0] = in[0], bgra[1] = in[1], bgra[2] = in[2], bgra[3] = 0xFF;
                in += 4;
                continue;
            case format::kR8G8B8:
                bgra[0] = in[0], bgra[1] = in[1], bgra[2] = in[2], bgra[3] = 0xFF;
                in += 3;
                continue;
            case format::kL8:
                bgra[0] = bgra[1] = bgra[2] = *in++, bgra[3] = 0xFF;
                continue;
            case format::kA8:
                // Alpha-only pixels come back black, with the stored alpha.
                bgra[0] = bgra[1] = bgra[2] = 0, bgra[3] = *in++;
                continue;
            case format::kA8L8:
                bgra[0] = bgra[1] = bgra[2] = in[0], bgra[3] = in[1];
                in += 2;
                continue;
            default:
                v = uint32_t(in[0]) | uint32_t(in[1]) << 8;
                in += 2;
                break;
        }
        switch (format)
        {
            case format::kR5G6B5:
                // Red sits in the top 5 bits, green in the middle 6 and blue in the low 5; each is
                // widened with Expand.
                bgra[0] = Expand(v & 31, 5), bgra[1] = Expand((v >> 5) & 63, 6), bgra[2] = Expand(v >> 11, 5);
                bgra[3] = 0xFF;
                break;
            case format::kX1R5G5B5:
            case format::kA1R5G5B5:
                bgra[0] = Expand(v & 31, 5), bgra[1] = Expand((v >> 5) & 31, 5),
                bgra[2] = Expand((v >> 10) & 31, 5);
                // X1R5G5B5 is always opaque. A1R5G5B5 is opaque only when bit 15 is set, otherwise
                // alpha is 0.
                bgra[3] = format == format::kX1R5G5B5 || (v & 0x8000) ? 0xFF : 0;
                break;
            case format::kA4R4G4B4:
                bgra[0] = Expand(v & 15, 4), bgra[1] = Expand((v >> 4) & 15, 4),
                bgra[2] = Expand((v >> 8) & 15, 4);
                bgra[3] = Expand(v >> 12, 4);
                break;
            default:
                return false;
        }
    }
    return true;
}

}  // namespace varnholm::d3dx9
