// DDS files: reading uncompressed, luminance, alpha and DXT1/3/5 surfaces with their mip levels
// and cube faces, and writing 32-bit surfaces.
//
// Layout: the magic "DDS ", a 124-byte header of little-endian 32-bit words (size, flags, height,
// width, pitch or linear size, depth, mip-map count, 11 reserved, a 32-byte pixel format: size,
// flags, four-character code, bit count, red, green, blue and alpha masks; then caps, caps2, caps3,
// caps4, reserved), then the surfaces: for each face (one, or the six cube faces +X, -X, +Y, -Y, +Z,
// -Z), its levels from the largest down, each level's rows packed without padding.

#include "platform/d3dx9/image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace varnholm::d3dx9
{
namespace
{

// The first header word and the word at header offset 72 must equal these sizes before any other
// field is trusted.
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kPixelFormatSize = 32;

// Header flags (DDSD_*), pixel-format flags (DDPF_*), caps (DDSCAPS_*) and caps2 (DDSCAPS2_*).
constexpr uint32_t kFlagCaps = 0x1, kFlagHeight = 0x2, kFlagWidth = 0x4, kFlagPitch = 0x8;
constexpr uint32_t kFlagPixelFormat = 0x1000, kFlagMipMapCount = 0x20000;
constexpr uint32_t kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCc = 0x4, kPfRgb = 0x40,
                   kPfLuminance = 0x20000;
constexpr uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipMap = 0x400000;
// A cube map is accepted only when every bit of kCaps2AllFaces is set, so all six faces are
// present.
constexpr uint32_t kCaps2CubeMap = 0x200, kCaps2AllFaces = 0xFC00, kCaps2Volume = 0x200000;

// Assembles the value little-endian regardless of the host; bytes 7C 00 00 00 read as 124.
uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Appends the least significant byte first, mirroring ReadU32.
void WriteU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// A null error pointer means the caller wants no message; otherwise the text gains a "DDS: "
// prefix.
void SetError(std::string* error, const char* text)
{
    if (error)
        *error = std::string("DDS: ") + text;
}

// Holds the pixel-format words after its size field, in file order.
struct PixelFormat
{
    uint32_t flags, fourCc, bitCount, masks[4];  // red, green, blue, alpha
};

// Expands a masked channel to 8 bits; a channel without mask reads as `missing`.
uint8_t Channel(uint32_t pixel, uint32_t mask, uint8_t missing)
{
    // A zero mask also avoids shifting by countr_zero(0) and dividing by a zero maximum.
    if (mask == 0)
        return missing;
    uint32_t value = (pixel & mask) >> std::countr_zero(mask);
    uint32_t maximum = mask >> std::countr_zero(mask);
    // Rounds to the nearest 8-bit value; with mask 0xF800 a value of 31 gives 255 and 16 gives
    // (4080 + 15) / 31 = 132.
    return uint8_t((uint64_t(value) * 255 + maximum / 2) / maximum);
}

// Picks the format reported as the source; alpha counts only when a flag asks for it and the alpha
// mask is nonzero. Masks matching none of the 16-bit patterns fall through to the 32-bit formats.
uint32_t ReportedFormat(const PixelFormat& pf)
{
    const auto& m = pf.masks;
    bool alpha = (pf.flags & (kPfAlphaPixels | kPfAlpha)) && m[3] != 0;
    if (pf.flags & kPfLuminance)
        return alpha ? format::kA8L8 : format::kL8;
    if ((pf.flags & kPfAlpha) && !(pf.flags & kPfRgb))
        return format::kA8;
    if (pf.bitCount == 16)
    {
        if (m[0] == 0xF800 && m[1] == 0x07E0 && m[2] == 0x001F)
            return format::kR5G6B5;
        if (m[0] == 0x7C00 && m[1] == 0x03E0 && m[2] == 0x001F)
            return alpha ? format::kA1R5G5B5 : format::kX1R5G5B5;
        if (m[0] == 0x0F00 && alpha)
            return format::kA4R4G4B4;
    }
    if (pf.bitCount == 24)
        return format::kR8G8B8;
    return alpha ? format::kA8R8G8B8 : format::kX8R8G8B8;
}

Image DecodeMasked(const PixelFormat& pf, const uint8_t* data, uint32_t width, uint32_t height)
{
    Image image(width, height);
    // ValidMasks has already limited bitCount to 8, 16, 24 or 32, so this is 1 to 4 bytes.
    uint32_t bytes = pf.bitCount / 8;
    bool luminance = (pf.flags & kPfLuminance) != 0;
    bool alphaOnly = (pf.flags & kPfAlpha) && !(pf.flags & (kPfRgb | kPfLuminance));
    bool alpha = (pf.flags & (kPfAlphaPixels | kPfAlpha)) != 0;
    for (uint32_t y = 0; y < height; ++y)
    {
        for (uint32_t x = 0; x < width; ++x)
        {
            // Rows are read packed, one after another, so the header's pitch field plays no part.
            const uint8_t* p = data + (size_t(y) * width + x) * bytes;
            uint32_t pixel = 0;
            for (uint32_t i = 0; i < bytes; ++i)
                pixel |= uint32_t(p[i]) << (8 * i);
            uint8_t* out = image.At(x, y);
            // An alpha mask present without an alpha flag is ignored and the pixel reads as
            // opaque.
            uint8_t a = alpha ? Channel(pixel, pf.masks[3], 255) : 255;
            if (alphaOnly)
            {
                // Alpha-only surfaces decode as black with the masked alpha.
                out[0] = out[1] = out[2] = 0;
            }
            else if (luminance)
            {
                out[0] = out[1] = out[2] = Channel(pixel, pf.masks[0], 0);
            }
            else
            {
                // Image pixels are stored as bytes B, G, R, A, matching what EncodeDds writes with
                // its 0x00FF0000 red mask.
                out[0] = Channel(pixel, pf.masks[2], 0);
                out[1] = Channel(pixel, pf.masks[1], 0);
                out[2] = Channel(pixel, pf.masks[0], 0);
            }
            out[3] = a;
        }
    }
    return image;
}

bool ValidMasks(const PixelFormat& pf)
{
    // Limiting the sizes to whole bytes keeps DecodeMasked and SurfaceSize from working with zero
    // bytes per pixel.
    if (pf.bitCount != 8 && pf.bitCount != 16 && pf.bitCount != 24 && pf.bitCount != 32)
        return false;
    uint64_t limit = pf.bitCount == 32 ? 0x100000000ull : (1ull << pf.bitCount);
    // Every mask must fit within bitCount bits; a 16-bit format with mask 0x10000 is rejected.
    return std::all_of(std::begin(pf.masks), std::end(pf.masks),
                       [&](uint32_t m) { return uint64_t(m) < limit; });
}

uint32_t Expand565(uint16_t c)
{
    uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    // Each field is scaled to 0..255 with rounding; a green of 32 becomes (8160 + 31) / 63 = 130.
    return (r * 255 + 15) / 31 << 16 | (g * 255 + 31) / 63 << 8 | (b * 255 + 15) / 31;
}

// Weighted average of the three low bytes only, truncated; the alpha byte is dropped, so callers
// OR it back in.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb, uint32_t total)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8)
    {
        uint32_t ca = (a >> shift) & 255, cb = (b >> shift) & 255;
        result |= ((ca * wa + cb * wb) / total) << shift;
    }
    return result;
}

// Decodes the colour half of a block into 16 ARGB values (alpha 255, or 0 for DXT1's transparent entry).
void DecodeColorBlock(const uint8_t* block, bool dxt1, uint32_t out[16])
{
    uint16_t c0 = uint16_t(block[0] | block[1] << 8), c1 = uint16_t(block[2] | block[3] << 8);
    uint32_t palette[4];
    palette[0] = Expand565(c0) | 0xFF000000;
    palette[1] = Expand565(c1) | 0xFF000000;
    // DXT3 and DXT5 colour always use four-colour mode; DXT1 with c0 <= c1 uses the midpoint and a
    // fully transparent black fourth entry.
    if (c0 > c1 || !dxt1)
    {
        palette[2] = Mix(palette[0], palette[1], 2, 1, 3) | 0xFF000000;
        palette[3] = Mix(palette[0], palette[1], 1, 2, 3) | 0xFF000000;
    }
    else
    {
        palette[2] = Mix(palette[0], palette[1], 1, 1, 2) | 0xFF000000;
        palette[3] = 0;
    }
    // Two index bits per texel, texel i at bits 2i, texels in row-major order within the 4x4
    // block.
    uint32_t indices = ReadU32(block + 4);
    for (int i = 0; i < 16; ++i)
        out[i] = palette[(indices >> (2 * i)) & 3];
}

void DecodeDxt5Alpha(const uint8_t* block, uint8_t alpha[16])
{
    uint32_t a[8];
    a[0] = block[0];
    a[1] = block[1];
    // With a0 = 200 and a1 = 60, a[2] = (6 * 200 + 60) / 7 = 180; otherwise four interpolated
    // entries are followed by 0 and 255.
    if (a[0] > a[1])
    {
        for (int i = 1; i < 7; ++i)
            a[i + 1] = ((7 - i) * a[0] + i * a[1]) / 7;
    }
    else
    {
        for (int i = 1; i < 5; ++i)
            a[i + 1] = ((5 - i) * a[0] + i * a[1]) / 5;
        a[6] = 0;
        a[7] = 255;
    }
    uint64_t bits = 0;
    // The six bytes after the two endpoints hold sixteen 3-bit indices, texel i at bits 3i.
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        alpha[i] = uint8_t(a[(bits >> (3 * i)) & 7]);
}

size_t SurfaceSize(const PixelFormat& pf, uint32_t width, uint32_t height)
{
    if (pf.flags & kPfFourCc)
        return DxtSurfaceSize(pf.fourCc, width, height);
    return size_t(width) * height * (pf.bitCount / 8);
}

}  // namespace

size_t DxtSurfaceSize(uint32_t fourCc, uint32_t width, uint32_t height)
{
    // Partial blocks round up and there is at least one; a 10x6 surface has 3x2 = 6 blocks, so 48
    // bytes for DXT1 and 96 otherwise.
    size_t blocks = size_t(std::max(1u, (width + 3) / 4)) * std::max(1u, (height + 3) / 4);
    return blocks * (fourCc == format::kDxt1 ? 8 : 16);
}

std::optional<Image> DecodeDxt(uint32_t fourCc, const uint8_t* data, size_t size, uint32_t width,
                               uint32_t height)
{
    if (fourCc != format::kDxt1 && fourCc != format::kDxt3 && fourCc != format::kDxt5)
        return std::nullopt;
    // Checking the size first keeps every block read below inside the given data.
    if (size < DxtSurfaceSize(fourCc, width, height))
        return std::nullopt;
    Image image(width, height);
    size_t blockBytes = fourCc == format::kDxt1 ? 8 : 16;
    uint32_t blocksWide = std::max(1u, (width + 3) / 4);
    // Blocks also cover partial edges; texels beyond the width or height are skipped when written.
    for (uint32_t by = 0; by * 4 < height; ++by)
    {
        for (uint32_t bx = 0; bx * 4 < width; ++bx)
        {
            const uint8_t* block = data + (size_t(by) * blocksWide + bx) * blockBytes;
            uint32_t colors[16];
            uint8_t alpha[16];
            if (fourCc == format::kDxt1)
            {
                DecodeColorBlock(block, true, colors);
                for (int i = 0; i < 16; ++i)
                    alpha[i] = uint8_t(colors[i] >> 24);
            }
            else
            {
                // DXT3 and DXT5 blocks keep 8 alpha bytes ahead of the colour half.
                DecodeColorBlock(block + 8, false, colors);
                if (fourCc == format::kDxt3)
                {
                    for (int i = 0; i < 16; ++i)
                        alpha[i] = uint8_t(((block[i / 2] >> (4 * (i % 2))) & 15) * 17);
                }
                else
                {
                    DecodeDxt5Alpha(block, alpha);
                }
            }
            for (uint32_t i = 0; i < 16; ++i)
            {
                uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                if (x < width && y < height)
                    image.SetArgb(x, y, (colors[i] & 0xFFFFFF) | uint32_t(alpha[i]) << 24);
            }
        }
    }
    return image;
}

std::optional<DecodedImage> DecodeDds(const uint8_t* data, size_t size, std::string* error)
{
    // The length check keeps every fixed header read within the data.
    if (size < 4 + kHeaderSize || std::memcmp(data, "DDS ", 4) != 0)
    {
        SetError(error, "missing header");
        return std::nullopt;
    }
    const uint8_t* header = data + 4;
    if (ReadU32(header) != kHeaderSize || ReadU32(header + 72) != kPixelFormatSize)
    {
        SetError(error, "damaged header");
        return std::nullopt;
    }
    uint32_t flags = ReadU32(header + 4);
    uint32_t height = ReadU32(header + 8);
    uint32_t width = ReadU32(header + 12);
    // The stored count is used only when its flag is set, and a stored 0 counts as 1.
    uint32_t mipCount = (flags & kFlagMipMapCount) ? std::max(1u, ReadU32(header + 24)) : 1;
    PixelFormat pf{ReadU32(header + 76),
                   ReadU32(header + 80),
                   ReadU32(header + 84),
                   {ReadU32(header + 88), ReadU32(header + 92), ReadU32(header + 96), ReadU32(header + 100)}};
    uint32_t caps2 = ReadU32(header + 108);
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide)
    {
        SetError(error, "image size out of range");
        return std::nullopt;
    }
    if (mipCount > FullChainLength(width, height))
    {
        SetError(error, "more mip levels than the size allows");
        return std::nullopt;
    }
    if (caps2 & kCaps2Volume)
    {
        SetError(error, "volume textures are not supported");
        return std::nullopt;
    }
    DecodedImage decoded;
    decoded.fileFormat = ImageFileFormat::Dds;
    decoded.cube = (caps2 & kCaps2CubeMap) != 0;
    // Cube faces follow the order +X, -X, +Y, -Y, +Z, -Z in the payload, each with its own full
    // chain.
    if (decoded.cube && (caps2 & kCaps2AllFaces) != kCaps2AllFaces)
    {
        SetError(error, "cube map without all six faces");
        return std::nullopt;
    }
    if (pf.flags & kPfFourCc)
    {
        if (pf.fourCc != format::kDxt1 && pf.fourCc != format::kDxt3 && pf.fourCc != format::kDxt5)
        {
            SetError(error, "unsupported compressed format");
            return std::nullopt;
        }
        decoded.sourceFormat = pf.fourCc;
    }
    else if ((pf.flags & (kPfRgb | kPfLuminance | kPfAlpha)) && ValidMasks(pf))
    {
        decoded.sourceFormat = ReportedFormat(pf);
    }
    else
    {
        SetError(error, "unsupported pixel format");
        return std::nullopt;
    }

    // Check the whole payload is present before allocating any surface.
    uint32_t faceCount = decoded.cube ? 6 : 1;
    size_t needed = 0;
    for (uint32_t level = 0; level < mipCount; ++level)
        needed += SurfaceSize(pf, std::max(1u, width >> level), std::max(1u, height >> level));
    size_t available = size - 4 - kHeaderSize;
    // Compares one face's bytes with the share available per face, so no product is formed; a 4x4
    // DXT1 cube with three levels needs 8 + 8 + 8 = 24 bytes per face, 144 in all. Bytes beyond
    // that are ignored.
    if (needed == 0 || needed > available / faceCount)
    {
        SetError(error, "file is truncated");
        return std::nullopt;
    }
    const uint8_t* cursor = data + 4 + kHeaderSize;
    for (uint32_t face = 0; face < faceCount; ++face)
    {
        std::vector<Image> chain;
        for (uint32_t level = 0; level < mipCount; ++level)
        {
            uint32_t w = std::max(1u, width >> level), h = std::max(1u, height >> level);
            size_t bytes = SurfaceSize(pf, w, h);
            if (pf.flags & kPfFourCc)
                chain.push_back(*DecodeDxt(pf.fourCc, cursor, bytes, w, h));
            else
                chain.push_back(DecodeMasked(pf, cursor, w, h));
            // The cursor moves face by face and level by level, in the order the file stores
            // surfaces.
            cursor += bytes;
        }
        decoded.faces.push_back(std::move(chain));
    }
    return decoded;
}

// Writes 32-bit A8R8G8B8 or X8R8G8B8 data; the first face's first level sets the size, its chain
// length sets the level count for every face, and exactly six faces mark a cube. Empty input gives
// an empty vector.
std::vector<uint8_t> EncodeDds(const std::vector<std::vector<Image>>& faces, bool withAlpha)
{
    std::vector<uint8_t> out;
    if (faces.empty() || faces[0].empty())
        return out;
    const Image& top = faces[0][0];
    uint32_t levels = uint32_t(faces[0].size());
    bool cube = faces.size() == 6;
    for (char c : {'D', 'D', 'S', ' '})
        out.push_back(uint8_t(c));
    WriteU32(out, kHeaderSize);
    WriteU32(out, kFlagCaps | kFlagHeight | kFlagWidth | kFlagPitch | kFlagPixelFormat |
                      (levels > 1 ? kFlagMipMapCount : 0));
    WriteU32(out, top.height);
    WriteU32(out, top.width);
    // With the pitch flag this is the top level's row size, four bytes per pixel.
    WriteU32(out, top.width * 4);
    WriteU32(out, 0);
    WriteU32(out, levels);
    for (int i = 0; i < 11; ++i)
        WriteU32(out, 0);
    WriteU32(out, kPixelFormatSize);
    WriteU32(out, kPfRgb | (withAlpha ? kPfAlphaPixels : 0));
    WriteU32(out, 0);
    WriteU32(out, 32);
    WriteU32(out, 0x00FF0000);
    WriteU32(out, 0x0000FF00);
    WriteU32(out, 0x000000FF);
    WriteU32(out, withAlpha ? 0xFF000000 : 0);
    // Mip chains and cube maps are both marked complex.
    WriteU32(out, kCapsTexture | (levels > 1 ? kCapsComplex | kCapsMipMap : 0) | (cube ? kCapsComplex : 0));
    WriteU32(out, cube ? kCaps2CubeMap | kCaps2AllFaces : 0);
    for (int i = 0; i < 3; ++i)
        WriteU32(out, 0);
    for (const auto& chain : faces)
    {
        for (const Image& level : chain)
        {
            for (size_t i = 0; i < level.pixels.size(); i += 4)
            {
                out.push_back(level.pixels[i]);
                out.push_back(level.pixels[i + 1]);
                out.push_back(level.pixels[i + 2]);
                // Without alpha, the fourth byte is written as 0xFF even though the alpha mask is
                // 0.
                out.push_back(withAlpha ? level.pixels[i + 3] : 0xFF);
            }
        }
    }
    return out;
}

}  // namespace varnholm::d3dx9
