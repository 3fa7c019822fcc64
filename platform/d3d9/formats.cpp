/*
 * Describes how each supported Direct3D format sits in memory and which OpenGL format, upload type
 * and channel swizzle read it, and derives level sizes and mip counts from that layout. FindFormat
 * looks up a row in the table, but hides block-compressed rows until
 * SetCompressedTexturesSupported(true) has set the file-local flag. RowPitch and RowCount treat a
 * compressed level as rows of 4x4 blocks, and LevelBytes multiplies the two.
 */
#include "platform/d3d9/formats.h"

#include <algorithm>
#include <array>

namespace varnholm::d3d9
{
namespace
{

// Expands to the brace list that fills the four-entry swizzle array inside each FormatInfo
// aggregate initializer.
#define SWZ(r, g, b, a) \
    {                   \
        r, g, b, a      \
    }

// One row per format the device can hold. The upload format and type read
// Direct3D's little-endian byte layout directly (A8R8G8B8 is B, G, R, A in memory).
constexpr std::array kFormats = {
    // D3DFMT_A8R8G8B8
    FormatInfo{D3DFMT_A8R8G8B8, 4, 0, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE,
               SWZ(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true, false, true},
    // D3DFMT_X8R8G8B8: the unused byte reads as opaque.
    FormatInfo{D3DFMT_X8R8G8B8, 4, 0, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE,
               SWZ(GL_RED, GL_GREEN, GL_BLUE, GL_ONE), false, false, true},
    // D3DFMT_R5G6B5
    FormatInfo{D3DFMT_R5G6B5, 2, 0, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
               SWZ(GL_RED, GL_GREEN, GL_BLUE, GL_ONE), false, false, false},
    // D3DFMT_X1R5G5B5
    FormatInfo{D3DFMT_X1R5G5B5, 2, 0, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV,
               SWZ(GL_RED, GL_GREEN, GL_BLUE, GL_ONE), false, false, false},
    // D3DFMT_A1R5G5B5
    FormatInfo{D3DFMT_A1R5G5B5, 2, 0, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV,
               SWZ(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true, false, false},
    // D3DFMT_A4R4G4B4
    FormatInfo{D3DFMT_A4R4G4B4, 2, 0, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV,
               SWZ(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true, false, false},
    // D3DFMT_L8: luminance in every colour channel, opaque.
    FormatInfo{D3DFMT_L8, 1, 0, GL_R8, GL_RED, GL_UNSIGNED_BYTE, SWZ(GL_RED, GL_RED, GL_RED, GL_ONE), false,
               false, false},
    // D3DFMT_A8: black with alpha.
    FormatInfo{D3DFMT_A8, 1, 0, GL_R8, GL_RED, GL_UNSIGNED_BYTE, SWZ(GL_ZERO, GL_ZERO, GL_ZERO, GL_RED), true,
               false, false},
    // D3DFMT_A8L8: byte 0 luminance, byte 1 alpha.
    FormatInfo{D3DFMT_A8L8, 2, 0, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, SWZ(GL_RED, GL_RED, GL_RED, GL_GREEN),
               true, false, false},
    // D3DFMT_DXT1
    FormatInfo{D3DFMT_DXT1, 0, 8, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0,
               SWZ(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true, false, false},
    // D3DFMT_DXT3
    FormatInfo{D3DFMT_DXT3, 0, 16, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0,
               SWZ(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true, false, false},
    // D3DFMT_DXT5
    FormatInfo{D3DFMT_DXT5, 0, 16, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0,
               SWZ(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true, false, false},
    // D3DFMT_D16
    FormatInfo{D3DFMT_D16, 2, 0, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
               SWZ(GL_RED, GL_RED, GL_RED, GL_ONE), false, true, false},
    // D3DFMT_D24X8
    FormatInfo{D3DFMT_D24X8, 4, 0, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
               SWZ(GL_RED, GL_RED, GL_RED, GL_ONE), false, true, false},
    // D3DFMT_D24S8
    FormatInfo{D3DFMT_D24S8, 4, 0, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
               SWZ(GL_RED, GL_RED, GL_RED, GL_ONE), false, true, false},
};
// Catches a row added or removed without updating the supported set.
static_assert(kFormats.size() == 15, "one row per supported format");
#undef SWZ

// Starts false, so DXT lookups fail until support is reported.
bool compressedSupported = false;

}  // namespace

const FormatInfo* FindFormat(D3DFORMAT format)
{
    for (const FormatInfo& info : kFormats)
    {
        if (info.format == format)
        {
            // An unsupported compressed format returns null, just like an unknown format, so
            // callers cannot tell the two apart.
            if (info.blockBytes != 0 && !compressedSupported)
                return nullptr;
            return &info;
        }
    }
    return nullptr;
}

UINT RowPitch(const FormatInfo& info, UINT width)
{
    // Partial blocks round up, with at least one block. For DXT1 at width 10, (10+3)/4 = 3 blocks
    // × 8 = 24 bytes; widths 0 to 4 all give 8.
    if (info.blockBytes != 0)
        return std::max(1u, (width + 3) / 4) * info.blockBytes;
    // A plain format is packed with no padding: A8R8G8B8 at width 10 gives 40 bytes.
    return width * info.bytesPerPixel;
}

UINT RowCount(const FormatInfo& info, UINT height)
{
    // Height 10 of a compressed format gives 3 block rows; plain formats use one row per pixel
    // line.
    return info.blockBytes != 0 ? std::max(1u, (height + 3) / 4) : height;
}

std::size_t LevelBytes(const FormatInfo& info, UINT width, UINT height)
{
    // The product is taken in size_t so large levels do not overflow UINT. DXT5 at 64x64 gives 256
    // × 16 = 4096 bytes.
    return static_cast<std::size_t>(RowPitch(info, width)) * RowCount(info, height);
}

UINT MipExtent(UINT size, UINT level)
{
    // Shifting a 32-bit value by 32 or more is undefined, so such levels are treated as 0 and then
    // clamped. For example, 256 at level 3 gives 32, and at level 9 gives 1.
    return std::max(1u, level >= 32 ? 0u : size >> level);
}

UINT FullMipCount(UINT width, UINT height)
{
    UINT levels = 1;
    // Counts halvings of the larger side. For 256x64 the loop runs at 256, 128, …, 2, which is 8
    // steps, so there are 9 levels; 1x1 and 0x0 give 1.
    for (UINT size = std::max(width, height); size > 1; size >>= 1)
        ++levels;
    return levels;
}

void SetCompressedTexturesSupported(bool supported)
{
    compressedSupported = supported;
}
bool CompressedTexturesSupported()
{
    return compressedSupported;
}

}  // namespace varnholm::d3d9
