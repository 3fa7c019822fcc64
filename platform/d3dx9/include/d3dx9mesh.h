#pragma once
// D3DX meshes (vertex and index buffers with a declaration, reordered for the vertex cache) and
// vertex-format conversion between flexible vertex formats and vertex declarations.

#include "d3d9.h"
#include "d3dx9core.h"

#define MAX_FVF_DECL_SIZE (MAXD3DDECLLENGTH + 1)

// Writes the declaration D3DX makes for `fvf`, END-terminated, into `declarator`
// (room for MAX_FVF_DECL_SIZE elements): position, blend weights and indices,
// normal, point size, diffuse, specular, then the texture coordinates, all on
// stream 0 at consecutive offsets. D3DERR_INVALIDCALL for an invalid code.
HRESULT WINAPI D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 declarator[MAX_FVF_DECL_SIZE]);

// The flexible vertex format whose declaration is exactly `declarator`;
// D3DERR_INVALIDCALL (and 0) when no code describes it.
HRESULT WINAPI D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* declarator, DWORD* fvf);

// D3DXMESH options: the index size, and the pools and usages of the two buffers.
enum _D3DXMESH : DWORD
{
    D3DXMESH_32BIT = 0x001,
    D3DXMESH_DONOTCLIP = 0x002,
    D3DXMESH_POINTS = 0x004,
    D3DXMESH_VB_SYSTEMMEM = 0x010,
    D3DXMESH_VB_MANAGED = 0x020,
    D3DXMESH_VB_WRITEONLY = 0x040,
    D3DXMESH_VB_DYNAMIC = 0x080,
    D3DXMESH_IB_SYSTEMMEM = 0x100,
    D3DXMESH_IB_MANAGED = 0x200,
    D3DXMESH_IB_WRITEONLY = 0x400,
    D3DXMESH_IB_DYNAMIC = 0x800,
    D3DXMESH_VB_SOFTWAREPROCESSING = 0x8000,
    D3DXMESH_IB_SOFTWAREPROCESSING = 0x10000,
    D3DXMESH_SYSTEMMEM = 0x110,
    D3DXMESH_MANAGED = 0x220,
    D3DXMESH_WRITEONLY = 0x440,
    D3DXMESH_DYNAMIC = 0x880,
    D3DXMESH_SOFTWAREPROCESSING = 0x18000
};

// D3DXMESHOPT flags of OptimizeInplace.
enum _D3DXMESHOPT : DWORD
{
    D3DXMESHOPT_COMPACT = 0x01000000,
    D3DXMESHOPT_ATTRSORT = 0x02000000,
    D3DXMESHOPT_VERTEXCACHE = 0x04000000,
    D3DXMESHOPT_STRIPREORDER = 0x08000000,
    D3DXMESHOPT_IGNOREVERTS = 0x10000000,
    D3DXMESHOPT_DONOTSPLIT = 0x20000000,
    D3DXMESHOPT_DEVICEINDEPENDENT = 0x00400000
};

// A triangle-list mesh: one vertex buffer laid out by a declaration on stream 0, one index
// buffer of three indices per face.
struct ID3DXBaseMesh : IUnknown
{
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    // Copies the declaration including its END element; D3DERR_INVALIDCALL without an array.
    virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) = 0;
    virtual DWORD GetNumBytesPerVertex() = 0;
    virtual DWORD GetOptions() = 0;
    // The getters add a reference to what they hand out.
    virtual HRESULT GetDevice(LPDIRECT3DDEVICE9* device) = 0;
    virtual HRESULT GetVertexBuffer(LPDIRECT3DVERTEXBUFFER9* vertexBuffer) = 0;
    virtual HRESULT GetIndexBuffer(LPDIRECT3DINDEXBUFFER9* indexBuffer) = 0;
    // Lock the whole buffer with D3DLOCK flags.
    virtual HRESULT LockVertexBuffer(DWORD flags, LPVOID* data) = 0;
    virtual HRESULT UnlockVertexBuffer() = 0;
    virtual HRESULT LockIndexBuffer(DWORD flags, LPVOID* data) = 0;
    virtual HRESULT UnlockIndexBuffer() = 0;
};

struct ID3DXMesh : ID3DXBaseMesh
{
    // Reorders the mesh in place. D3DXMESHOPT_VERTEXCACHE orders the faces for the post-transform
    // vertex cache and, unless D3DXMESHOPT_IGNOREVERTS, the vertices by first use; other flags
    // keep the order. adjacencyIn (three face indices per face, 0xFFFFFFFF for none; may be
    // null) is renumbered into adjacencyOut (may be the same array); faceRemap receives the old
    // face of each new face; vertexRemap a new buffer with the old vertex (DWORD) of each new
    // vertex. D3DERR_INVALIDCALL, with the mesh unchanged, for an index past the vertex count or
    // an adjacency entry past the face count.
    virtual HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                                    DWORD* faceRemap, LPD3DXBUFFER* vertexRemap) = 0;
};
using LPD3DXMESH = ID3DXMesh*;

// Creates a mesh of numFaces triangles and numVertices vertices laid out by the declaration
// (END-terminated, every element on stream 0), with zero-filled buffers in the pools and usages
// the options name. D3DERR_INVALIDCALL for no faces or vertices, more than 65,535 vertices with
// 16-bit indices, or a declaration that is unterminated, empty, uses another stream or an unknown
// type; otherwise the device's failure.
HRESULT WINAPI D3DXCreateMesh(DWORD numFaces, DWORD numVertices, DWORD options,
                              const D3DVERTEXELEMENT9* declaration, LPDIRECT3DDEVICE9 device,
                              LPD3DXMESH* mesh);
