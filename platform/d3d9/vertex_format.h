#pragma once
// Sizes implied by flexible vertex formats and declaration types, shared by the
// device's vertex layouts and D3DX's format conversions (no OpenGL needed here).

#include "d3d9types.h"

#include <array>

namespace varnholm::d3d9
{

// Bytes of one element of each declaration type, indexed by D3DDECLTYPE.
inline constexpr std::array<UINT, D3DDECLTYPE_UNUSED> kDeclTypeBytes = {
    4,   // D3DDECLTYPE_FLOAT1
    8,   // D3DDECLTYPE_FLOAT2
    12,  // D3DDECLTYPE_FLOAT3
    16,  // D3DDECLTYPE_FLOAT4
    4,   // D3DDECLTYPE_D3DCOLOR
    4,   // D3DDECLTYPE_UBYTE4
    4,   // D3DDECLTYPE_SHORT2
    8,   // D3DDECLTYPE_SHORT4
    4,   // D3DDECLTYPE_UBYTE4N
    4,   // D3DDECLTYPE_SHORT2N
    8,   // D3DDECLTYPE_SHORT4N
    4,   // D3DDECLTYPE_USHORT2N
    8,   // D3DDECLTYPE_USHORT4N
    4,   // D3DDECLTYPE_UDEC3
    4,   // D3DDECLTYPE_DEC3N
    4,   // D3DDECLTYPE_FLOAT16_2
    8,   // D3DDECLTYPE_FLOAT16_4
};

// Components (1 to 4) of texture coordinate set `set` in a flexible vertex format.
constexpr UINT TexCoordComponents(DWORD fvf, UINT set)
{
    switch ((fvf >> (set * 2 + 16)) & 3)
    {
        case D3DFVF_TEXTUREFORMAT1:
            return 1;
        case D3DFVF_TEXTUREFORMAT3:
            return 3;
        case D3DFVF_TEXTUREFORMAT4:
            return 4;
        default:
            return 2;
    }
}

// The float declaration type with the given number (1 to 4) of components.
constexpr BYTE FloatDeclType(UINT components)
{
    return static_cast<BYTE>(D3DDECLTYPE_FLOAT1 + components - 1);
}

}  // namespace varnholm::d3d9
