#pragma once
// Reading and writing one level of a device texture or surface as an image of the CPU model.

#include "d3d9.h"
#include "platform/d3dx9/image.h"

#include <functional>
#include <optional>

namespace varnholm::d3dx9
{

// One lockable 2D level: a texture level, a cube face level or a surface.
struct LevelAccess
{
    D3DSURFACE_DESC desc{};
    std::function<HRESULT(D3DLOCKED_RECT*, const RECT*, DWORD)> lock;
    std::function<HRESULT()> unlock;
    // Writes the whole level from bytes in its own format without a lock (texture levels only).
    std::function<HRESULT(const void*, size_t)> fill;
};

// The accessors fail (return nothing) when the level's description cannot be read.
std::optional<LevelAccess> TextureLevel(IDirect3DTexture9* texture, UINT level);
std::optional<LevelAccess> CubeFaceLevel(IDirect3DCubeTexture9* cube, D3DCUBEMAP_FACES face, UINT level);
std::optional<LevelAccess> SurfaceLevel(IDirect3DSurface9* surface);

// Whether the level's pixels can be read (plain formats and DXT1/3/5) or written (plain formats).
bool CanRead(D3DFORMAT format);
bool CanWrite(D3DFORMAT format);

// Reads the whole level into an image; D3DERR_INVALIDCALL for a format without conversion.
HRESULT ReadLevel(const LevelAccess& level, Image& image);

// Writes an image into the level at the rectangle's top-left corner (the whole level when rect is
// null); the image must have the rectangle's size.
HRESULT WriteLevel(const LevelAccess& level, const Image& image, const RECT* rect = nullptr);

// Writes an image of the level's size into the whole level: straight from the image's memory when
// the level has the image's layout (the image may be changed on the way), without a lock where
// the texture allows it.
HRESULT FillLevel(const LevelAccess& level, Image& image);

}  // namespace varnholm::d3dx9
