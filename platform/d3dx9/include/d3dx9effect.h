#pragma once
// D3DX effects: the compiler (which needs no device), effect pools and effects drawn on a device.
// Effect files, handles and the GLSL environment are described in platform/d3dx9/effect_format.md.

#include "d3d9.h"
#include "d3dx9core.h"
#include "d3dx9math.h"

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

// Names a parameter, technique or annotation of an effect. Handles of one name are the same in every
// effect; a value that no effect handed out is rejected with D3DERR_INVALIDCALL.
using D3DXHANDLE = LPCSTR;

enum D3DXPARAMETER_CLASS
{
    D3DXPC_SCALAR = 0,
    D3DXPC_VECTOR = 1,
    D3DXPC_MATRIX_ROWS = 2,
    D3DXPC_MATRIX_COLUMNS = 3,
    D3DXPC_OBJECT = 4,
    D3DXPC_STRUCT = 5
};

enum D3DXPARAMETER_TYPE
{
    D3DXPT_VOID = 0,
    D3DXPT_BOOL = 1,
    D3DXPT_INT = 2,
    D3DXPT_FLOAT = 3,
    D3DXPT_STRING = 4,
    D3DXPT_TEXTURE = 5
};

// D3DXPARAMETER_DESC::Flags
constexpr DWORD D3DX_PARAMETER_SHARED = 1 << 0;
constexpr DWORD D3DX_PARAMETER_LITERAL = 1 << 1;
constexpr DWORD D3DX_PARAMETER_ANNOTATION = 1 << 2;

// ID3DXEffect::Begin flags: without D3DXFX_DONOTSAVESTATE, End restores the device states the
// passes changed.
constexpr DWORD D3DXFX_DONOTSAVESTATE = 1 << 0;
constexpr DWORD D3DXFX_DONOTSAVESHADERSTATE = 1 << 1;
constexpr DWORD D3DXFX_DONOTSAVESAMPLERSTATE = 1 << 2;

struct D3DXPARAMETER_DESC
{
    LPCSTR Name;
    LPCSTR Semantic;
    D3DXPARAMETER_CLASS Class;
    D3DXPARAMETER_TYPE Type;
    UINT Rows;
    UINT Columns;
    UINT Elements;
    UINT Annotations;
    UINT StructMembers;
    DWORD Flags;
    UINT Bytes;
};

struct D3DXTECHNIQUE_DESC
{
    LPCSTR Name;
    UINT Passes;
    UINT Annotations;
};

// Holds the parameters declared `shared`: every effect created with one pool reads and writes the
// same values.
struct ID3DXEffectPool : IUnknown
{
};
using LPD3DXEFFECTPOOL = ID3DXEffectPool*;

// An effect on a device. Strings handed out (names in descriptions) live as long as the effect.
struct ID3DXEffect : IUnknown
{
    // Name, pass count and annotation count of a technique.
    virtual HRESULT GetTechniqueDesc(D3DXHANDLE technique, D3DXTECHNIQUE_DESC* desc) = 0;
    // Class, type, size and flags of a parameter or an annotation.
    virtual HRESULT GetParameterDesc(D3DXHANDLE parameter, D3DXPARAMETER_DESC* desc) = 0;
    // A top-level parameter (parent null) of the effect or a shared parameter of its pool; null
    // when there is none.
    virtual D3DXHANDLE GetParameterByName(D3DXHANDLE parent, LPCSTR name) = 0;
    // Annotation `index` of a technique or parameter; null past the last one.
    virtual D3DXHANDLE GetAnnotation(D3DXHANDLE object, UINT index) = 0;
    // Reads an int, bool or float parameter or annotation as an integer.
    virtual HRESULT GetInt(D3DXHANDLE parameter, INT* value) = 0;

    virtual HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) = 0;
    virtual HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) = 0;
    virtual HRESULT SetFloat(D3DXHANDLE parameter, FLOAT value) = 0;
    virtual HRESULT SetInt(D3DXHANDLE parameter, INT value) = 0;
    virtual HRESULT SetBool(D3DXHANDLE parameter, BOOL value) = 0;
    // Holds a reference to the texture until another one is set or the parameter goes away.
    virtual HRESULT SetTexture(D3DXHANDLE parameter, LPDIRECT3DBASETEXTURE9 texture) = 0;

    // The technique after `technique` (null: the first) whose passes all link on the device; null
    // in *next when there is none.
    virtual HRESULT FindNextValidTechnique(D3DXHANDLE technique, D3DXHANDLE* next) = 0;
    virtual HRESULT SetTechnique(D3DXHANDLE technique) = 0;
    // Starts drawing with the current technique: *passes receives its pass count. E_FAIL when the
    // technique does not link, D3DERR_INVALIDCALL when already begun.
    virtual HRESULT Begin(UINT* passes, DWORD flags) = 0;
    // Puts pass `pass` on the device (program, textures, sampler states, parameter values). Draws
    // that follow use it until the next Pass or End. D3DERR_INVALIDCALL outside Begin/End.
    virtual HRESULT Pass(UINT pass) = 0;
    // Returns the device to the fixed-function pipeline.
    virtual HRESULT End() = 0;

    // Drops the effect's GL programs (they are linked again when next needed).
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};
using LPD3DXEFFECT = ID3DXEffect*;

// A new, empty effect pool. D3DERR_INVALIDCALL without an output pointer.
HRESULT WINAPI D3DXCreateEffectPool(LPD3DXEFFECTPOOL* pool);

// An effect on `device` from a compiled effect (.fxo container) or from effect source, which is
// compiled with `defines` first. With a pool, shared parameters live in the pool (a shared name
// declared with another type by an effect of the pool fails). E_FAIL for a damaged container or
// source with an error, with the reason in a new buffer in compilationErrors when that is given;
// D3DERR_INVALIDCALL for missing arguments. The effect holds references to the device and the pool.
HRESULT WINAPI D3DXCreateEffect(LPDIRECT3DDEVICE9 device, LPCVOID srcData, UINT srcDataLen,
                                const D3DXMACRO* defines, LPD3DXINCLUDE include, DWORD flags,
                                LPD3DXEFFECTPOOL pool, LPD3DXEFFECT* effect, LPD3DXBUFFER* compilationErrors);
