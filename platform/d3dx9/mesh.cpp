// D3DXCreateMesh and the mesh object: buffers on the device, reordered for the vertex cache.

#include "d3dx9mesh.h"
#include "platform/d3dx9/buffer.h"
#include "platform/d3dx9/vertex_cache.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <numeric>
#include <vector>

namespace varnholm::d3dx9
{
namespace
{

// Adjacency entry for a face edge that has no neighbouring face.
constexpr DWORD kNoFace = 0xFFFFFFFF;

// Bytes of each D3DDECLTYPE, FLOAT1 (0) to FLOAT16_4 (16).
constexpr UINT kDeclTypeBytes[] = {
    4,   // FLOAT1
    8,   // FLOAT2
    12,  // FLOAT3
    16,  // FLOAT4
    4,   // D3DCOLOR
    4,   // UBYTE4
    4,   // SHORT2
    8,   // SHORT4
    4,   // UBYTE4N
    4,   // SHORT2N
    8,   // SHORT4N
    4,   // USHORT2N
    8,   // USHORT4N
    4,   // UDEC3
    4,   // DEC3N
    4,   // FLOAT16_2
    8,   // FLOAT16_4
};
// ReadDeclaration indexes this table by Type, so it must cover every type below UNUSED.
static_assert(std::size(kDeclTypeBytes) == D3DDECLTYPE_UNUSED, "one size per declaration type");

// The elements before END and the vertex size, or false for a declaration a mesh cannot hold.
bool ReadDeclaration(const D3DVERTEXELEMENT9* elements, std::vector<D3DVERTEXELEMENT9>& out, DWORD& stride)
{
    // At most MAXD3DDECLLENGTH elements are scanned; a declaration with no END within that count
    // is refused.
    stride = 0;
    out.clear();
    for (size_t i = 0; i < MAXD3DDECLLENGTH; ++i)
    {
        const D3DVERTEXELEMENT9& e = elements[i];
        // END is kept in out, so GetDeclaration can return a terminated array. There must be at
        // least one real element.
        if (e.Stream == 0xFF)
        {
            out.push_back(e);
            return out.size() > 1 && stride > 0;
        }
        // Only stream 0 is accepted because the mesh holds one vertex buffer. Any type past the
        // table, including UNUSED, is refused.
        if (e.Stream != 0 || e.Type >= std::size(kDeclTypeBytes))
            return false;
        // The stride is the furthest element end, not a sum. Example: FLOAT3 at offset 0 and
        // FLOAT2 at offset 12 give max(12, 20) = 20.
        stride = std::max<DWORD>(stride, DWORD(e.Offset) + kDeclTypeBytes[e.Type]);
        out.push_back(e);
    }
    return false;
}

// System memory wins when both bits are set; neither bit gives the default pool.
D3DPOOL PoolOf(DWORD options, DWORD systemMemory, DWORD managed)
{
    if (options & systemMemory)
        return D3DPOOL_SYSTEMMEM;
    if (options & managed)
        return D3DPOOL_MANAGED;
    return D3DPOOL_DEFAULT;
}

// The caller passes the vertex-buffer or the index-buffer bits, so one routine serves both
// buffers. DONOTCLIP and POINTS apply to both.
DWORD UsageOf(DWORD options, DWORD writeOnly, DWORD dynamic, DWORD software)
{
    DWORD usage = 0;
    if (options & writeOnly)
        usage |= D3DUSAGE_WRITEONLY;
    if (options & dynamic)
        usage |= D3DUSAGE_DYNAMIC;
    if (options & software)
        usage |= D3DUSAGE_SOFTWAREPROCESSING;
    if (options & D3DXMESH_DONOTCLIP)
        usage |= D3DUSAGE_DONOTCLIP;
    if (options & D3DXMESH_POINTS)
        usage |= D3DUSAGE_POINTS;
    return usage;
}

// Holds a buffer lock for its scope.
template <typename Buffer>
class BufferLock
{
public:
    BufferLock(Buffer* buffer, DWORD flags) : buffer_(buffer)
    {
        result_ = buffer_->Lock(0, 0, &data_, flags);
    }
    // Only a successful lock is undone, so returning early after a failed Lock never unlocks.
    // Copying is deleted so the unlock happens once.
    ~BufferLock()
    {
        if (SUCCEEDED(result_))
            buffer_->Unlock();
    }
    BufferLock(const BufferLock&) = delete;
    BufferLock& operator=(const BufferLock&) = delete;

    HRESULT Result() const { return result_; }
    uint8_t* Bytes() const { return static_cast<uint8_t*>(data_); }

private:
    Buffer* buffer_;
    void* data_ = nullptr;
    HRESULT result_;
};

// Takes over the single references to both buffers from D3DXCreateMesh and adds its own reference
// to the device; the destructor releases all three.
class Mesh final : public ComObject<ID3DXMesh>
{
public:
    Mesh(IDirect3DDevice9* device, DWORD faces, DWORD vertices, DWORD options,
         std::vector<D3DVERTEXELEMENT9> declaration, DWORD stride, IDirect3DVertexBuffer9* vertexBuffer,
         IDirect3DIndexBuffer9* indexBuffer)
        : device_(device),
          faces_(faces),
          vertices_(vertices),
          options_(options),
          declaration_(std::move(declaration)),
          stride_(stride),
          vertexBuffer_(vertexBuffer),
          indexBuffer_(indexBuffer)
    {
        device_->AddRef();
    }
    ~Mesh() override
    {
        indexBuffer_->Release();
        vertexBuffer_->Release();
        device_->Release();
    }

    DWORD GetNumFaces() override { return faces_; }
    DWORD GetNumVertices() override { return vertices_; }
    // The caller's array must hold MAX_FVF_DECL_SIZE elements; the copy includes END.
    HRESULT GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) override
    {
        if (declaration == nullptr)
            return D3DERR_INVALIDCALL;
        std::copy(declaration_.begin(), declaration_.end(), declaration);
        return D3D_OK;
    }
    DWORD GetNumBytesPerVertex() override { return stride_; }
    DWORD GetOptions() override { return options_; }
    HRESULT GetDevice(LPDIRECT3DDEVICE9* device) override { return HandOut(device_, device); }
    HRESULT GetVertexBuffer(LPDIRECT3DVERTEXBUFFER9* buffer) override
    {
        return HandOut(vertexBuffer_, buffer);
    }
    HRESULT GetIndexBuffer(LPDIRECT3DINDEXBUFFER9* buffer) override { return HandOut(indexBuffer_, buffer); }
    HRESULT LockVertexBuffer(DWORD flags, LPVOID* data) override
    {
        return vertexBuffer_->Lock(0, 0, data, flags);
    }
    HRESULT UnlockVertexBuffer() override { return vertexBuffer_->Unlock(); }
    HRESULT LockIndexBuffer(DWORD flags, LPVOID* data) override
    {
        return indexBuffer_->Lock(0, 0, data, flags);
    }
    HRESULT UnlockIndexBuffer() override { return indexBuffer_->Unlock(); }

    HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                            LPD3DXBUFFER* vertexRemap) override;

private:
    // The object gains a reference the caller must Release. A null out pointer fails without an
    // AddRef.
    template <typename T>
    static HRESULT HandOut(T* object, T** out)
    {
        if (out == nullptr)
            return D3DERR_INVALIDCALL;
        object->AddRef();
        *out = object;
        return D3D_OK;
    }
    // Fixed at creation, and matches the index format D3DXCreateMesh chose for the buffer.
    bool WideIndices() const { return (options_ & D3DXMESH_32BIT) != 0; }
    uint32_t IndexAt(const uint8_t* bytes, size_t i) const;
    void StoreIndex(uint8_t* bytes, size_t i, uint32_t value) const;

    IDirect3DDevice9* device_;
    DWORD faces_;
    DWORD vertices_;
    DWORD options_;
    std::vector<D3DVERTEXELEMENT9> declaration_;  // with its END element
    DWORD stride_;
    IDirect3DVertexBuffer9* vertexBuffer_;
    IDirect3DIndexBuffer9* indexBuffer_;
};

uint32_t Mesh::IndexAt(const uint8_t* bytes, size_t i) const
{
    if (WideIndices())
    {
        uint32_t value;
        std::memcpy(&value, bytes + i * 4, 4);
        return value;
    }
    uint16_t value;
    std::memcpy(&value, bytes + i * 2, 2);
    return value;
}

void Mesh::StoreIndex(uint8_t* bytes, size_t i, uint32_t value) const
{
    if (WideIndices())
    {
        std::memcpy(bytes + i * 4, &value, 4);
        return;
    }
    // No value is lost: a 16-bit mesh has at most 0xFFFF vertices, and every stored index is below
    // vertices_.
    const auto narrow = uint16_t(value);
    std::memcpy(bytes + i * 2, &narrow, 2);
}

HRESULT Mesh::OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                              LPD3DXBUFFER* vertexRemap)
{
    // Cleared first, so every failure path leaves it null.
    if (vertexRemap != nullptr)
        *vertexRemap = nullptr;
    const size_t indexCount = size_t(faces_) * 3;
    // Each adjacency entry must be the no-neighbour marker or a real face; this is checked before
    // anything is locked.
    if (adjacencyIn != nullptr && std::any_of(adjacencyIn, adjacencyIn + indexCount,
                                              [&](DWORD f) { return f != kNoFace && f >= faces_; }))
        return D3DERR_INVALIDCALL;

    // Both buffers stay locked until the end, so the mesh is either wholly reordered or untouched.
    BufferLock<IDirect3DIndexBuffer9> indexLock(indexBuffer_, 0);
    if (FAILED(indexLock.Result()))
        return indexLock.Result();
    BufferLock<IDirect3DVertexBuffer9> vertexLock(vertexBuffer_, 0);
    if (FAILED(vertexLock.Result()))
        return vertexLock.Result();

    std::vector<uint32_t> indices(indexCount);
    for (size_t i = 0; i < indexCount; ++i)
        indices[i] = IndexAt(indexLock.Bytes(), i);
    // Out-of-range indices are refused before any write, so both buffers stay unchanged.
    if (std::any_of(indices.begin(), indices.end(), [&](uint32_t index) { return index >= vertices_; }))
        return D3DERR_INVALIDCALL;

    std::vector<uint32_t> faceOrder(faces_);
    std::iota(faceOrder.begin(), faceOrder.end(), 0u);
    // faceOrder[new face] = old face. Without either reordering flag it stays the identity.
    if (flags & (D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER))
        faceOrder = OptimizeFaceOrder(indices.data(), faces_, vertices_);
    // Example: faceOrder {2,0,1} emits face 2's three indices, then face 0's, then face 1's.
    std::vector<uint32_t> reordered;
    reordered.reserve(indexCount);
    for (uint32_t face : faceOrder)
        reordered.insert(reordered.end(), indices.begin() + ptrdiff_t(face) * 3,
                         indices.begin() + ptrdiff_t(face) * 3 + 3);

    // oldOf[new vertex] = old vertex.
    std::vector<uint32_t> oldOf(vertices_);
    std::iota(oldOf.begin(), oldOf.end(), 0u);
    if ((flags & D3DXMESHOPT_VERTEXCACHE) && !(flags & D3DXMESHOPT_IGNOREVERTS))
    {
        // newOf[old vertex] = new vertex; the loop inverts it into oldOf.
        const std::vector<uint32_t> newOf = VertexOrderOfFirstUse(reordered.data(), faces_, vertices_);
        for (DWORD v = 0; v < vertices_; ++v)
            oldOf[newOf[v]] = v;
        for (uint32_t& index : reordered)
            index = newOf[index];
        uint8_t* bytes = vertexLock.Bytes();
        // A copy of the old bytes is needed, because moving records in place would overwrite
        // sources not yet read. Example: oldOf {2,0,1} puts old vertex 2's record first.
        const std::vector<uint8_t> old(bytes, bytes + size_t(vertices_) * stride_);
        for (DWORD v = 0; v < vertices_; ++v)
            std::memcpy(bytes + size_t(v) * stride_, old.data() + size_t(oldOf[v]) * stride_, stride_);
    }
    for (size_t i = 0; i < indexCount; ++i)
        StoreIndex(indexLock.Bytes(), i, reordered[i]);

    if (adjacencyOut != nullptr)
    {
        // Inverse of faceOrder. Example: faceOrder {2,0,1} gives newFaceOf {1,2,0}.
        std::vector<DWORD> newFaceOf(faces_);
        for (DWORD f = 0; f < faces_; ++f)
            newFaceOf[faceOrder[f]] = f;
        // Built aside first: the output may be the input array.
        std::vector<DWORD> adjacency(indexCount, kNoFace);
        // New face f takes old face faceOrder[f]'s neighbours, renamed to their new numbers.
        // Without adjacencyIn every entry stays the no-neighbour marker.
        if (adjacencyIn != nullptr)
            for (DWORD f = 0; f < faces_; ++f)
                for (size_t k = 0; k < 3; ++k)
                {
                    const DWORD neighbour = adjacencyIn[size_t(faceOrder[f]) * 3 + k];
                    adjacency[size_t(f) * 3 + k] = neighbour == kNoFace ? kNoFace : newFaceOf[neighbour];
                }
        std::copy(adjacency.begin(), adjacency.end(), adjacencyOut);
    }
    // Entry i holds the old face now at position i.
    if (faceRemap != nullptr)
        std::copy(faceOrder.begin(), faceOrder.end(), faceRemap);
    // Holds oldOf as DWORDs, new vertex to old vertex. This is the identity when vertices were not
    // moved.
    if (vertexRemap != nullptr)
    {
        std::vector<uint8_t> bytes(oldOf.size() * sizeof(DWORD));
        std::memcpy(bytes.data(), oldOf.data(), bytes.size());
        *vertexRemap = new Buffer(std::move(bytes));
    }
    return D3D_OK;
}

}  // namespace
}  // namespace varnholm::d3dx9

using namespace varnholm::d3dx9;

HRESULT WINAPI D3DXCreateMesh(DWORD numFaces, DWORD numVertices, DWORD options,
                              const D3DVERTEXELEMENT9* declaration, LPDIRECT3DDEVICE9 device,
                              LPD3DXMESH* mesh)
{
    // Cleared first, so every later failure leaves a null mesh.
    if (mesh == nullptr)
        return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    std::vector<D3DVERTEXELEMENT9> elements;
    DWORD stride = 0;
    if (device == nullptr || declaration == nullptr || numFaces == 0 || numVertices == 0 ||
        !ReadDeclaration(declaration, elements, stride))
        return D3DERR_INVALIDCALL;
    const bool wide = (options & D3DXMESH_32BIT) != 0;
    // Buffer sizes are UINTs: refuse counts whose bytes would not fit.
    if ((!wide && numVertices > 0xFFFF) || numFaces > 0xFFFFFFFFu / 12 || numVertices > 0xFFFFFFFFu / stride)
        return D3DERR_INVALIDCALL;

    IDirect3DVertexBuffer9* vertexBuffer = nullptr;
    // FVF is 0: the layout is carried by the declaration instead.
    HRESULT hr = device->CreateVertexBuffer(
        numVertices * stride,
        UsageOf(options, D3DXMESH_VB_WRITEONLY, D3DXMESH_VB_DYNAMIC, D3DXMESH_VB_SOFTWAREPROCESSING), 0,
        PoolOf(options, D3DXMESH_VB_SYSTEMMEM, D3DXMESH_VB_MANAGED), &vertexBuffer, nullptr);
    if (FAILED(hr))
        return hr;
    IDirect3DIndexBuffer9* indexBuffer = nullptr;
    hr = device->CreateIndexBuffer(
        numFaces * 3 * (wide ? 4 : 2),
        UsageOf(options, D3DXMESH_IB_WRITEONLY, D3DXMESH_IB_DYNAMIC, D3DXMESH_IB_SOFTWAREPROCESSING),
        wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16, PoolOf(options, D3DXMESH_IB_SYSTEMMEM, D3DXMESH_IB_MANAGED),
        &indexBuffer, nullptr);
    if (FAILED(hr))
    {
        // The vertex buffer is released here because no Mesh exists yet to own it.
        vertexBuffer->Release();
        return hr;
    }
    *mesh = new Mesh(device, numFaces, numVertices, options, std::move(elements), stride, vertexBuffer,
                     indexBuffer);
    return D3D_OK;
}
