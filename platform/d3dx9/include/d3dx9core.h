#pragma once
// D3DX core objects: the byte buffer that compilers and loaders hand out.

#include "windows_base.h"

// A block of bytes owned by the buffer, freed with its last Release.
struct ID3DXBuffer : IUnknown
{
    virtual LPVOID GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
};
using LPD3DXBUFFER = ID3DXBuffer*;

// Creates a zero-filled buffer of numBytes; E_OUTOFMEMORY when it cannot be allocated,
// D3DERR_INVALIDCALL without an output pointer.
HRESULT WINAPI D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER* buffer);
