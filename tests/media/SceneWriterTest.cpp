/*
 * Tests the scene writer's mesh helpers: the vertex declaration bytes it emits, the triangle
 * adjacency it computes, and the limits a mesh node enforces before writing. Meshes are built by
 * hand from positions only. SplitCube gives every face its own vertices, so adjacency has to be
 * found without shared indices. kNone is the value ComputeAdjacency reports for an edge with no
 * neighbour. Each test stands alone, and none shares state with another.
 */
#include "SceneWriter.h"

#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cstring>
#include <stdexcept>

using varnholm::media::ComputeAdjacency;
using varnholm::media::SceneMesh;
using varnholm::media::SceneVertex;

namespace
{

constexpr uint32_t kNone = 0xFFFFFFFFu;

// Builds a vertex with only its position set, because adjacency and the index checks use nothing
// else.
SceneVertex At(float x, float y, float z)
{
    SceneVertex vertex;
    vertex.position = {x, y, z};
    return vertex;
}

// A unit cube with its own four vertices per face (as light-mapped meshes split them).
SceneMesh SplitCube()
{
    SceneMesh mesh;
    const float corners[6][4][3] = {
        {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}},
        {{0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {0, 0, 0}}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}},
        {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}, {{0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}}};
    for (const auto& face : corners)
    {
        const uint32_t first = uint32_t(mesh.vertices.size());
        for (const auto& corner : face)
            mesh.vertices.push_back(At(corner[0], corner[1], corner[2]));
        // Each face adds two triangles, (a,b,c) and (a,c,d), over its four new vertices. The whole
        // cube is 24 vertices, 12 triangles and 36 indices, and no index is shared between faces.
        mesh.indices.insert(mesh.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
    return mesh;
}

TEST(SceneWriterTest, DeclarationIsTheFormatTheMeshesStore)
{
    for (const bool bump : {false, true})
    {
        const std::vector<uint8_t> bytes = varnholm::media::VertexDeclaration(bump);
        // The declaration is 32 D3DVERTEXELEMENT9 slots of 8 bytes each, so 256 bytes.
        ASSERT_EQ(bytes.size(), 256u);
        D3DVERTEXELEMENT9 elements[32];
        std::memcpy(elements, bytes.data(), sizeof elements);
        const int count = bump ? 6 : 4;
        // The element right after the last used one must be the D3D9 end-of-declaration marker.
        EXPECT_EQ(elements[count].Stream, 0xFF);
        EXPECT_EQ(elements[count].Type, 17);
        if (!bump)
        {
            // Without bump data the layout must map exactly to position, normal and two texture
            // sets. That gives 12 + 12 + 8 + 8 = 40 bytes.
            DWORD fvf = 0;
            ASSERT_EQ(D3DXFVFFromDeclarator(elements, &fvf), D3D_OK);
            EXPECT_EQ(fvf, DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2));
        }
        int size = 0;
        for (int i = 0; i < count; ++i)
            size = std::max(size, elements[i].Offset + (elements[i].Type == D3DDECLTYPE_FLOAT3 ? 12 : 8));
        EXPECT_EQ(size, varnholm::media::SceneVertexSize(bump));
        // Every byte after the end marker (from byte 40 when count is 4) must be zero padding.
        for (size_t i = size_t(count + 1) * 8; i < bytes.size(); ++i)
            EXPECT_EQ(bytes[i], 0) << i;
    }
}

TEST(SceneWriterTest, AdjacencyJoinsFacesAcrossSplitVerticesSymmetrically)
{
    const SceneMesh cube = SplitCube();
    const std::vector<uint32_t> adjacency = ComputeAdjacency(cube);
    ASSERT_EQ(adjacency.size(), 36u);
    // Every edge of the closed cube must have a neighbour. That neighbour must list t back on
    // exactly one of its own three edges.
    for (uint32_t t = 0; t < 12; ++t)
    {
        for (int e = 0; e < 3; ++e)
        {
            const uint32_t other = adjacency[t * 3 + uint32_t(e)];
            ASSERT_NE(other, kNone) << t << " edge " << e;
            int back = 0;
            for (int f = 0; f < 3; ++f)
                back += adjacency[other * 3 + uint32_t(f)] == t;
            EXPECT_EQ(back, 1) << t << " -> " << other;
        }
    }
}

TEST(SceneWriterTest, OpenEdgesAndSameWindingHaveNoNeighbour)
{
    SceneMesh mesh;
    mesh.vertices = {At(0, 0, 0), At(0, 1, 0), At(1, 0, 0), At(1, 1, 0)};
    // Two triangles running the shared edge the same way (one is flipped): not neighbours.
    mesh.indices = {0, 1, 2, 1, 2, 3};
    EXPECT_EQ(ComputeAdjacency(mesh), std::vector<uint32_t>(6, kNone));
    mesh.indices = {0, 1, 2, 2, 1, 3};
    // Triangle 0's edge 1 (from 1 to 2) meets triangle 1's edge 0 (from 2 to 1), which runs the
    // opposite way. So only those two entries are filled in.
    EXPECT_EQ(ComputeAdjacency(mesh), (std::vector<uint32_t>{kNone, 1, kNone, 0, kNone, kNone}));
}

TEST(SceneWriterTest, MeshNodeRefusesWhatSixteenBitIndicesCannotHold)
{
    SceneMesh mesh;
    // With 65536 vertices the count no longer fits a 16-bit index range, so the node refuses even
    // though the indices are small.
    mesh.vertices.assign(65536, At(0, 0, 0));
    mesh.indices = {0, 1, 2};
    EXPECT_THROW(varnholm::media::SceneMeshNode("Big", "M01_snow", mesh, {}), std::invalid_argument);
    mesh.vertices.resize(3);
    // Two indices do not make a whole triangle.
    mesh.indices = {0, 1};
    EXPECT_THROW(varnholm::media::SceneMeshNode("Open", "M01_snow", mesh, {}), std::invalid_argument);
    // Index 3 is past the last of the three vertices.
    mesh.indices = {0, 1, 3};
    EXPECT_THROW(varnholm::media::SceneMeshNode("Far", "M01_snow", mesh, {}), std::invalid_argument);
}

}  // namespace
