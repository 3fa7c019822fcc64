/*
 * Builds MeshData's system-memory geometry and exchanges it with D3DX meshes. CreateD3DXMesh makes
 * a D3DX mesh on the current device from the vertex layout and the whole faces, and can copy the
 * data in. Optimize round-trips through such a mesh, which D3DX reorders for the vertex cache,
 * then copies the result back and replaces the adjacency. Released and MeshLock release or unlock
 * at scope end, so early returns leave no lock or reference behind.
 */
#include "render/MeshData.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "device/CurrentDevice.h"

namespace
{

// Adjacency stores three 32-bit face indices per face, so it needs faces * 3 * 4 bytes; for
// example 10 faces need 120.
constexpr std::int32_t kAdjacencyPerFace = 3;

// Releases a COM-style object at the end of a scope.
template <typename T>
struct Released
{
    ~Released()
    {
        if (object != nullptr)
            object->Release();
    }
    T* object = nullptr;
};

// Holds a D3DX mesh buffer locked for the scope.
class MeshLock
{
public:
    // Locks the index buffer when indices is true, else the vertex buffer; a failed lock leaves
    // Bytes null, which callers check before copying.
    MeshLock(ID3DXMesh* mesh, bool indices, DWORD flags) : mesh_(mesh), indices_(indices)
    {
        const HRESULT result = indices ? mesh->LockIndexBuffer(flags, &data_) : mesh->LockVertexBuffer(flags, &data_);
        if (FAILED(result))
            data_ = nullptr;
    }
    // Unlocks only a buffer that was locked, and the same kind that was locked; copying is deleted
    // so this happens once.
    ~MeshLock()
    {
        if (data_ != nullptr)
            indices_ ? mesh_->UnlockIndexBuffer() : mesh_->UnlockVertexBuffer();
    }
    MeshLock(const MeshLock&) = delete;
    MeshLock& operator=(const MeshLock&) = delete;

    std::uint8_t* Bytes() const { return static_cast<std::uint8_t*>(data_); }

private:
    ID3DXMesh* mesh_;
    bool indices_;
    void* data_ = nullptr;
};

std::int32_t IndexSizeOf(DWORD options)
{
    return (options & D3DXMESH_32BIT) ? 4 : 2;
}

// new[i] = old[remap[i]] for count entries; false when the remap points past the array.
bool Remapped(const Array<std::int32_t>& old, const DWORD* remap, std::int32_t count, Array<std::int32_t>& out)
{
    // The result is built aside so out keeps its contents when an index is out of range; old {5,
    // 6, 7} with remap {2, 0} gives {7, 5}, and remap {3} fails.
    Array<std::int32_t> remade(count, 0);
    for (std::int32_t i = 0; i < count; ++i)
    {
        if (remap[i] >= static_cast<DWORD>(old.Count()))
            return false;
        remade[i] = old[static_cast<std::int32_t>(remap[i])];
    }
    out = std::move(remade);
    return true;
}

}  // namespace

void MeshData::AdoptAdjacency(std::uint8_t* block, std::int32_t byteSize)
{
    // The unique_ptr frees any previous block. A null block gives size 0, and a negative size is
    // clamped to 0.
    adjacency_.reset(block);
    adjacencySize_ = block != nullptr ? std::max(byteSize, 0) : 0;
}

bool MeshData::ComputeBounds()
{
    if (vertices_.GetCount() == 0)
        return false;
    const VertexFormat& format = vertices_.GetFormat();
    const int element = format.FindElement(D3DDECLUSAGE_POSITION, 0);
    // Cleared before the checks, so every case that cannot read positions returns true with an
    // invalid box.
    valid = false;
    if (element < 0)
        return true;
    const D3DVERTEXELEMENT9& position = format.GetElements()[element];
    // The three floats must lie inside each vertex.
    if (position.Stream >= VertexFormat::kMaxStreams ||
        position.Offset + static_cast<std::int32_t>(sizeof(Vector3)) > format.GetStride(position.Stream) ||
        vertices_.GetStream(position.Stream) == nullptr)
        return true;
    // For example a stride of 24 accepts a position at offset 12 (12 + 12 = 24) but not one at 16.
    const auto* first = reinterpret_cast<const Vector3*>(vertices_.GetStream(position.Stream) + position.Offset);
    AxisBox::FromVertices(box, first, static_cast<std::uint32_t>(vertices_.GetCount()),
                          static_cast<std::uint32_t>(format.GetStride(position.Stream)));
    valid = true;
    return true;
}

VertexFormat MeshData::DefaultVertexFormat() const
{
    VertexFormat format;
    format.AddElement(D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0);
    format.AddElement(D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0);
    const VertexFormat& own = vertices_.GetFormat();
    // Colour and texture coordinates are added only where the mesh's own format has them.
    if (own.FindElement(D3DDECLUSAGE_COLOR, 0) >= 0)
        format.AddElement(D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0);
    for (BYTE texture : {0, 1})
    {
        if (own.FindElement(D3DDECLUSAGE_TEXCOORD, texture) >= 0)
            format.AddElement(D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, texture);
    }
    return format;
}

bool MeshData::Optimize(Array<std::int32_t>* first, Array<std::int32_t>* second)
{
    const std::int32_t faces = indices_.GetCount() / 3;
    const std::int32_t vertexCount = vertices_.GetCount();
    // The size check is done in 64 bits so a large face count cannot wrap the product.
    if (adjacency_ == nullptr || faces == 0 ||
        static_cast<std::int64_t>(adjacencySize_) < static_cast<std::int64_t>(faces) * kAdjacencyPerFace * 4)
        return false;
    for (const Array<std::int32_t>* array : {first, second})
    {
        if (array != nullptr && array->Count() < vertexCount)
            return false;
    }

    // The working mesh takes 32-bit indices whenever the mesh's own indices are 4 bytes, so no
    // index is narrowed.
    DWORD options = D3DXMESH_SYSTEMMEM | D3DXMESH_DYNAMIC;
    if (indices_.GetIndexSize() == 4)
        options |= D3DXMESH_32BIT;
    Released<ID3DXMesh> mesh{CreateD3DXMesh(*this, options, true)};
    if (mesh.object == nullptr)
        return false;

    const std::size_t adjacencyEntries = static_cast<std::size_t>(faces) * kAdjacencyPerFace;
    auto adjacency = std::make_unique<std::uint8_t[]>(adjacencyEntries * 4);
    Released<ID3DXBuffer> remap;
    const bool remapWanted = first != nullptr || second != nullptr;
    // The current adjacency goes in and D3DX writes the renumbered one into the new block; a
    // vertex remap is asked for only when there are arrays to renumber.
    if (FAILED(mesh.object->OptimizeInplace(D3DXMESHOPT_VERTEXCACHE, GetAdjacency(),
                                            reinterpret_cast<DWORD*>(adjacency.get()), nullptr,
                                            remapWanted ? &remap.object : nullptr)))
        return false;

    // Everything that can fail comes before the mesh data changes.
    const auto newVertexCount = static_cast<std::int32_t>(mesh.object->GetNumVertices());
    const auto newFaces = static_cast<std::int32_t>(mesh.object->GetNumFaces());
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    if (FAILED(mesh.object->GetDeclaration(declaration)))
        return false;
    VertexFormat format;
    format.SetElements(declaration);
    Array<std::int32_t> firstRemade, secondRemade;
    if (remapWanted)
    {
        if (remap.object == nullptr ||
            remap.object->GetBufferSize() < static_cast<DWORD>(newVertexCount) * sizeof(DWORD))
            return false;
        const auto* oldOf = static_cast<const DWORD*>(remap.object->GetBufferPointer());
        if ((first != nullptr && !Remapped(*first, oldOf, newVertexCount, firstRemade)) ||
            (second != nullptr && !Remapped(*second, oldOf, newVertexCount, secondRemade)))
            return false;
    }
    // The locks are declared after mesh, so they are destroyed, and unlock, before the mesh is
    // released.
    const MeshLock vertexLock(mesh.object, false, D3DLOCK_READONLY);
    const MeshLock indexLock(mesh.object, true, D3DLOCK_READONLY);
    const std::int32_t indexSize = IndexSizeOf(mesh.object->GetOptions());
    // The resizes run only once both locks hold, and take the optimized mesh's layout, vertex
    // count and index size.
    if (vertexLock.Bytes() == nullptr || indexLock.Bytes() == nullptr || !vertices_.Resize(newVertexCount, format) ||
        !indices_.Resize(newFaces * 3, indexSize))
        return false;

    adjacency_ = std::move(adjacency);
    adjacencySize_ = static_cast<std::int32_t>(adjacencyEntries * 4);
    if (first != nullptr)
        *first = std::move(firstRemade);
    if (second != nullptr)
        *second = std::move(secondRemade);
    // Only stream 0 is copied, at the smaller of the two vertex sizes, so neither side is overrun.
    const std::size_t vertexBytes = static_cast<std::size_t>(newVertexCount) *
                                    std::min<std::size_t>(static_cast<std::size_t>(format.GetStride(0)),
                                                          mesh.object->GetNumBytesPerVertex());
    if (vertices_.GetStream(0) != nullptr)
        std::memcpy(vertices_.GetStream(0), vertexLock.Bytes(), vertexBytes);
    if (indices_.GetData() != nullptr)
        std::memcpy(indices_.GetData(), indexLock.Bytes(), static_cast<std::size_t>(newFaces) * 3 * static_cast<std::size_t>(indexSize));
    return true;
}

ID3DXMesh* CreateD3DXMesh(const MeshData& mesh, DWORD options, bool copy)
{
    const VertexData& vertices = mesh.Vertices();
    const IndexData& indices = mesh.Indices();
    // Faces is index count / 3, so leftover indices are dropped: 10 indices make 3 faces and 9 are
    // copied.
    const std::int32_t faces = indices.GetCount() / 3;
    ID3DXMesh* made = nullptr;
    if (FAILED(D3DXCreateMesh(static_cast<DWORD>(faces), static_cast<DWORD>(vertices.GetCount()), options,
                              vertices.GetFormat().GetElements(), CurrentDevice, &made)) ||
        made == nullptr)
        return nullptr;
    if (!copy)
        return made;

    bool copied = false;
    {
        // The locks sit in their own scope so both buffers are unlocked before the mesh is
        // released or returned.
        const MeshLock vertexLock(made, false, D3DLOCK_DISCARD);
        const MeshLock indexLock(made, true, D3DLOCK_DISCARD);
        if (vertexLock.Bytes() != nullptr && indexLock.Bytes() != nullptr)
        {
            // The mesh holds exactly the vertices and whole faces it was made for.
            const std::size_t vertexBytes =
                static_cast<std::size_t>(vertices.GetCount()) *
                std::min<std::size_t>(static_cast<std::size_t>(vertices.GetFormat().GetStride(0)), made->GetNumBytesPerVertex());
            if (vertices.GetStream(0) != nullptr)
                std::memcpy(vertexLock.Bytes(), vertices.GetStream(0), vertexBytes);
            // Faces * 3 indices are copied with both index sizes given, the target's taken from
            // the options rather than from the source.
            CopyIndices(indexLock.Bytes(), IndexSizeOf(options), indices.GetData(), indices.GetIndexSize(), faces * 3);
            copied = true;
        }
    }
    if (!copied)
    {
        made->Release();
        return nullptr;
    }
    return made;
}
