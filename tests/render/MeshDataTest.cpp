/*
 * Exercises the mesh data helpers: index copies between 2- and 4-byte sizes, vertex conversion
 * between layouts, and bounds taken from the position element. It also covers adoption of raw
 * blocks checked against their counts, in-place point transforms, Optimize and conversion to an
 * ID3DXMesh. IndicesOf, VertexAt and Triangles read a mesh back as plain values. Triangles ignores
 * face order and starting corner, so a reordered mesh can be compared with its earlier self.
 * VertexAt reads stream 0 with the TexturedVertex layout, so it fits only meshes built in
 * TexturedFormat, such as Grid. Tests that need a device use the FakeRenderDevice fixture under
 * the name MeshDataTest.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <vector>

#include "FakeRenderDevice.h"
#include "TestMeshes.h"
#include "render/MeshData.h"

namespace
{

// Each index comes through GetIndex as a 32-bit value, so 2- and 4-byte data compare alike.
std::vector<std::uint32_t> IndicesOf(const IndexData& data)
{
    std::vector<std::uint32_t> indices;
    for (std::int32_t i = 0; i < data.GetCount(); ++i)
        indices.push_back(data.GetIndex(i));
    return indices;
}

const TexturedVertex& VertexAt(const MeshData& mesh, std::uint32_t i)
{
    return reinterpret_cast<const TexturedVertex*>(mesh.Vertices().GetStream(0))[i];
}

// Each triangle as its three corner positions, starting from the smallest (winding kept), sorted.
std::multiset<std::array<float, 6>> Triangles(const MeshData& mesh)
{
    std::multiset<std::array<float, 6>> triangles;
    const std::vector<std::uint32_t> indices = IndicesOf(mesh.Indices());
    // The f + 2 < size test skips a trailing incomplete face.
    for (std::size_t f = 0; f + 2 < indices.size(); f += 3)
    {
        std::array<std::array<float, 2>, 3> corners;
        for (int k = 0; k < 3; ++k)
            corners[k] = {VertexAt(mesh, indices[f + k]).x, VertexAt(mesh, indices[f + k]).y};
        // Rotating to the smallest corner (by x, then y) makes the key independent of the starting
        // corner while winding still counts: (1,0) (0,0) (0,1) becomes (0,0) (0,1) (1,0).
        std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
        triangles.insert({corners[0][0], corners[0][1], corners[1][0], corners[1][1], corners[2][0], corners[2][1]});
    }
    return triangles;
}

using MeshDataTest = FakeRenderDevice;

}  // namespace

TEST(IndexCopyTest, BetweenSizes)
{
    const std::uint16_t narrow[] = {1, 65535, 7};
    const std::uint32_t wide[] = {70000, 5, 65536};
    std::uint32_t widened[3] = {};
    // Widening keeps each value, 65535 included.
    CopyIndices(widened, 4, narrow, 2, 3);
    EXPECT_EQ(std::vector<std::uint32_t>(widened, widened + 3), (std::vector<std::uint32_t>{1, 65535, 7}));
    std::uint16_t cut[3] = {};
    // Narrowing keeps the low 16 bits: 70000 becomes 70000 - 65536 = 4464, and 65536 becomes 0.
    CopyIndices(cut, 2, wide, 4, 3);
    EXPECT_EQ(std::vector<std::uint16_t>(cut, cut + 3), (std::vector<std::uint16_t>{4464, 5, 0}));
    std::uint32_t same[3] = {};
    CopyIndices(same, 4, wide, 4, 3);
    EXPECT_EQ(same[0], 70000u);

    // Into index data: the destination takes the source's count, in its own size.
    IndexData source, destination;
    ASSERT_TRUE(source.Resize(2, 4));
    std::memcpy(source.GetData(), wide, 8);
    ASSERT_TRUE(destination.Resize(5, 2));
    // The destination had 5 two-byte indices and ends with the source's 2, narrowed, so 70000
    // reads back as 4464.
    CopyIndices(destination, source);
    EXPECT_EQ(IndicesOf(destination), (std::vector<std::uint32_t>{4464, 5}));
    // A destination too small takes what it holds.
    IndexData small;
    ASSERT_TRUE(small.Resize(1, 4));
    // Only the first of the two source indices fits, and at 4 bytes it keeps its full value 70000.
    CopyIndices(small, source);
    EXPECT_EQ(IndicesOf(small), (std::vector<std::uint32_t>{70000}));
    // Index size 3 is refused, and the refusal leaves the data empty rather than at its old count
    // of 1.
    EXPECT_FALSE(small.Resize(3, 3));
    EXPECT_EQ(small.GetCount(), 0);
}

TEST(VertexConversionTest, MatchingElementsMoveUnmatchedBytesStay)
{
    // Position, normal, a D3DCOLOR colour and texture coordinates 0.
    VertexFormat source;
    // Each source vertex is 36 bytes, 9 floats: position 12, normal 12, colour 4 and coordinates
    // 8. The colour float, slot 6, is written as zero bits.
    source.SetFromFvf(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    MeshData mesh;
    ASSERT_TRUE(mesh.Vertices().Resize(2, source));
    const float vertex[2][9] = {{1, 2, 3, 0, 1, 0, 0, 0.25f, 0.75f}, {4, 5, 6, 1, 0, 0, 0, 0.5f, 0.125f}};
    std::memcpy(mesh.Vertices().GetStream(0), vertex, sizeof(vertex));

    // The fixed-function layout: position, normal, a FLOAT2 colour, texture coordinates 0.
    const VertexFormat target = mesh.DefaultVertexFormat();
    ASSERT_EQ(target.GetElementCount(), 4);
    const D3DVERTEXELEMENT9* e = target.GetElements();
    EXPECT_EQ(e[0].Usage, D3DDECLUSAGE_POSITION);
    // Offsets follow the sizes: normal after the 12-byte position, the 8-byte FLOAT2 colour at 24
    // and coordinates at 32, 40 bytes in all.
    EXPECT_EQ(e[1].Offset, 12);
    EXPECT_EQ(e[2].Usage, D3DDECLUSAGE_COLOR);
    EXPECT_EQ(e[2].Type, D3DDECLTYPE_FLOAT2);
    EXPECT_EQ(e[3].Usage, D3DDECLUSAGE_TEXCOORD);
    EXPECT_EQ(e[3].Offset, 32);
    EXPECT_EQ(target.GetStride(0), 40);

    VertexData converted;
    ASSERT_TRUE(converted.Resize(2, target));
    // Filling with 0x7F marks every byte the conversion leaves alone; 80 is two 40-byte vertices.
    std::memset(converted.GetStream(0), 0x7F, 80);
    ConvertVertices(converted, mesh.Vertices());
    float out[2][10];
    std::memcpy(out, converted.GetStream(0), 80);
    for (int v = 0; v < 2; ++v)
    {
        // Floats 0 to 5 are position and normal in both layouts, and the coordinates move from
        // source floats 7 and 8 to target floats 8 and 9.
        EXPECT_EQ(std::vector<float>(out[v], out[v] + 6), std::vector<float>(vertex[v], vertex[v] + 6));
        EXPECT_EQ(out[v][8], vertex[v][7]);
        EXPECT_EQ(out[v][9], vertex[v][8]);
        // The colour does not match the FLOAT2 colour: its bytes stay.
        EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&out[v][6])[0], 0x7F);
    }
}

TEST(MeshBoundsTest, FromThePositionElementWhereverItSits)
{
    MeshData empty;
    EXPECT_FALSE(empty.ComputeBounds());

    // Normal first, position second.
    const D3DVERTEXELEMENT9 normalFirst[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                             {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                             D3DDECL_END()};
    VertexFormat format;
    format.SetElements(normalFirst);
    MeshData mesh;
    ASSERT_TRUE(mesh.Vertices().Resize(2, format));
    // Positions (-1,0,2) and (3,4,6) give centre (1,2,4) and size (4,4,4), the full extent. Taking
    // the normals instead would give centre (4.5,4.5,9).
    const float vertices[2][6] = {{0, 9, 9, -1, 0, 2}, {9, 0, 9, 3, 4, 6}};
    std::memcpy(mesh.Vertices().GetStream(0), vertices, sizeof(vertices));
    ASSERT_TRUE(mesh.ComputeBounds());
    EXPECT_TRUE(mesh.IsValid());
    EXPECT_EQ(mesh.GetBox().centre, Vector3(1, 2, 4));
    EXPECT_EQ(mesh.GetBox().size, Vector3(4, 4, 4));

    VertexFormat noPosition;
    noPosition.SetFromFvf(D3DFVF_NORMAL);
    MeshData unplaced;
    ASSERT_TRUE(unplaced.Vertices().Resize(3, noPosition));
    // Without a position element, ComputeBounds still succeeds but the mesh is not valid.
    EXPECT_TRUE(unplaced.ComputeBounds());
    EXPECT_FALSE(unplaced.IsValid());
}

TEST(MeshAdoptionTest, BlocksShorterThanTheirCountsAreRefused)
{
    MeshData mesh;
    // Ten 16-byte coloured vertices need 160 bytes, so 159 is refused and the count stays 0.
    EXPECT_FALSE(mesh.Vertices().Adopt(10, ColouredFormat(), new std::uint8_t[159], 159));
    EXPECT_EQ(mesh.Vertices().GetCount(), 0);
    EXPECT_TRUE(mesh.Vertices().Adopt(10, ColouredFormat(), new std::uint8_t[160](), 160));
    EXPECT_EQ(mesh.Vertices().GetCount(), 10);
    // Six 2-byte indices need 12 bytes, so 11 is refused. The next line shows index size 3 refused
    // even with 9 bytes for 3 indices.
    EXPECT_FALSE(mesh.Indices().Adopt(6, 2, new std::uint8_t[11], 11));
    EXPECT_FALSE(mesh.Indices().Adopt(3, 3, new std::uint8_t[9], 9));
    EXPECT_TRUE(mesh.Indices().Adopt(6, 4, new std::uint8_t[24](), 24));
    EXPECT_EQ(mesh.Indices().GetIndexSize(), 4);
    EXPECT_FALSE(mesh.Vertices().Resize(-1, ColouredFormat()));
}

TEST(TransformPointsTest, MovesEachPointInPlace)
{
    ColouredVertex points[2] = {{1, 2, 3, 0xAABBCCDD}, {-1, 0, 0, 0x11223344}};
    Matrix move = Matrix::Identity;
    move.m[3][0] = 10.0f;
    move.m[0][0] = 2.0f;
    // A stride of one ColouredVertex steps over each colour. With m[0][0] = 2 and m[3][0] = 10 the
    // new x is 2x + 10, so 1 becomes 12 and -1 becomes 8.
    TransformPoints(points, sizeof(ColouredVertex), 2, move);
    EXPECT_EQ(points[0].x, 12.0f);
    EXPECT_EQ(points[0].y, 2.0f);
    EXPECT_EQ(points[1].x, 8.0f);
    EXPECT_EQ(points[0].colour, 0xAABBCCDDu);
}

TEST_F(MeshDataTest, OptimizeKeepsTheTrianglesAndMovesArraysWithTheirVertices)
{
    // Grid(6) has 7 x 7 = 49 vertices and 36 squares, giving 72 faces in a scrambled order.
    const auto grid = Grid(6);
    const auto before = Triangles(*grid);
    const std::int32_t count = grid->Vertices().GetCount();
    // One array records each vertex's own position, the other its original number.
    Array<std::int32_t> xy(count), original(count);
    for (std::int32_t i = 0; i < count; ++i)
    {
        const TexturedVertex& v = VertexAt(*grid, static_cast<std::uint32_t>(i));
        // Coordinates run from 0 to 6, so x * 100 + y is different for every grid vertex.
        xy[i] = static_cast<std::int32_t>(v.x) * 100 + static_cast<std::int32_t>(v.y);
        original[i] = i;
    }
    const std::vector<std::uint32_t> indicesBefore = IndicesOf(grid->Indices());

    ASSERT_TRUE(grid->Optimize(&xy, &original));
    EXPECT_EQ(Triangles(*grid), before);
    // The scrambled face order means an Optimize that reordered nothing would fail here.
    EXPECT_NE(IndicesOf(grid->Indices()), indicesBefore);
    ASSERT_EQ(xy.Count(), count);
    // The arrays keep exactly one entry per vertex, with no spare capacity.
    EXPECT_EQ(xy.Capacity(), count);
    std::set<std::int32_t> seen;
    for (std::int32_t i = 0; i < count; ++i)
    {
        const TexturedVertex& v = VertexAt(*grid, static_cast<std::uint32_t>(i));
        EXPECT_EQ(xy[i], static_cast<std::int32_t>(v.x) * 100 + static_cast<std::int32_t>(v.y)) << "vertex " << i;
        seen.insert(original[i]);
    }
    // The count of distinct values shows that no vertex's original number was duplicated or lost.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(count));
    // The adjacency was renumbered with the faces.
    const std::vector<std::uint32_t> indices = IndicesOf(grid->Indices());
    const std::vector<std::uint32_t> expected = Adjacency(indices);
    // The stored adjacency holds three 4-byte entries per face and must match one rebuilt from the
    // new indices.
    ASSERT_EQ(grid->GetAdjacencySize(), static_cast<std::int32_t>(expected.size() * 4));
    EXPECT_EQ(std::vector<std::uint32_t>(grid->GetAdjacency(), grid->GetAdjacency() + expected.size()), expected);
}

TEST_F(MeshDataTest, OptimizeRefusesShortDataAndChangesNothing)
{
    const auto grid = Grid(3);
    const std::vector<std::uint32_t> indices = IndicesOf(grid->Indices());
    const std::int32_t count = grid->Vertices().GetCount();

    // An array shorter than the vertex count, in either position, is enough for a refusal.
    Array<std::int32_t> shortArray(count - 1), fullArray(count);
    EXPECT_FALSE(grid->Optimize(&fullArray, &shortArray));
    EXPECT_FALSE(grid->Optimize(&shortArray, nullptr));

    // Adjacency for all but the last face.
    const std::int32_t faces = grid->Indices().GetCount() / 3;
    // Grid(3) has 18 faces, so 17 faces of 12 bytes each (three 4-byte neighbours) is one face
    // short.
    grid->AdoptAdjacency(new std::uint8_t[static_cast<std::size_t>(faces - 1) * 12](), (faces - 1) * 12);
    EXPECT_FALSE(grid->Optimize());
    // With the adjacency removed, Optimize is refused as well.
    grid->AdoptAdjacency(nullptr, 0);
    EXPECT_FALSE(grid->Optimize());
    // None of the refused calls touched the indices or the full array.
    EXPECT_EQ(IndicesOf(grid->Indices()), indices);
    EXPECT_EQ(fullArray.Count(), count);
}

TEST_F(MeshDataTest, D3DXMeshTakesWholeFacesOnly)
{
    // Seven indices: two faces and one left over, which the mesh has no room for.
    const auto mesh = MakeMesh(ColouredFormat(), std::vector<ColouredVertex>(4), {0, 1, 2, 2, 1, 3, 0}, 4);
    // The source stores 4-byte indices, but without D3DXMESH_32BIT the D3DX mesh holds 16-bit
    // ones, which is why the buffer is read as uint16 below.
    ID3DXMesh* made = CreateD3DXMesh(*mesh, D3DXMESH_SYSTEMMEM, true);
    ASSERT_NE(made, nullptr);
    // Seven indices give 7 / 3 = 2 whole faces; the seventh index is dropped.
    EXPECT_EQ(made->GetNumFaces(), 2u);
    void* data = nullptr;
    ASSERT_EQ(made->LockIndexBuffer(D3DLOCK_READONLY, &data), S_OK);
    const auto* indices = static_cast<const std::uint16_t*>(data);
    EXPECT_EQ(std::vector<std::uint16_t>(indices, indices + 6), (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3}));
    // The index buffer is unlocked before the mesh's reference is released.
    made->UnlockIndexBuffer();
    made->Release();
}
