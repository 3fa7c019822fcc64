#pragma once
// The image model under the D3DX texture functions: every decoder produces
// 32-bit pixels in Direct3D's A8R8G8B8 memory order (B, G, R, A), so loading,
// filtering, colour keys and normal maps work on one layout.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace varnholm::d3dx9
{

// D3DXIMAGE_FILEFORMAT values.
enum class ImageFileFormat : uint32_t
{
    Bmp = 0,
    Jpg = 1,
    Tga = 2,
    Png = 3,
    Dds = 4
};

// Direct3D format codes the decoders report as a file's own format.
namespace format
{
constexpr uint32_t kUnknown = 0;
constexpr uint32_t kR8G8B8 = 20;
constexpr uint32_t kA8R8G8B8 = 21;
constexpr uint32_t kX8R8G8B8 = 22;
constexpr uint32_t kR5G6B5 = 23;
constexpr uint32_t kX1R5G5B5 = 24;
constexpr uint32_t kA1R5G5B5 = 25;
constexpr uint32_t kA4R4G4B4 = 26;
constexpr uint32_t kA8 = 28;
constexpr uint32_t kL8 = 50;
constexpr uint32_t kA8L8 = 51;
constexpr uint32_t FourCc(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t kDxt1 = FourCc('D', 'X', 'T', '1');
constexpr uint32_t kDxt3 = FourCc('D', 'X', 'T', '3');
constexpr uint32_t kDxt5 = FourCc('D', 'X', 'T', '5');
}  // namespace format

// Largest width or height a decoder accepts; larger headers are treated as damaged.
constexpr uint32_t kMaxImageSide = 16384;

// An allocator whose new elements are left uninitialised, unless given a value: for buffers that
// are written whole straight after they are made.
template <typename T>
struct UninitialisedAllocator : std::allocator<T>
{
    template <typename U>
    struct rebind
    {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

// One 2D image of B, G, R, A bytes, rows packed (pitch = width * 4).
struct Image
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t, UninitialisedAllocator<uint8_t>> pixels;

    Image() = default;
    // Transparent black.
    Image(uint32_t w, uint32_t h) : width(w), height(h), pixels(size_t(w) * h * 4, 0) {}
    // Every pixel undefined: for an image the caller writes whole next.
    static Image ToOverwrite(uint32_t w, uint32_t h)
    {
        Image image;
        image.width = w;
        image.height = h;
        image.pixels.resize(size_t(w) * h * 4);
        return image;
    }
    uint8_t* At(uint32_t x, uint32_t y) { return pixels.data() + (size_t(y) * width + x) * 4; }
    const uint8_t* At(uint32_t x, uint32_t y) const { return pixels.data() + (size_t(y) * width + x) * 4; }
    uint32_t Argb(uint32_t x, uint32_t y) const;
    void SetArgb(uint32_t x, uint32_t y, uint32_t argb);
};

// A decoded file: one image chain per face (six for a cube map, in +X, -X, +Y, -Y, +Z, -Z order),
// each chain holding the file's mip levels (at least one).
struct DecodedImage
{
    ImageFileFormat fileFormat = ImageFileFormat::Bmp;
    uint32_t sourceFormat = format::kUnknown;  // the file's own pixel format
    bool cube = false;
    std::vector<std::vector<Image>> faces;

    uint32_t Width() const { return faces.empty() || faces[0].empty() ? 0 : faces[0][0].width; }
    uint32_t Height() const { return faces.empty() || faces[0].empty() ? 0 : faces[0][0].height; }
    uint32_t Levels() const { return faces.empty() ? 0 : uint32_t(faces[0].size()); }
};

// Decodes PNG, JPEG, TGA, BMP or DDS bytes, chosen by content. On failure returns nothing and,
// when error is given, says why.
std::optional<DecodedImage> DecodeImage(const uint8_t* data, size_t size, std::string* error = nullptr);

std::optional<DecodedImage> DecodePng(const uint8_t* data, size_t size, std::string* error);
std::optional<DecodedImage> DecodeJpeg(const uint8_t* data, size_t size, std::string* error);
std::optional<DecodedImage> DecodeTgaOrBmp(const uint8_t* data, size_t size, ImageFileFormat kind,
                                           std::string* error);
std::optional<DecodedImage> DecodeDds(const uint8_t* data, size_t size, std::string* error);

// Writes a DDS file of 32-bit A8R8G8B8 (or X8R8G8B8 when withAlpha is false) pixels: one chain per
// face, all chains with the same level count; six faces make a cube map.
std::vector<uint8_t> EncodeDds(const std::vector<std::vector<Image>>& faces, bool withAlpha);

// Decodes one 4x4-block compressed surface (DXT1, DXT3 or DXT5) of the given size; nothing when the
// data is shorter than the surface needs.
std::optional<Image> DecodeDxt(uint32_t fourCc, const uint8_t* data, size_t size, uint32_t width,
                               uint32_t height);
size_t DxtSurfaceSize(uint32_t fourCc, uint32_t width, uint32_t height);

// D3DX_FILTER values (low byte) and flags.
namespace filter
{
constexpr uint32_t kNone = 1;
constexpr uint32_t kPoint = 2;
constexpr uint32_t kLinear = 3;
constexpr uint32_t kTriangle = 4;
constexpr uint32_t kBox = 5;
constexpr uint32_t kTypeMask = 0xFF;
constexpr uint32_t kDefault = 0xFFFFFFFF;
}  // namespace filter

// Rescales with a D3DX filter: none copies the overlapping corner (the rest stays transparent
// black), point takes the nearest texel, the others average the covered source area (box) when
// shrinking and interpolate (bilinear) when growing.
Image Resize(const Image& source, uint32_t width, uint32_t height, uint32_t filterValue);

// Fills a chain to levelCount levels below its first, each half the size of the one above (at least 1).
void BuildMipChain(std::vector<Image>& chain, uint32_t levelCount, uint32_t mipFilter);

// Number of levels of a full chain down to 1x1.
uint32_t FullChainLength(uint32_t width, uint32_t height);
uint32_t NextPowerOfTwo(uint32_t value);

// Replaces every pixel equal to the ARGB colour key with transparent black (a key of 0 is no key).
void ApplyColorKey(Image& image, uint32_t colorKey);

// D3DX_NORMALMAP flags and D3DX_CHANNEL values.
namespace normalmap
{
constexpr uint32_t kMirrorU = 0x10000;
constexpr uint32_t kMirrorV = 0x20000;
constexpr uint32_t kInvertSign = 0x80000;
constexpr uint32_t kComputeOcclusion = 0x100000;
constexpr uint32_t kChannelRed = 1;
constexpr uint32_t kChannelBlue = 2;
constexpr uint32_t kChannelGreen = 4;
constexpr uint32_t kChannelAlpha = 8;
constexpr uint32_t kChannelLuminance = 16;
}  // namespace normalmap

// Builds a normal map of a height image: the height of a texel is the chosen channel (0..1),
// slopes are central differences scaled by amplitude (wrapping at the edges unless mirrored),
// and the unit normal (-dh/du, -dh/dv, 1) is stored as x in red, y in green, z in blue, each
// mapped from -1..1 to 0..255, with alpha 255 (or the occlusion term when asked).
Image ComputeNormalMap(const Image& heights, uint32_t flags, uint32_t channel, float amplitude);

}  // namespace varnholm::d3dx9
