#pragma once
// D3DX texture files: loading textures and surfaces from image files, creating textures with
// D3DX's size and level rules, saving DDS files and computing normal maps.

#include "d3d9.h"

// Sizes, level counts and filters that take D3DX's own choice or the file's.
#define D3DX_DEFAULT ((UINT)-1)
#define D3DX_DEFAULT_NONPOW2 ((UINT)-2)
#define D3DX_FROM_FILE ((UINT)-3)
#define D3DFMT_FROM_FILE ((D3DFORMAT)-3)

// D3DX_FILTER: the filter kind in the low byte, flags above it.
#define D3DX_FILTER_NONE (1 << 0)
#define D3DX_FILTER_POINT (2 << 0)
#define D3DX_FILTER_LINEAR (3 << 0)
#define D3DX_FILTER_TRIANGLE (4 << 0)
#define D3DX_FILTER_BOX (5 << 0)
#define D3DX_FILTER_MIRROR_U (1 << 16)
#define D3DX_FILTER_MIRROR_V (2 << 16)
#define D3DX_FILTER_MIRROR_W (4 << 16)
#define D3DX_FILTER_MIRROR (7 << 16)
#define D3DX_FILTER_DITHER (1 << 19)

#define D3DX_NORMALMAP_MIRROR_U (1 << 16)
#define D3DX_NORMALMAP_MIRROR_V (2 << 16)
#define D3DX_NORMALMAP_MIRROR (3 << 16)
#define D3DX_NORMALMAP_INVERTSIGN (8 << 16)
#define D3DX_NORMALMAP_COMPUTE_OCCLUSION (16 << 16)

#define D3DX_CHANNEL_RED (1 << 0)
#define D3DX_CHANNEL_BLUE (1 << 1)
#define D3DX_CHANNEL_GREEN (1 << 2)
#define D3DX_CHANNEL_ALPHA (1 << 3)
#define D3DX_CHANNEL_LUMINANCE (1 << 4)

// D3DX's result for data it cannot read.
#define D3DXERR_INVALIDDATA MAKE_D3DHRESULT(2905)

enum D3DXIMAGE_FILEFORMAT : DWORD
{
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4
};

// What a loader found in the file: the source image, not the texture made from it.
struct D3DXIMAGE_INFO
{
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

// Palettes are accepted and ignored: no format the loaders make is palettised.
struct PALETTEENTRY;

// Creates a texture from a PNG, JPEG, TGA, BMP or DDS file (a cube file gives its first face).
// Width and height of 0 or D3DX_DEFAULT are the file's size rounded up to powers of two,
// D3DX_DEFAULT_NONPOW2 and D3DX_FROM_FILE the file's own size; other sizes scale the image with
// `filter`. Levels 0 or D3DX_DEFAULT make a full chain, D3DX_FROM_FILE the file's levels; levels
// the file lacks are filtered down with `mipFilter`. Format D3DFMT_UNKNOWN or D3DFMT_FROM_FILE is
// the file's own; compressed and 24-bit sources, and formats the device refuses, become
// A8R8G8B8 (X8R8G8B8 without alpha). Texels equal to a non-zero ARGB colorKey become
// transparent black. srcInfo, when given, describes the file. Returns D3DERR_NOTAVAILABLE for a
// missing file, D3DXERR_INVALIDDATA for one that cannot be decoded, D3DERR_INVALIDCALL for bad
// arguments, or the device's failure; *texture is null on failure.
HRESULT WINAPI D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE9 device, LPCSTR srcFile, UINT width, UINT height,
                                            UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                            LPDIRECT3DTEXTURE9* texture);
// As D3DXCreateTextureFromFileExA, from srcDataSize bytes of a file in memory.
HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 device, LPCVOID srcData,
                                                   UINT srcDataSize, UINT width, UINT height, UINT mipLevels,
                                                   DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                                   DWORD mipFilter, D3DCOLOR colorKey,
                                                   D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                                   LPDIRECT3DTEXTURE9* texture);

// As the 2D loaders, for cube textures of edge `size`; the file must hold a cube map (a DDS with
// all six faces), else D3DXERR_INVALIDDATA.
HRESULT WINAPI D3DXCreateCubeTextureFromFileExA(LPDIRECT3DDEVICE9 device, LPCSTR srcFile, UINT size,
                                                UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                                DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                                D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                                LPDIRECT3DCUBETEXTURE9* cubeTexture);
HRESULT WINAPI D3DXCreateCubeTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 device, LPCVOID srcData,
                                                       UINT srcDataSize, UINT size, UINT mipLevels,
                                                       DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                                       DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                                       D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                                       LPDIRECT3DCUBETEXTURE9* cubeTexture);

// Creates an empty (zero-filled) texture with D3DX's rules: a size of 0 is 1; both sizes
// D3DX_DEFAULT are 256, one of them D3DX_DEFAULT takes the other; levels 0 or D3DX_DEFAULT make a
// full chain; D3DFMT_UNKNOWN is A8R8G8B8, and a format the device refuses becomes A8R8G8B8
// (X8R8G8B8 for one without alpha). Fails as the device does.
HRESULT WINAPI D3DXCreateTexture(LPDIRECT3DDEVICE9 device, UINT width, UINT height, UINT mipLevels,
                                 DWORD usage, D3DFORMAT format, D3DPOOL pool, LPDIRECT3DTEXTURE9* texture);
HRESULT WINAPI D3DXCreateCubeTexture(LPDIRECT3DDEVICE9 device, UINT size, UINT mipLevels, DWORD usage,
                                     D3DFORMAT format, D3DPOOL pool, LPDIRECT3DCUBETEXTURE9* cubeTexture);

// Draws the srcRect part of an image file (the whole image when null) into the destRect part of
// a lockable surface (the whole surface when null), scaled with `filter` and colour-keyed; texels
// outside destRect are left as they were. D3DERR_INVALIDCALL for a rectangle outside its image or
// surface or a surface format without conversion; file errors as the texture loaders.
HRESULT WINAPI D3DXLoadSurfaceFromFileA(LPDIRECT3DSURFACE9 destSurface, const PALETTEENTRY* destPalette,
                                        const RECT* destRect, LPCSTR srcFile, const RECT* srcRect,
                                        DWORD filter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo);
HRESULT WINAPI D3DXLoadSurfaceFromFileInMemory(LPDIRECT3DSURFACE9 destSurface,
                                               const PALETTEENTRY* destPalette, const RECT* destRect,
                                               LPCVOID srcData, UINT srcDataSize, const RECT* srcRect,
                                               DWORD filter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo);

// Writes a 2D or cube texture with all its levels to a file as 32-bit DDS (A8R8G8B8, or X8R8G8B8
// for a texture without alpha). Only D3DXIFF_DDS is written: D3DERR_INVALIDCALL for another file
// format; E_FAIL when the file cannot be written, in which case no partial file is left behind.
HRESULT WINAPI D3DXSaveTextureToFileA(LPCSTR destFile, D3DXIMAGE_FILEFORMAT destFormat,
                                      LPDIRECT3DBASETEXTURE9 srcTexture, const PALETTEENTRY* srcPalette);

// Fills every level of `texture` with the normal map of the heights in srcTexture's level 0: the
// height is the `channel` component (D3DX_CHANNEL_*, luminance for several), slopes are scaled by
// `amplitude`, and the unit normal is stored as x in red, y in green, z in blue (-1..1 mapped to
// 0..255). flags take D3DX_NORMALMAP_* values. Heights of another size are scaled to the
// texture's; lower levels are filtered down from the top one.
HRESULT WINAPI D3DXComputeNormalMap(LPDIRECT3DTEXTURE9 texture, LPDIRECT3DTEXTURE9 srcTexture,
                                    const PALETTEENTRY* srcPalette, DWORD flags, DWORD channel,
                                    FLOAT amplitude);
