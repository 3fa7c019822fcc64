// D3DX texture functions over the device: image files into textures and surfaces, empty textures
// with D3DX's size and level rules, DDS saving and normal maps.

#include "d3dx9tex.h"
#include "platform/d3dx9/image.h"
#include "platform/d3dx9/pixel_format.h"
#include "platform/d3dx9/texture_levels.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace varnholm::d3dx9
{
namespace
{

// File names come as the platform writes them: a backslash separates folders as '/' does.
std::string NativePath(LPCSTR path)
{
    // Works on a copy, so the caller's string is untouched. path must not be null; every caller
    // checks it first.
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

HRESULT ReadWholeFile(LPCSTR name, std::vector<uint8_t>& bytes)
{
    const std::string path = NativePath(name);
    std::error_code error;
    // The error_code overload does not throw. Missing paths, directories and other non-regular
    // files all report D3DERR_NOTAVAILABLE.
    if (!std::filesystem::is_regular_file(path, error))
        return D3DERR_NOTAVAILABLE;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return D3DERR_NOTAVAILABLE;
    // Reads the whole stream into memory in one pass.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The in-memory calls take the size as a UINT.
    if (in.bad() || bytes.empty() || bytes.size() > std::numeric_limits<UINT>::max())
        return D3DXERR_INVALIDDATA;
    // An empty file has already been turned away as invalid data above.
    return D3D_OK;
}

std::optional<DecodedImage> Decode(LPCVOID data, UINT size)
{
    return DecodeImage(static_cast<const uint8_t*>(data), size, nullptr);
}

void FillInfo(D3DXIMAGE_INFO* info, const DecodedImage& image)
{
    // The info block is optional; without it decoding still goes on.
    if (info == nullptr)
        return;
    info->Width = image.Width();
    info->Height = image.Height();
    // Depth is always reported as 1, and the type is only a 2D or a cube texture.
    info->Depth = 1;
    info->MipLevels = image.Levels();
    info->Format = D3DFORMAT(image.sourceFormat);
    info->ResourceType = image.cube ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE;
    info->ImageFileFormat = D3DXIMAGE_FILEFORMAT(image.fileFormat);
}

// Whether a format carries alpha, so that its 32-bit kin must too.
bool KeepsAlpha(uint32_t format)
{
    // Adds alpha-carrying formats that the row conversions do not know; every other format is
    // decided by FormatHasAlpha.
    switch (format)
    {
        case D3DFMT_A8R3G3B2:
        case D3DFMT_A2B10G10R10:
        case D3DFMT_A8B8G8R8:
        case D3DFMT_A2R10G10B10:
        case D3DFMT_A16B16G16R16:
        case D3DFMT_A8P8:
        case D3DFMT_A4L4:
        case D3DFMT_DXT2:
        case D3DFMT_DXT4:
            return true;
        default:
            return FormatHasAlpha(format);
    }
}

// The format a texture from a file is made in: the requested one, or the file's own. Formats the
// loaders cannot write (compressed sources are decoded, 24-bit has no texture format) become
// their 32-bit kin.
D3DFORMAT FormatForFile(D3DFORMAT requested, uint32_t sourceFormat)
{
    // D3DFMT_UNKNOWN and D3DFMT_FROM_FILE both take the file's format. For example, a DXT5 file
    // has BytesPerPixel 0, and KeepsAlpha is true for it, so it becomes A8R8G8B8. An R8G8B8 file
    // becomes X8R8G8B8, and a requested R5G6B5 is kept as is.
    const uint32_t wanted =
        (requested == D3DFMT_UNKNOWN || requested == D3DFMT_FROM_FILE) ? sourceFormat : uint32_t(requested);
    if (BytesPerPixel(wanted) == 0 || wanted == D3DFMT_R8G8B8)
        return KeepsAlpha(wanted) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    return D3DFORMAT(wanted);
}

D3DFORMAT FallbackFormat(D3DFORMAT format)
{
    // Maps a format onto A8R8G8B8 or X8R8G8B8, depending only on whether it carries alpha.
    return KeepsAlpha(format) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
}

// Creates with the format asked for, or its 32-bit kin when the device refuses that format.
HRESULT CreateTextureOrKin(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage,
                           D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture)
{
    HRESULT hr = device->CreateTexture(width, height, levels, usage, format, pool, texture, nullptr);
    // The second attempt happens only when the kin differs. A refused A8R8G8B8 or X8R8G8B8 fails
    // at once with the device's own result.
    if (FAILED(hr) && FallbackFormat(format) != format)
        hr = device->CreateTexture(width, height, levels, usage, FallbackFormat(format), pool, texture,
                                   nullptr);
    return hr;
}

HRESULT CreateCubeOrKin(IDirect3DDevice9* device, UINT size, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, IDirect3DCubeTexture9** cube)
{
    HRESULT hr = device->CreateCubeTexture(size, levels, usage, format, pool, cube, nullptr);
    if (FAILED(hr) && FallbackFormat(format) != format)
        hr = device->CreateCubeTexture(size, levels, usage, FallbackFormat(format), pool, cube, nullptr);
    return hr;
}

UINT SideForFile(UINT requested, uint32_t fileSide)
{
    // 0 and D3DX_DEFAULT round the file's side through NextPowerOfTwo. D3DX_DEFAULT_NONPOW2 and
    // D3DX_FROM_FILE keep the file's side unchanged, and any other value is taken literally.
    if (requested == 0 || requested == D3DX_DEFAULT)
        return NextPowerOfTwo(fileSide);
    if (requested == D3DX_DEFAULT_NONPOW2 || requested == D3DX_FROM_FILE)
        return fileSide;
    return requested;
}

UINT LevelsFor(UINT requested, UINT width, UINT height, uint32_t fileLevels)
{
    // A level count is never allowed past the full chain for the size. D3DX_FROM_FILE follows the
    // file's level count, capped the same way.
    const UINT full = FullChainLength(width, height);
    if (requested == 0 || requested == D3DX_DEFAULT)
        return full;
    if (requested == D3DX_FROM_FILE)
        return std::min<UINT>(fileLevels, full);
    return std::min(requested, full);
}

// Sizes of an empty texture: 0 is 1; both D3DX_DEFAULT are 256; one D3DX_DEFAULT takes the other.
void SidesForEmpty(UINT& width, UINT& height)
{
    // D3DX_DEFAULT_NONPOW2 counts as a default too. For example, DEFAULT by 64 becomes 64x64, and
    // 0 by 0 becomes 1x1 through the max below.
    auto isDefault = [](UINT side) { return side == D3DX_DEFAULT || side == D3DX_DEFAULT_NONPOW2; };
    if (isDefault(width) && isDefault(height))
        width = height = 256;
    else if (isDefault(width))
        width = height;
    else if (isDefault(height))
        height = width;
    width = std::max(width, 1u);
    height = std::max(height, 1u);
}

// The chain a texture level set of width x height receives from one face of a file: the file's
// own levels while their sizes match, the rest filtered down from the last one taken.
std::vector<Image> ChainFor(std::vector<Image> fileChain, UINT width, UINT height, UINT levels, DWORD filter,
                            DWORD mipFilter, D3DCOLOR colorKey)
{
    // The color key is applied to every file level before any is chosen or resized.
    for (Image& image : fileChain)
        ApplyColorKey(image, colorKey);
    std::vector<Image> chain;
    // File levels are reused only when the file's top level matches the target size exactly.
    // Otherwise only the top level is resized, and every lower level comes from BuildMipChain.
    // fileChain must hold at least one image.
    if (fileChain[0].width == width && fileChain[0].height == height)
    {
        for (size_t i = 0; i < levels && i < fileChain.size(); ++i)
        {
            // Each side halves separately and stops at 1. For example, 256x4 at level 3 expects
            // 32x1.
            const uint32_t w = std::max(1u, width >> i), h = std::max(1u, height >> i);
            // The first file level whose size breaks the halving ends the reuse. For example, a
            // 256x128 target with file levels 256x128, 128x64 and 32x16 keeps only the first two.
            if (fileChain[i].width != w || fileChain[i].height != h)
                break;
            chain.push_back(std::move(fileChain[i]));
        }
    }
    else
    {
        chain.push_back(Resize(fileChain[0], width, height, filter));
    }
    // The chain is extended from the last level taken, up to the level count.
    BuildMipChain(chain, levels, mipFilter);
    return chain;
}

// Writes a chain into the levels access() opens, one level after another; the images may be
// changed on the way.
template <typename Access>
HRESULT FillLevels(std::vector<Image>& chain, Access access)
{
    // Levels are filled in order. A failure stops at once, and the levels already written stay
    // written.
    for (UINT level = 0; level < chain.size(); ++level)
    {
        std::optional<LevelAccess> opened = access(level);
        // A level that cannot be opened is reported as an invalid call.
        if (!opened)
            return D3DERR_INVALIDCALL;
        HRESULT hr = FillLevel(*opened, chain[level]);
        if (FAILED(hr))
            return hr;
    }
    return D3D_OK;
}

HRESULT FillTexture(IDirect3DTexture9* texture, std::vector<Image> chain)
{
    return FillLevels(chain, [texture](UINT level) { return TextureLevel(texture, level); });
}

bool SideFits(UINT side)
{
    // Rejects 0 and any side beyond kMaxImageSide, which covers special values that SideForFile
    // passed through unchanged.
    return side != 0 && side <= kMaxImageSide;
}

// Creates a texture with create(), fills it with fill() and hands it out only when both succeed.
template <typename Texture, typename Create, typename Fill>
HRESULT CreateFilled(Create create, Fill fill, Texture** out)
{
    Texture* created = nullptr;
    HRESULT hr = create(&created);
    if (FAILED(hr))
        return hr;
    // Fill runs only on a texture that was created successfully.
    hr = fill(created);
    if (FAILED(hr))
    {
        // On failure the texture is released and *out is never written, so the null left by
        // ClearOut stands.
        created->Release();
        return hr;
    }
    *out = created;
    return D3D_OK;
}

HRESULT TextureFromImage(IDirect3DDevice9* device, DecodedImage& image, UINT width, UINT height,
                         UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                         DWORD mipFilter, D3DCOLOR colorKey, IDirect3DTexture9** texture)
{
    // Special values are resolved to real sizes before they are checked.
    width = SideForFile(width, image.Width());
    height = SideForFile(height, image.Height());
    if (!SideFits(width) || !SideFits(height))
        return D3DERR_INVALIDCALL;
    // This is only the level count asked of the device. Filling uses GetLevelCount(), so it
    // follows whatever count the device actually made.
    const UINT levels = LevelsFor(mipLevels, width, height, image.Levels());
    return CreateFilled(
        [&](IDirect3DTexture9** created)
        {
            return CreateTextureOrKin(device, width, height, levels, usage,
                                      FormatForFile(format, image.sourceFormat), pool, created);
        },
        [&](IDirect3DTexture9* created)
        {
            // Moves face 0's chain out of the decoded image, so the image no longer holds those
            // levels afterwards.
            return FillTexture(created, ChainFor(std::move(image.faces[0]), width, height,
                                                 created->GetLevelCount(), filter, mipFilter, colorKey));
        },
        texture);
}

HRESULT CubeFromImage(IDirect3DDevice9* device, DecodedImage& image, UINT size, UINT mipLevels, DWORD usage,
                      D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                      IDirect3DCubeTexture9** cube)
{
    // A cube texture needs a cube file with exactly six faces; a 2D file is rejected as invalid
    // data.
    if (!image.cube || image.faces.size() != 6)
        return D3DXERR_INVALIDDATA;
    // The cube's side comes from the file's width alone.
    size = SideForFile(size, image.Width());
    if (!SideFits(size))
        return D3DERR_INVALIDCALL;
    const UINT levels = LevelsFor(mipLevels, size, size, image.Levels());
    return CreateFilled(
        [&](IDirect3DCubeTexture9** created)
        {
            return CreateCubeOrKin(device, size, levels, usage, FormatForFile(format, image.sourceFormat),
                                   pool, created);
        },
        [&](IDirect3DCubeTexture9* created)
        {
            HRESULT hr = D3D_OK;
            // Faces are filled in index order, and the first failing face stops the loop and is
            // returned.
            for (UINT face = 0; face < 6 && SUCCEEDED(hr); ++face)
            {
                std::vector<Image> chain = ChainFor(std::move(image.faces[face]), size, size,
                                                    created->GetLevelCount(), filter, mipFilter, colorKey);
                hr = FillLevels(
                    chain, [&](UINT level) { return CubeFaceLevel(created, D3DCUBEMAP_FACES(face), level); });
            }
            return hr;
        },
        cube);
}

bool RectInside(const RECT& rect, UINT width, UINT height)
{
    // Right and bottom are exclusive, and the rectangle must be non-empty. For example, {0,0,4,4}
    // fits a 4x4 image, but {0,0,5,4} does not.
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           UINT(rect.right) <= width && UINT(rect.bottom) <= height;
}

HRESULT LoadSurface(IDirect3DSurface9* surface, const RECT* destRect, const DecodedImage& image,
                    const RECT* srcRect, DWORD filter, D3DCOLOR colorKey)
{
    std::optional<LevelAccess> access = SurfaceLevel(surface);
    if (!access)
        return D3DERR_INVALIDCALL;
    const Image& full = image.faces[0][0];
    // Without rectangles, the whole image goes onto the whole surface.
    const RECT source = srcRect ? *srcRect : RECT{0, 0, LONG(full.width), LONG(full.height)};
    const RECT dest = destRect ? *destRect : RECT{0, 0, LONG(access->desc.Width), LONG(access->desc.Height)};
    // The destination format must be one that WriteLevel can write.
    if (!RectInside(source, full.width, full.height) ||
        !RectInside(dest, access->desc.Width, access->desc.Height) || !CanWrite(access->desc.Format))
        return D3DERR_INVALIDCALL;
    // Copies the source rectangle out row by row, 4 bytes per pixel.
    Image part(uint32_t(source.right - source.left), uint32_t(source.bottom - source.top));
    for (uint32_t y = 0; y < part.height; ++y)
        std::copy_n(full.At(uint32_t(source.left), uint32_t(source.top) + y), size_t(part.width) * 4,
                    part.At(0, y));
    // The color key is applied after cropping and before scaling, so resizing filters pixels that
    // are already keyed.
    ApplyColorKey(part, colorKey);
    const Image scaled =
        Resize(part, uint32_t(dest.right - dest.left), uint32_t(dest.bottom - dest.top), filter);
    return WriteLevel(*access, scaled, &dest);
}

// Every level of every face of a texture, as images.
HRESULT ReadAllLevels(IDirect3DBaseTexture9* texture, std::vector<std::vector<Image>>& faces, bool& alpha)
{
    // Only 2D and cube textures can be read; any other resource type is an invalid call.
    const D3DRESOURCETYPE type = texture->GetType();
    if (type != D3DRTYPE_TEXTURE && type != D3DRTYPE_CUBETEXTURE)
        return D3DERR_INVALIDCALL;
    const bool cube = type == D3DRTYPE_CUBETEXTURE;
    // One face for a 2D texture, six for a cube, each filled in level order.
    faces.assign(cube ? 6 : 1, {});
    for (UINT face = 0; face < faces.size(); ++face)
    {
        for (UINT level = 0; level < texture->GetLevelCount(); ++level)
        {
            std::optional<LevelAccess> access =
                cube ? CubeFaceLevel(static_cast<IDirect3DCubeTexture9*>(texture), D3DCUBEMAP_FACES(face),
                                     level)
                     : TextureLevel(static_cast<IDirect3DTexture9*>(texture), level);
            if (!access)
                return D3DERR_INVALIDCALL;
            // Set again on every level, so the last level read decides the alpha flag passed to
            // the encoder.
            alpha = FormatHasAlpha(access->desc.Format);
            Image image;
            HRESULT hr = ReadLevel(*access, image);
            if (FAILED(hr))
                return hr;
            faces[face].push_back(std::move(image));
        }
    }
    return D3D_OK;
}

// Writes beside the destination first and renames, so that a failed write leaves no partial file.
HRESULT WriteFileWhole(LPCSTR name, const std::vector<uint8_t>& bytes)
{
    const std::string path = NativePath(name);
    // The temporary file sits beside the destination, named with a .partial suffix.
    const std::string temporary = path + ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (out)
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Closing flushes the data, and a failed flush shows up in the stream state checked next.
        if (out)
            out.close();
        if (!out)
        {
            std::remove(temporary.c_str());
            return E_FAIL;
        }
    }
    // The destination is replaced only after the whole temporary file was written and closed.
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return E_FAIL;
    }
    return D3D_OK;
}

// Clears an out pointer first, so that every failure leaves null behind; false when there is none.
template <typename T>
bool ClearOut(T** out)
{
    // A null out pointer is reported as false, and callers turn that into D3DERR_INVALIDCALL.
    if (out == nullptr)
        return false;
    *out = nullptr;
    return true;
}

// Decodes an image file held in memory, reports what it holds and hands it to load(), which may
// take its images.
template <typename Load>
HRESULT LoadFromMemory(LPCVOID data, UINT size, D3DXIMAGE_INFO* info, Load load)
{
    // Null or empty data is an invalid call, while bytes that do not decode are invalid data.
    if (data == nullptr || size == 0)
        return D3DERR_INVALIDCALL;
    std::optional<DecodedImage> image = Decode(data, size);
    if (!image)
        return D3DXERR_INVALIDDATA;
    // The info block is filled before load() runs, so it describes the file even when creating the
    // texture fails.
    FillInfo(info, *image);
    return load(*image);
}

// Reads a whole image file and hands its bytes to the in-memory variant, load(data, size).
template <typename Load>
HRESULT LoadFromFile(LPCSTR path, Load load)
{
    if (path == nullptr)
        return D3DERR_INVALIDCALL;
    std::vector<uint8_t> bytes;
    HRESULT hr = ReadWholeFile(path, bytes);
    if (FAILED(hr))
        return hr;
    // ReadWholeFile already rejected sizes beyond UINT, so this cast keeps the full length.
    return load(bytes.data(), UINT(bytes.size()));
}

D3DFORMAT FormatForEmpty(D3DFORMAT requested)
{
    return requested == D3DFMT_UNKNOWN ? D3DFMT_A8R8G8B8 : requested;
}

}  // namespace
}  // namespace varnholm::d3dx9

using namespace varnholm::d3dx9;

// The palette is ignored. The out pointer is cleared before the device is checked, so every
// failure leaves it null.
HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 device, LPCVOID srcData,
                                                   UINT srcDataSize, UINT width, UINT height, UINT mipLevels,
                                                   DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                                   DWORD mipFilter, D3DCOLOR colorKey,
                                                   D3DXIMAGE_INFO* srcInfo, PALETTEENTRY*,
                                                   LPDIRECT3DTEXTURE9* texture)
{
    if (!ClearOut(texture) || device == nullptr)
        return D3DERR_INVALIDCALL;
    return LoadFromMemory(srcData, srcDataSize, srcInfo,
                          [&](DecodedImage& image)
                          {
                              return TextureFromImage(device, image, width, height, mipLevels, usage, format,
                                                      pool, filter, mipFilter, colorKey, texture);
                          });
}

HRESULT WINAPI D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE9 device, LPCSTR srcFile, UINT width, UINT height,
                                            UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                            LPDIRECT3DTEXTURE9* texture)
{
    if (!ClearOut(texture) || device == nullptr)
        return D3DERR_INVALIDCALL;
    return LoadFromFile(srcFile,
                        [&](LPCVOID data, UINT size)
                        {
                            // Forwards to the in-memory variant, which ignores the palette and
                            // fills srcInfo.
                            return D3DXCreateTextureFromFileInMemoryEx(
                                device, data, size, width, height, mipLevels, usage, format, pool, filter,
                                mipFilter, colorKey, srcInfo, palette, texture);
                        });
}

HRESULT WINAPI D3DXCreateCubeTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 device, LPCVOID srcData,
                                                       UINT srcDataSize, UINT size, UINT mipLevels,
                                                       DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                                       DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                                       D3DXIMAGE_INFO* srcInfo, PALETTEENTRY*,
                                                       LPDIRECT3DCUBETEXTURE9* cubeTexture)
{
    if (!ClearOut(cubeTexture) || device == nullptr)
        return D3DERR_INVALIDCALL;
    return LoadFromMemory(srcData, srcDataSize, srcInfo,
                          [&](DecodedImage& image)
                          {
                              return CubeFromImage(device, image, size, mipLevels, usage, format, pool,
                                                   filter, mipFilter, colorKey, cubeTexture);
                          });
}

HRESULT WINAPI D3DXCreateCubeTextureFromFileExA(LPDIRECT3DDEVICE9 device, LPCSTR srcFile, UINT size,
                                                UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                                DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                                D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                                LPDIRECT3DCUBETEXTURE9* cubeTexture)
{
    if (!ClearOut(cubeTexture) || device == nullptr)
        return D3DERR_INVALIDCALL;
    return LoadFromFile(srcFile,
                        [&](LPCVOID data, UINT bytes)
                        {
                            return D3DXCreateCubeTextureFromFileInMemoryEx(
                                device, data, bytes, size, mipLevels, usage, format, pool, filter, mipFilter,
                                colorKey, srcInfo, palette, cubeTexture);
                        });
}

// Makes an empty texture, with no file involved.
HRESULT WINAPI D3DXCreateTexture(LPDIRECT3DDEVICE9 device, UINT width, UINT height, UINT mipLevels,
                                 DWORD usage, D3DFORMAT format, D3DPOOL pool, LPDIRECT3DTEXTURE9* texture)
{
    if (!ClearOut(texture) || device == nullptr)
        return D3DERR_INVALIDCALL;
    SidesForEmpty(width, height);
    // With no file, D3DX_FROM_FILE asks for a single level.
    const UINT levels = LevelsFor(mipLevels, width, height, 1);
    return CreateTextureOrKin(device, width, height, levels, usage, FormatForEmpty(format), pool, texture);
}

HRESULT WINAPI D3DXCreateCubeTexture(LPDIRECT3DDEVICE9 device, UINT size, UINT mipLevels, DWORD usage,
                                     D3DFORMAT format, D3DPOOL pool, LPDIRECT3DCUBETEXTURE9* cubeTexture)
{
    if (!ClearOut(cubeTexture) || device == nullptr)
        return D3DERR_INVALIDCALL;
    // other is a scratch copy, so a default cube size becomes 256 and 0 becomes 1.
    UINT other = size;
    SidesForEmpty(size, other);
    const UINT levels = LevelsFor(mipLevels, size, size, 1);
    return CreateCubeOrKin(device, size, levels, usage, FormatForEmpty(format), pool, cubeTexture);
}

HRESULT WINAPI D3DXLoadSurfaceFromFileInMemory(LPDIRECT3DSURFACE9 destSurface, const PALETTEENTRY*,
                                               const RECT* destRect, LPCVOID srcData, UINT srcDataSize,
                                               const RECT* srcRect, DWORD filter, D3DCOLOR colorKey,
                                               D3DXIMAGE_INFO* srcInfo)
{
    // Unlike the texture functions, there is no out pointer to clear here, and the palette is
    // ignored.
    if (destSurface == nullptr)
        return D3DERR_INVALIDCALL;
    return LoadFromMemory(srcData, srcDataSize, srcInfo,
                          [&](DecodedImage& image)
                          { return LoadSurface(destSurface, destRect, image, srcRect, filter, colorKey); });
}

HRESULT WINAPI D3DXLoadSurfaceFromFileA(LPDIRECT3DSURFACE9 destSurface, const PALETTEENTRY* destPalette,
                                        const RECT* destRect, LPCSTR srcFile, const RECT* srcRect,
                                        DWORD filter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo)
{
    if (destSurface == nullptr)
        return D3DERR_INVALIDCALL;
    return LoadFromFile(srcFile,
                        [&](LPCVOID data, UINT size)
                        {
                            return D3DXLoadSurfaceFromFileInMemory(destSurface, destPalette, destRect, data,
                                                                   size, srcRect, filter, colorKey, srcInfo);
                        });
}

HRESULT WINAPI D3DXSaveTextureToFileA(LPCSTR destFile, D3DXIMAGE_FILEFORMAT destFormat,
                                      LPDIRECT3DBASETEXTURE9 srcTexture, const PALETTEENTRY*)
{
    // DDS is the only file format accepted; any other is an invalid call.
    if (destFile == nullptr || srcTexture == nullptr || destFormat != D3DXIFF_DDS)
        return D3DERR_INVALIDCALL;
    std::vector<std::vector<Image>> faces;
    bool alpha = false;
    HRESULT hr = ReadAllLevels(srcTexture, faces, alpha);
    if (FAILED(hr))
        return hr;
    // The texture is fully read before anything is written, so a failed read leaves no file
    // behind.
    return WriteFileWhole(destFile, EncodeDds(faces, alpha));
}

HRESULT WINAPI D3DXComputeNormalMap(LPDIRECT3DTEXTURE9 texture, LPDIRECT3DTEXTURE9 srcTexture,
                                    const PALETTEENTRY*, DWORD flags, DWORD channel, FLOAT amplitude)
{
    if (texture == nullptr || srcTexture == nullptr)
        return D3DERR_INVALIDCALL;
    // Only the top level of the height texture is read, and the destination's top level must be
    // writable.
    std::optional<LevelAccess> source = TextureLevel(srcTexture, 0);
    std::optional<LevelAccess> top = TextureLevel(texture, 0);
    if (!source || !top || !CanWrite(top->desc.Format))
        return D3DERR_INVALIDCALL;
    Image heights;
    HRESULT hr = ReadLevel(*source, heights);
    if (FAILED(hr))
        return hr;
    // The heights are box-resized to the destination's top-level size before the normals are
    // computed.
    std::vector<Image> chain = {ComputeNormalMap(
        Resize(heights, top->desc.Width, top->desc.Height, filter::kBox), flags, channel, amplitude)};
    // Lower levels are box-filtered from the normal map itself, not computed again from smaller
    // height images.
    BuildMipChain(chain, texture->GetLevelCount(), filter::kBox);
    return FillTexture(texture, std::move(chain));
}
