// D3DX meshes on an offscreen device: creation, buffers, and the vertex-cache optimisation.

#include "d3dx9mesh.h"
#include "device_fixture.h"
#include "platform/d3dx9/vertex_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

using namespace varnholm::d3dx9;

namespace
{

// Marks an adjacency slot whose edge is shared with no other face; AdjacencyOf starts every slot
// at this value.
constexpr DWORD kNoFace = 0xFFFFFFFF;

// One stream holding a position at byte 0, a normal at byte 12 and a texture coordinate at byte
// 24, so each vertex is 32 bytes. The Vertex struct below must keep this layout.
const D3DVERTEXELEMENT9 kPositionNormalUv[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END()};

// Matches kPositionNormalUv field by field, so a locked vertex buffer can be read and written as
// an array of these.
struct Vertex
{
    float position[3];
    float normal[3];
    float uv[2];
};
// Whole vertices are copied and compared with memcpy and memcmp, and the buffer tests expect a
// 32-byte stride, so any padding here would break them.
static_assert(sizeof(Vertex) == 32);

// A side x side grid of quads, two triangles each, in row order; vertex i sits at
// (i % (side + 1), i / (side + 1)).
struct Grid
{
    DWORD side;
    // For side 2 this gives 9 vertices and 8 faces.
    DWORD vertices() const { return (side + 1) * (side + 1); }
    DWORD faces() const { return side * side * 2; }
    std::vector<uint32_t> Indices() const
    {
        std::vector<uint32_t> indices;
        for (DWORD y = 0; y < side; ++y)
            for (DWORD x = 0; x < side; ++x)
            {
                // a is the top-left corner of cell (x, y), b is to its right, c is below a in the
                // next row and d is below b. For side 2 and cell (1, 0): a=1, b=2, c=4, d=5,
                // giving triangles (1,2,4) and (4,2,5).
                const uint32_t a = y * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
                // The two triangles share edge b-c, so each quad's faces are adjacent across its
                // diagonal, and both keep the same winding.
                indices.insert(indices.end(), {a, b, c, c, b, d});
            }
        return indices;
    }
};

// Faces that share an edge, found by brute force over edge keys.
std::vector<DWORD> AdjacencyOf(const std::vector<uint32_t>& indices)
{
    const size_t faces = indices.size() / 3;
    // Keys are the unordered vertex pair, so an edge walked a-b by one face and b-a by its
    // neighbour lands under the same key. Each key lists every face using that edge.
    std::map<std::pair<uint32_t, uint32_t>, std::vector<DWORD>> edges;
    for (DWORD f = 0; f < faces; ++f)
        for (int k = 0; k < 3; ++k)
        {
            // Edge k runs from corner k to corner k+1, wrapping to corner 0, so slot f*3+k of the
            // result describes edge k of face f.
            uint32_t a = indices[f * 3 + k], b = indices[f * 3 + (k + 1) % 3];
            edges[{std::min(a, b), std::max(a, b)}].push_back(f);
        }
    // One slot per edge of each face, in face order, as OptimizeInplace takes it.
    std::vector<DWORD> adjacency(indices.size(), kNoFace);
    for (DWORD f = 0; f < faces; ++f)
        for (int k = 0; k < 3; ++k)
        {
            uint32_t a = indices[f * 3 + k], b = indices[f * 3 + (k + 1) % 3];
            // If more than two faces share an edge, the last face in the list other than f is the
            // one kept.
            for (DWORD g : edges[{std::min(a, b), std::max(a, b)}])
                if (g != f)
                    adjacency[f * 3 + k] = g;
        }
    return adjacency;
}

// Adds mesh helpers to the DeviceTest fixture. Every helper goes through the mesh's own lock and
// unlock calls and releases the lock before returning.
class MeshTest : public DeviceTest
{
protected:
    // Returns null if creation fails; the failure is reported through EXPECT_EQ. The caller owns
    // the returned reference and must Release it.
    ID3DXMesh* MakeGridMesh(const Grid& grid, DWORD options)
    {
        ID3DXMesh* mesh = nullptr;
        EXPECT_EQ(D3DXCreateMesh(grid.faces(), grid.vertices(), options, kPositionNormalUv, device, &mesh),
                  D3D_OK);
        if (mesh == nullptr)
            return nullptr;
        Vertex* vertices = nullptr;
        EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_DISCARD, reinterpret_cast<void**>(&vertices)), D3D_OK);
        // Positions come from the grid coordinates, the normal is +z and u holds the vertex's own
        // index. For side 2, vertex 5 becomes position (2, 1, 0) with uv (5, 0).
        for (DWORD v = 0; v < grid.vertices(); ++v)
            vertices[v] = {
                {float(v % (grid.side + 1)), float(v / (grid.side + 1)), 0}, {0, 0, 1}, {float(v), 0}};
        mesh->UnlockVertexBuffer();
        WriteIndices(mesh, grid.Indices());
        return mesh;
    }
    // The index width follows the mesh's D3DXMESH_32BIT option. The caller must pass no more
    // indices than the buffer holds. If the lock fails, the ASSERT returns from this function
    // early.
    static void WriteIndices(ID3DXMesh* mesh, const std::vector<uint32_t>& indices)
    {
        uint8_t* bytes = nullptr;
        ASSERT_EQ(mesh->LockIndexBuffer(D3DLOCK_DISCARD, reinterpret_cast<void**>(&bytes)), D3D_OK);
        const bool wide = mesh->GetOptions() & D3DXMESH_32BIT;
        for (size_t i = 0; i < indices.size(); ++i)
        {
            if (wide)
                std::memcpy(bytes + i * 4, &indices[i], 4);
            else
            {
                // On a 16-bit mesh only the low 16 bits of each index are kept.
                const auto narrow = uint16_t(indices[i]);
                std::memcpy(bytes + i * 2, &narrow, 2);
            }
        }
        mesh->UnlockIndexBuffer();
    }
    // Reads GetNumFaces()*3 indices and widens 16-bit ones to 32 bits, so tests can compare meshes
    // of either width as one vector type.
    static std::vector<uint32_t> ReadIndices(ID3DXMesh* mesh)
    {
        const uint8_t* bytes = nullptr;
        EXPECT_EQ(
            mesh->LockIndexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(const_cast<uint8_t**>(&bytes))),
            D3D_OK);
        const bool wide = mesh->GetOptions() & D3DXMESH_32BIT;
        std::vector<uint32_t> indices(size_t(mesh->GetNumFaces()) * 3);
        for (size_t i = 0; i < indices.size(); ++i)
        {
            if (wide)
                std::memcpy(&indices[i], bytes + i * 4, 4);
            else
            {
                uint16_t narrow;
                std::memcpy(&narrow, bytes + i * 2, 2);
                indices[i] = narrow;
            }
        }
        mesh->UnlockIndexBuffer();
        return indices;
    }
    // The vertex-cache optimisation with adjacency only, no remaps asked for.
    static HRESULT OptimizeWithAdjacency(ID3DXMesh* mesh, const std::vector<DWORD>& adjacency,
                                         DWORD* adjacencyOut)
    {
        // adjacencyOut may be the same array as the input adjacency; AdjacencyMayBeRemappedInPlace
        // depends on that.
        return mesh->OptimizeInplace(D3DXMESHOPT_VERTEXCACHE, adjacency.data(), adjacencyOut, nullptr,
                                     nullptr);
    }
    static std::vector<Vertex> ReadVertices(ID3DXMesh* mesh)
    {
        const Vertex* data = nullptr;
        EXPECT_EQ(
            mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(const_cast<Vertex**>(&data))),
            D3D_OK);
        // Copies GetNumVertices records, so the result stays valid after the unlock.
        std::vector<Vertex> vertices(data, data + mesh->GetNumVertices());
        mesh->UnlockVertexBuffer();
        return vertices;
    }
};

// A triangle by the positions of its corners, rotated so the smallest corner comes first.
using Triangle = std::array<std::pair<float, float>, 3>;
// std::rotate keeps the cyclic order of the corners, so winding is preserved while the starting
// corner becomes canonical. Corners compare by x first, then y. For example, (1,0),(0,1),(0,0)
// becomes (0,0),(1,0),(0,1). The same triangle with reversed winding would come out as
// (0,0),(0,1),(1,0) and compare unequal.
Triangle TriangleAt(const std::vector<Vertex>& vertices, const uint32_t* corners)
{
    Triangle t;
    for (int k = 0; k < 3; ++k)
        t[k] = {vertices[corners[k]].position[0], vertices[corners[k]].position[1]};
    std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    return t;
}

}  // namespace

TEST_F(MeshTest, CreateRefusesWhatAMeshCannotHold)
{
    // Holds MAXD3DDECLLENGTH + 1 position elements and no D3DDECL_END, so nothing in it ends the
    // declaration.
    D3DVERTEXELEMENT9 unterminated[MAXD3DDECLLENGTH + 1];
    std::fill(std::begin(unterminated), std::end(unterminated), kPositionNormalUv[0]);
    const D3DVERTEXELEMENT9 secondStream[] = {
        {1, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    const D3DVERTEXELEMENT9 unknownType[] = {
        {0, 0, D3DDECLTYPE_UNUSED, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    const D3DVERTEXELEMENT9 onlyEnd[] = {D3DDECL_END()};
    struct Case
    {
        const char* name;
        DWORD faces, vertices, options;
        const D3DVERTEXELEMENT9* declaration;
        bool withDevice;
    };
    // Each case must return D3DERR_INVALIDCALL. For example, 70000 vertices cannot all be reached
    // by 16-bit indices.
    const Case cases[] = {
        {"no faces", 0, 3, D3DXMESH_MANAGED, kPositionNormalUv, true},
        {"no vertices", 1, 0, D3DXMESH_MANAGED, kPositionNormalUv, true},
        {"16-bit indices past 65535", 1, 70000, D3DXMESH_MANAGED, kPositionNormalUv, true},
        {"no end", 1, 3, D3DXMESH_MANAGED, unterminated, true},
        {"second stream", 1, 3, D3DXMESH_MANAGED, secondStream, true},
        {"unknown type", 1, 3, D3DXMESH_MANAGED, unknownType, true},
        {"empty declaration", 1, 3, D3DXMESH_MANAGED, onlyEnd, true},
        {"no declaration", 1, 3, D3DXMESH_MANAGED, nullptr, true},
        {"no device", 1, 3, D3DXMESH_MANAGED, kPositionNormalUv, false},
    };
    for (const Case& c : cases)
    {
        // The output starts as a non-null pointer, so the check below shows that a failed create
        // writes null rather than leaving the pointer untouched.
        ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(this);
        EXPECT_EQ(D3DXCreateMesh(c.faces, c.vertices, c.options, c.declaration,
                                 c.withDevice ? device : nullptr, &mesh),
                  D3DERR_INVALIDCALL)
            << c.name;
        EXPECT_EQ(mesh, nullptr) << c.name;
    }
    // The same 70000-vertex count succeeds once 32-bit indices are requested.
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMesh(1, 70000, D3DXMESH_MANAGED | D3DXMESH_32BIT, kPositionNormalUv, device, &mesh),
              D3D_OK);
    EXPECT_EQ(mesh->Release(), 0u);
}

TEST_F(MeshTest, BuffersTheDeviceCannotHoldAreOutOfMemory)
{
    // 1000 vertices of 32 bytes fit; 200 faces of 16-bit indices (1200 bytes) do not.
    varnholm::testing::LimitBufferMemory(32000);
    ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(this);
    // 1001 vertices of 32 bytes need 32032 bytes, just over the 32000 limit.
    EXPECT_EQ(D3DXCreateMesh(1, 1001, D3DXMESH_MANAGED, kPositionNormalUv, device, &mesh), E_OUTOFMEMORY);
    EXPECT_EQ(mesh, nullptr);
    // At this limit, 200 faces need 200*3*2 = 1200 bytes of 16-bit indices.
    varnholm::testing::LimitBufferMemory(1000);
    EXPECT_EQ(D3DXCreateMesh(200, 20, D3DXMESH_MANAGED, kPositionNormalUv, device, &mesh), E_OUTOFMEMORY);
    EXPECT_EQ(mesh, nullptr);
    // Still under the 1000 limit: 100 faces need 600 index bytes and 20 vertices need 640 bytes.
    ASSERT_EQ(D3DXCreateMesh(100, 20, D3DXMESH_MANAGED, kPositionNormalUv, device, &mesh), D3D_OK);
    EXPECT_EQ(mesh->Release(), 0u);
}

TEST_F(MeshTest, BuffersFollowTheOptionsAndTheDeclaration)
{
    struct Case
    {
        DWORD options;
        D3DPOOL pool;
        DWORD usage;
        D3DFORMAT indexFormat;
    };
    // Each case pairs mesh options with the pool, usage and index format its buffers must report.
    for (const Case c :
         {Case{D3DXMESH_SYSTEMMEM | D3DXMESH_DYNAMIC, D3DPOOL_SYSTEMMEM, D3DUSAGE_DYNAMIC, D3DFMT_INDEX16},
          Case{D3DXMESH_MANAGED | D3DXMESH_WRITEONLY | D3DXMESH_32BIT, D3DPOOL_MANAGED, D3DUSAGE_WRITEONLY,
               D3DFMT_INDEX32}})
    {
        SCOPED_TRACE(c.options);
        ID3DXMesh* mesh = nullptr;
        ASSERT_EQ(D3DXCreateMesh(10, 12, c.options, kPositionNormalUv, device, &mesh), D3D_OK);
        EXPECT_EQ(mesh->GetNumFaces(), 10u);
        EXPECT_EQ(mesh->GetNumVertices(), 12u);
        EXPECT_EQ(mesh->GetOptions(), c.options);
        EXPECT_EQ(mesh->GetNumBytesPerVertex(), 32u);
        D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
        ASSERT_EQ(mesh->GetDeclaration(declaration), D3D_OK);
        // The comparison covers the whole source array, including its D3DDECL_END element.
        EXPECT_EQ(std::memcmp(declaration, kPositionNormalUv, sizeof kPositionNormalUv), 0);

        IDirect3DVertexBuffer9* vertexBuffer = nullptr;
        ASSERT_EQ(mesh->GetVertexBuffer(&vertexBuffer), D3D_OK);
        D3DVERTEXBUFFER_DESC vertexDesc{};
        ASSERT_EQ(vertexBuffer->GetDesc(&vertexDesc), D3D_OK);
        // 12 vertices of 32 bytes each.
        EXPECT_EQ(vertexDesc.Size, 12u * 32);
        EXPECT_EQ(vertexDesc.Pool, c.pool);
        EXPECT_EQ(vertexDesc.Usage, c.usage);
        IDirect3DIndexBuffer9* indexBuffer = nullptr;
        ASSERT_EQ(mesh->GetIndexBuffer(&indexBuffer), D3D_OK);
        D3DINDEXBUFFER_DESC indexDesc{};
        ASSERT_EQ(indexBuffer->GetDesc(&indexDesc), D3D_OK);
        EXPECT_EQ(indexDesc.Format, c.indexFormat);
        // 10 faces give 30 indices of 2 or 4 bytes each.
        EXPECT_EQ(indexDesc.Size, 30u * (c.indexFormat == D3DFMT_INDEX32 ? 4 : 2));
        EXPECT_EQ(indexDesc.Pool, c.pool);

        // What the mesh's lock writes is what its buffer holds.
        float* data = nullptr;
        ASSERT_EQ(mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&data)), D3D_OK);
        EXPECT_EQ(data[0], 0.0f);  // new buffers are zero-filled
        // Float 8 is byte 32, the position x of vertex 1, which the buffer's own lock at offset 32
        // reads back below.
        data[8] = 2.5f;
        mesh->UnlockVertexBuffer();
        ASSERT_EQ(vertexBuffer->Lock(32, 4, reinterpret_cast<void**>(&data), D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(*data, 2.5f);
        vertexBuffer->Unlock();

        // The buffers handed out keep their own references.
        EXPECT_EQ(mesh->Release(), 0u);
        // The mesh is already gone here, so each buffer reaches zero only through its own
        // reference.
        EXPECT_EQ(vertexBuffer->Release(), 0u);
        EXPECT_EQ(indexBuffer->Release(), 0u);
    }
}

TEST_F(MeshTest, VertexCacheOptimisationKeepsEveryTriangleAndImprovesTheHitRate)
{
    // 33*33 = 1089 vertices and 2048 faces, which fits in 16-bit indices for the first option set.
    const Grid grid{32};
    for (DWORD options :
         {DWORD(D3DXMESH_SYSTEMMEM | D3DXMESH_DYNAMIC), DWORD(D3DXMESH_MANAGED | D3DXMESH_32BIT)})
    {
        SCOPED_TRACE(options);
        ID3DXMesh* mesh = MakeGridMesh(grid, options);
        ASSERT_NE(mesh, nullptr);
        const std::vector<uint32_t> before = ReadIndices(mesh);
        const std::vector<Vertex> verticesBefore = ReadVertices(mesh);
        const std::vector<DWORD> adjacency = AdjacencyOf(before);
        std::vector<DWORD> adjacencyOut(adjacency.size()), faceRemap(grid.faces());
        ID3DXBuffer* vertexRemap = nullptr;
        ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_VERTEXCACHE, adjacency.data(), adjacencyOut.data(),
                                        faceRemap.data(), &vertexRemap),
                  D3D_OK);
        ASSERT_NE(vertexRemap, nullptr);
        ASSERT_EQ(vertexRemap->GetBufferSize(), grid.vertices() * 4);
        // oldOf[v] is the index, before optimisation, of the vertex now at v.
        const auto* oldOf = static_cast<const DWORD*>(vertexRemap->GetBufferPointer());
        const std::vector<uint32_t> after = ReadIndices(mesh);
        const std::vector<Vertex> verticesAfter = ReadVertices(mesh);

        // Every vertex moved whole to where the remap says.
        for (DWORD v = 0; v < grid.vertices(); ++v)
            ASSERT_EQ(std::memcmp(&verticesAfter[v], &verticesBefore[oldOf[v]], sizeof(Vertex)), 0) << v;
        // The same triangles, each where the face remap says, corners in the same winding.
        std::multiset<Triangle> oldTriangles, newTriangles;
        for (DWORD f = 0; f < grid.faces(); ++f)
        {
            oldTriangles.insert(TriangleAt(verticesBefore, &before[f * 3]));
            newTriangles.insert(TriangleAt(verticesAfter, &after[f * 3]));
            // faceRemap[f] is the old face that new face f came from. TriangleAt compares
            // positions, so this holds however the vertices were renumbered.
            ASSERT_EQ(TriangleAt(verticesAfter, &after[f * 3]),
                      TriangleAt(verticesBefore, &before[faceRemap[f] * 3]))
                << f;
        }
        // Multisets also catch faces that were lost or duplicated, which the per-face check alone
        // would not show if faceRemap repeated a face.
        EXPECT_EQ(oldTriangles, newTriangles);
        // Adjacency names the new faces: each neighbour shares an edge with its face.
        EXPECT_EQ(adjacencyOut, AdjacencyOf(after));

        // Both orders are measured with the same 16-entry cache model from vertex_cache.h.
        const double missesBefore = AverageCacheMissRatio(before.data(), grid.faces(), 16);
        const double missesAfter = AverageCacheMissRatio(after.data(), grid.faces(), 16);
        std::printf("%ux%u grid, 16-entry FIFO cache: %.3f -> %.3f vertex transforms per triangle\n",
                    grid.side, grid.side, missesBefore, missesAfter);
        // The optimised order must cut misses by more than 15%; for example, 1.0 before needs
        // below 0.85 after.
        EXPECT_LT(missesAfter, missesBefore * 0.85);
        vertexRemap->Release();
        EXPECT_EQ(mesh->Release(), 0u);
    }
}

TEST_F(MeshTest, IgnoringVerticesOrOtherFlagsKeepTheVertexOrder)
{
    const Grid grid{6};
    struct Case
    {
        DWORD flags;
        bool facesMove;
    };
    // VERTEXCACHE with IGNOREVERTS may reorder faces but not vertices. ATTRSORT alone is expected
    // to leave the faces in place here.
    for (const Case c :
         {Case{D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_IGNOREVERTS, true}, Case{D3DXMESHOPT_ATTRSORT, false}})
    {
        SCOPED_TRACE(c.flags);
        ID3DXMesh* mesh = MakeGridMesh(grid, D3DXMESH_MANAGED);
        ASSERT_NE(mesh, nullptr);
        const std::vector<uint32_t> before = ReadIndices(mesh);
        std::vector<DWORD> faceRemap(grid.faces());
        ID3DXBuffer* vertexRemap = nullptr;
        // No adjacency is given; these flags must still succeed without it.
        ASSERT_EQ(mesh->OptimizeInplace(c.flags, nullptr, nullptr, faceRemap.data(), &vertexRemap), D3D_OK);
        const auto* oldOf = static_cast<const DWORD*>(vertexRemap->GetBufferPointer());
        for (DWORD v = 0; v < grid.vertices(); ++v)
            EXPECT_EQ(oldOf[v], v);
        const std::vector<uint32_t> after = ReadIndices(mesh);
        for (DWORD f = 0; f < grid.faces(); ++f)
            EXPECT_TRUE(std::equal(&after[f * 3], &after[f * 3 + 3], &before[faceRemap[f] * 3])) << f;
        bool identity = true;
        for (DWORD f = 0; f < grid.faces(); ++f)
            identity = identity && faceRemap[f] == f;
        EXPECT_EQ(identity, !c.facesMove);
        vertexRemap->Release();
        mesh->Release();
    }
}

TEST_F(MeshTest, AdjacencyMayBeRemappedInPlace)
{
    const Grid grid{4};
    ID3DXMesh* mesh = MakeGridMesh(grid, D3DXMESH_MANAGED);
    ASSERT_NE(mesh, nullptr);
    std::vector<DWORD> adjacency = AdjacencyOf(grid.Indices());
    // The same array is both input and output.
    ASSERT_EQ(OptimizeWithAdjacency(mesh, adjacency, adjacency.data()), D3D_OK);
    EXPECT_EQ(adjacency, AdjacencyOf(ReadIndices(mesh)));
    mesh->Release();
}

TEST_F(MeshTest, BadIndicesOrAdjacencyAreRefusedAndLeaveTheMeshAlone)
{
    const Grid grid{2};
    ID3DXMesh* mesh = MakeGridMesh(grid, D3DXMESH_MANAGED);
    ASSERT_NE(mesh, nullptr);
    std::vector<DWORD> adjacency = AdjacencyOf(grid.Indices());
    // Slot 4 is edge 1 of face 1. grid.faces() is 8 here, one past the last face.
    adjacency[4] = grid.faces();
    // A fill value of 7 shows whether a failed call wrote anything to the output.
    std::vector<DWORD> out(adjacency.size(), 7);
    EXPECT_EQ(OptimizeWithAdjacency(mesh, adjacency, out.data()), D3DERR_INVALIDCALL);
    EXPECT_EQ(out, std::vector<DWORD>(adjacency.size(), 7));

    std::vector<uint32_t> indices = grid.Indices();
    // Index 9 is one past the 9 vertices of a side-2 grid.
    indices[5] = grid.vertices();  // one past the last vertex
    WriteIndices(mesh, indices);
    const std::vector<Vertex> vertices = ReadVertices(mesh);
    // Starts non-null so the check below shows that a failed call writes null.
    ID3DXBuffer* vertexRemap = reinterpret_cast<ID3DXBuffer*>(this);
    EXPECT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_VERTEXCACHE, nullptr, nullptr, nullptr, &vertexRemap),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(vertexRemap, nullptr);
    // A refused optimisation leaves both buffers exactly as they were written.
    EXPECT_EQ(ReadIndices(mesh), indices);
    EXPECT_EQ(std::memcmp(ReadVertices(mesh).data(), vertices.data(), vertices.size() * sizeof(Vertex)), 0);
    mesh->Release();
}
