#pragma once
// D3DX vertex-format conversion between flexible vertex formats and vertex declarations.

#include "d3d9.h"

#define MAX_FVF_DECL_SIZE (MAXD3DDECLLENGTH + 1)

// Writes the declaration D3DX makes for `fvf`, END-terminated, into `declarator`
// (room for MAX_FVF_DECL_SIZE elements): position, blend weights and indices,
// normal, point size, diffuse, specular, then the texture coordinates, all on
// stream 0 at consecutive offsets. D3DERR_INVALIDCALL for an invalid code.
HRESULT WINAPI D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 declarator[MAX_FVF_DECL_SIZE]);

// The flexible vertex format whose declaration is exactly `declarator`;
// D3DERR_INVALIDCALL (and 0) when no code describes it.
HRESULT WINAPI D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* declarator, DWORD* fvf);
