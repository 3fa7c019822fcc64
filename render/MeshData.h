#pragma once
// A mesh's geometry in system memory: its name, vertices, indices (three per
// triangle), optional adjacency (three neighbouring faces per face) and
// bounding box. Scene loading makes it; the geometry cache fills device
// buffers from it.

#include <cstdint>
#include <memory>

#include "d3dx9mesh.h"
#include "foundation/Array.h"
#include "foundation/AxisBox.h"
#include "foundation/String.h"
#include "render/VertexData.h"

class MeshData : public BoundingBox
{
public:
    MeshData() = default;
    MeshData(const MeshData&) = delete;
    MeshData& operator=(const MeshData&) = delete;

    void SetName(const String& name) { name_ = name; }
    const String& GetName() const { return name_; }
    VertexData& Vertices() { return vertices_; }
    const VertexData& Vertices() const { return vertices_; }
    IndexData& Indices() { return indices_; }
    const IndexData& Indices() const { return indices_; }

    // Takes over a block made with new[] as the adjacency: three 32-bit face indices per face
    // (0xFFFFFFFF where a side has no neighbour).
    void AdoptAdjacency(std::uint8_t* block, std::int32_t byteSize);
    const std::uint32_t* GetAdjacency() const { return reinterpret_cast<const std::uint32_t*>(adjacency_.get()); }
    std::int32_t GetAdjacencySize() const { return adjacencySize_; }

    // The box of the vertex positions (position 0 element). False without vertices; true with the
    // box left invalid when the format has no position.
    bool ComputeBounds() override;

    // The layout the fixed-function pipeline draws the mesh with: position and normal, then a
    // FLOAT2 colour when the mesh has colour 0, then texture coordinates 0 and 1 where the mesh
    // has them, packed on stream 0.
    VertexFormat DefaultVertexFormat() const;

    // Reorders faces and vertices for the vertex cache through a D3DX mesh, renumbering the
    // adjacency and, when given, two per-vertex arrays (each entry moves with its vertex). False,
    // with nothing changed, without adjacency, with less than three adjacency entries per face, an
    // array shorter than the vertex count, or when D3DX refuses the mesh.
    bool Optimize(Array<std::int32_t>* first = nullptr, Array<std::int32_t>* second = nullptr);

private:
    String name_;
    VertexData vertices_;
    IndexData indices_;
    std::unique_ptr<std::uint8_t[]> adjacency_;
    std::int32_t adjacencySize_ = 0;
};

// A D3DX mesh of the mesh's triangles (index count / 3 faces) with its stream-0 layout, on the
// current device; with copy, its vertices and the indices of whole faces are copied in (in the
// index size the options ask for). Null on any failure. The caller releases it.
ID3DXMesh* CreateD3DXMesh(const MeshData& mesh, DWORD options, bool copy);
