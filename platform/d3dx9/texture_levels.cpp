// Level access over the device's lock calls, converting between its formats and the image model.

#include "platform/d3dx9/texture_levels.h"

#include "platform/d3d9/texture_fill.h"
#include "platform/d3dx9/pixel_format.h"

#include <memory>

namespace varnholm::d3dx9
{
namespace
{

// Only these three block formats have a decoder here; DXT2 and DXT4 count as readable only if
// BytesPerPixel gives them a size.
bool IsDxt(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5;
}

}  // namespace

// The lambdas capture the texture pointer by value and take no reference of their own, so the
// returned access is usable only while the caller keeps the texture alive.
std::optional<LevelAccess> TextureLevel(IDirect3DTexture9* texture, UINT level)
{
    LevelAccess access;
    if (FAILED(texture->GetLevelDesc(level, &access.desc)))
        return std::nullopt;
    access.lock = [texture, level](D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
    { return texture->LockRect(level, locked, rect, flags); };
    access.unlock = [texture, level] { return texture->UnlockRect(level); };
    // A plain texture has no faces, so fill passes face 0.
    access.fill = [texture, level](const void* bytes, size_t size)
    { return varnholm::d3d9::FillTextureLevel(texture, 0, level, bytes, size); };
    return access;
}

std::optional<LevelAccess> CubeFaceLevel(IDirect3DCubeTexture9* cube, D3DCUBEMAP_FACES face, UINT level)
{
    LevelAccess access;
    if (FAILED(cube->GetLevelDesc(level, &access.desc)))
        return std::nullopt;
    access.lock = [cube, face, level](D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
    { return cube->LockRect(face, level, locked, rect, flags); };
    access.unlock = [cube, face, level] { return cube->UnlockRect(face, level); };
    access.fill = [cube, face, level](const void* bytes, size_t size)
    { return varnholm::d3d9::FillTextureLevel(cube, face, level, bytes, size); };
    return access;
}

// Surfaces get no fill function, so FillLevel always uses WriteLevel's locking path for them.
std::optional<LevelAccess> SurfaceLevel(IDirect3DSurface9* surface)
{
    LevelAccess access;
    if (FAILED(surface->GetDesc(&access.desc)))
        return std::nullopt;
    access.lock = [surface](D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
    { return surface->LockRect(locked, rect, flags); };
    access.unlock = [surface] { return surface->UnlockRect(); };
    return access;
}

// DXT levels pass CanRead but not CanWrite, because they are only decoded here and never packed.
bool CanRead(D3DFORMAT format)
{
    return BytesPerPixel(format) != 0 || IsDxt(format);
}

bool CanWrite(D3DFORMAT format)
{
    return BytesPerPixel(format) != 0;
}

HRESULT ReadLevel(const LevelAccess& level, Image& image)
{
    const D3DFORMAT format = level.desc.Format;
    if (!CanRead(format))
        return D3DERR_INVALIDCALL;
    D3DLOCKED_RECT locked{};
    HRESULT hr = level.lock(&locked, nullptr, D3DLOCK_READONLY);
    if (FAILED(hr))
        return hr;
    const auto* bytes = static_cast<const uint8_t*>(locked.pBits);
    const uint32_t width = level.desc.Width, height = level.desc.Height;
    if (IsDxt(format))
    {
        // Compressed levels are stored whole, block row after block row.
        std::optional<Image> decoded =
            DecodeDxt(format, bytes, DxtSurfaceSize(format, width, height), width, height);
        // On a failed decode the caller's image is left unchanged, and the error is held until
        // after the unlock.
        if (decoded)
            image = std::move(*decoded);
        else
            hr = D3DERR_INVALIDCALL;
    }
    else
    {
        // Rows are read at the lock's pitch, which may be wider than the packed row: at 4 bytes
        // per pixel and a pitch of 512, row 3 starts at byte 1536, not 1200.
        image = Image(width, height);
        for (uint32_t y = 0; y < height; ++y)
            UnpackRow(bytes + size_t(y) * size_t(locked.Pitch), width, format, image.At(0, y));
    }
    // The unlock runs whenever the lock succeeded, even after a failed decode, and a decode error
    // wins over the unlock result.
    HRESULT unlocked = level.unlock();
    return FAILED(hr) ? hr : unlocked;
}

HRESULT WriteLevel(const LevelAccess& level, const Image& image, const RECT* rect)
{
    const D3DFORMAT format = level.desc.Format;
    if (!CanWrite(format))
        return D3DERR_INVALIDCALL;
    D3DLOCKED_RECT locked{};
    HRESULT hr = level.lock(&locked, rect, 0);
    if (FAILED(hr))
        return hr;
    auto* bytes = static_cast<uint8_t*>(locked.pBits);
    // The loop follows the image's size, not the level's, so the image must fit the locked
    // rectangle.
    for (uint32_t y = 0; y < image.height; ++y)
        PackRow(image.At(0, y), image.width, format, bytes + size_t(y) * size_t(locked.Pitch));
    return level.unlock();
}

HRESULT FillLevel(const LevelAccess& level, Image& image)
{
    const D3DFORMAT format = level.desc.Format;
    if (!CanWrite(format) || image.width != level.desc.Width || image.height != level.desc.Height)
        return D3DERR_INVALIDCALL;
    if (level.fill)
    {
        HRESULT hr = E_FAIL;
        if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8)
        {
            // The image's own layout; the unused byte of X8R8G8B8 is written as 0xFF, as packing does.
            if (format == D3DFMT_X8R8G8B8)
                for (size_t i = 3; i < image.pixels.size(); i += 4)
                    image.pixels[i] = 0xFF;
            hr = level.fill(image.pixels.data(), image.pixels.size());
        }
        else
        {
            // Packed rows carry no pitch padding: a 64 by 64 level at 2 bytes per pixel gives
            // 128-byte rows and an 8192-byte buffer.
            const size_t rowBytes = size_t(image.width) * BytesPerPixel(format);
            const auto packed = std::make_unique_for_overwrite<uint8_t[]>(rowBytes * image.height);
            for (uint32_t y = 0; y < image.height; ++y)
                PackRow(image.At(0, y), image.width, format, packed.get() + rowBytes * y);
            hr = level.fill(packed.get(), rowBytes * image.height);
        }
        // A missing or failed fill falls back to WriteLevel with a null rectangle, which locks the
        // whole level.
        if (SUCCEEDED(hr))
            return hr;
    }
    return WriteLevel(level, image);
}

}  // namespace varnholm::d3dx9
