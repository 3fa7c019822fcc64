#pragma once
// D3DX effects: the compiler (which needs no device). Effect files are described in
// platform/d3dx9/effect_format.md.

#include "d3dx9core.h"

// One preprocessor macro; an array of them ends with an entry whose name is null.
struct D3DXMACRO
{
    LPCSTR Name;
    LPCSTR Definition;
};
using LPD3DXMACRO = D3DXMACRO*;

// Include handlers are accepted and never called: effect files have no #include.
struct ID3DXInclude;
using LPD3DXINCLUDE = ID3DXInclude*;

// Compiles effect source text into the binary form D3DXCreateEffect loads.
struct ID3DXEffectCompiler : IUnknown
{
    // Hands out the compiled effect (a .fxo container) in a new buffer. errorMessages, when given,
    // receives null (a compiler only exists for source that parsed).
    virtual HRESULT CompileEffect(DWORD flags, LPD3DXBUFFER* effect, LPD3DXBUFFER* errorMessages) = 0;
};
using LPD3DXEFFECTCOMPILER = ID3DXEffectCompiler*;

// Preprocesses and parses srcDataLen bytes of effect source with the given macros (null-terminated
// array, or null). Returns S_OK and a compiler; E_FAIL when the source has an error, with
// "effect(line): error: reason" in a new buffer in parseErrors when that is given;
// D3DERR_INVALIDCALL for missing arguments.
HRESULT WINAPI D3DXCreateEffectCompiler(LPCSTR srcData, UINT srcDataLen, const D3DXMACRO* defines,
                                        LPD3DXINCLUDE include, DWORD flags, LPD3DXEFFECTCOMPILER* compiler,
                                        LPD3DXBUFFER* parseErrors);
