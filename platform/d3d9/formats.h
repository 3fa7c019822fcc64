#pragma once
// Direct3D formats: their byte layout in memory (what LockRect hands out) and
// the OpenGL formats that read that layout without conversion.

#include "d3d9types.h"

#include <GL/glcorearb.h>

#include <cstddef>

namespace varnholm::d3d9
{

struct FormatInfo
{
    D3DFORMAT format;
    UINT bytesPerPixel;  // 0 for block-compressed formats
    UINT blockBytes;     // bytes per 4x4 block, 0 for plain formats
    GLenum internalFormat;
    GLenum uploadFormat;
    GLenum uploadType;
    GLint swizzle[4];  // how the shader reads red, green, blue, alpha
    bool hasAlpha;
    bool depth;
    bool renderTarget;  // usable as a colour render target
};

// The row of `format`, or null when the stand-in cannot hold it.
const FormatInfo* FindFormat(D3DFORMAT format);

// Bytes from one row of pixels (or of 4x4 blocks) to the next: width x bytes per pixel.
UINT RowPitch(const FormatInfo& info, UINT width);
// Number of rows of `RowPitch` bytes in a level: the height, or the rows of blocks.
UINT RowCount(const FormatInfo& info, UINT height);
// Bytes of one level.
std::size_t LevelBytes(const FormatInfo& info, UINT width, UINT height);
// The size of `level` of a dimension, never below 1.
UINT MipExtent(UINT size, UINT level);
// Number of levels of a full chain down to 1x1.
UINT FullMipCount(UINT width, UINT height);

// Whether block-compressed (DXT) formats can be uploaded; set once a context exists.
void SetCompressedTexturesSupported(bool supported);
bool CompressedTexturesSupported();

}  // namespace varnholm::d3d9
