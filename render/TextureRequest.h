#pragma once
// What a caller asks the TextureManager for: a file (or a texture to derive
// from) and the constraints a texture must meet. A plain record, copied by value.

#include <cstdint>

#include "d3d9.h"
#include "data/FileRef.h"
#include "foundation/Rect.h"
#include "foundation/String.h"

class Texture;

// Bits of TextureRequest::flags. The constraint bits (ReqFormat to ReqLevels)
// say both what a cached texture must match and what a new one is made with.
enum TextureRequestFlag : uint32_t
{
    ReqFormat = 0x1,             // format must match; else the file's own
    ReqColorKey = 0x2,           // colour key must match; else none
    ReqSize = 0x4,               // width and height must match; else the file's own size
    ReqUsage = 0x8,              // usage must match; else 0
    ReqPool = 0x10,              // pool must match; else D3DPOOL_MANAGED
    ReqFilter = 0x20,            // filter and mip filter must match; else D3DX_FILTER_BOX
    ReqLevels = 0x40,            // level count must match; else a full chain
    ReqAnimation = 0x80,         // hand out the animation or sub-texture named by id
    ReqSubRect = 0x100,          // hand out the sub-texture with exactly rect, made when missing
    ReqDirect = 0x200,           // no file: derive from directTexture
    ReqDescription = 0x400,      // the file is a texture description (set by the manager)
    ReqNoDescription = 0x800,    // never look for a ".ts" file beside a found image
    ReqTryExtensions = 0x1000,   // try other image extensions when the file is missing
};

inline constexpr uint32_t ReqConstraintMask =
    ReqFormat | ReqColorKey | ReqSize | ReqUsage | ReqPool | ReqFilter | ReqLevels;

struct TextureRequest
{
    // The request that asks for nothing special: no flags, no file, pool D3DPOOL_MANAGED.
    TextureRequest() = default;

    void Assign(const TextureRequest& other) { *this = other; }
    bool Has(uint32_t flag) const { return (flags & flag) != 0; }

    Texture* directTexture = nullptr;  // with ReqDirect: the texture to derive from
    bool cube = false;                 // a cube texture instead of a 2D one
    FileRef file;                      // replaced by the resolved reference
    String id;                         // with ReqAnimation: the animation or sub-texture name
    Rect rect;                         // edge form; with ReqSubRect: the rectangle in the parent's pixels
    int32_t width = 0;
    int32_t height = 0;
    int32_t levels = 0;
    DWORD usage = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    D3DPOOL pool = D3DPOOL_MANAGED;
    DWORD filter = 0;
    DWORD mipFilter = 0;
    D3DCOLOR colorKey = 0;
    bool skipCache = false;  // never take a cached texture
    bool findOnly = false;   // never make a texture
    bool reserved = false;   // copied with the request; no effect
    bool deferred = false;   // make the Direct3D texture on first use
    uint32_t flags = 0;
};
