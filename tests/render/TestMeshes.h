#pragma once
// Small meshes for the geometry tests, built in system memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "render/MeshData.h"

// Position (FLOAT3) and a D3DCOLOR colour: 16 bytes a vertex.
struct ColouredVertex
{
    float x, y, z;
    D3DCOLOR colour;
};

inline VertexFormat ColouredFormat()
{
    VertexFormat format;
    format.SetFromFvf(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    return format;
}

// Position, normal and one texture coordinate: 32 bytes a vertex.
struct TexturedVertex
{
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

inline VertexFormat TexturedFormat()
{
    VertexFormat format;
    format.SetFromFvf(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    return format;
}

// A mesh of the vertices (laid out by format) and the indices, stored with indexSize bytes each.
template <typename Vertex>
std::unique_ptr<MeshData> MakeMesh(const VertexFormat& format, const std::vector<Vertex>& vertices,
                                   const std::vector<std::uint32_t>& indices, std::int32_t indexSize = 2)
{
    auto mesh = std::make_unique<MeshData>();
    const auto count = static_cast<std::int32_t>(vertices.size());
    EXPECT_TRUE(mesh->Vertices().Resize(count, format));
    if (count > 0)
        std::memcpy(mesh->Vertices().GetStream(0), vertices.data(), vertices.size() * sizeof(Vertex));
    EXPECT_TRUE(mesh->Indices().Resize(static_cast<std::int32_t>(indices.size()), indexSize));
    for (std::size_t i = 0; i < indices.size(); ++i)
    {
        if (indexSize == 4)
            std::memcpy(mesh->Indices().GetData() + i * 4, &indices[i], 4);
        else
        {
            const auto narrow = static_cast<std::uint16_t>(indices[i]);
            std::memcpy(mesh->Indices().GetData() + i * 2, &narrow, 2);
        }
    }
    mesh->ComputeBounds();
    return mesh;
}

// A square of side 2h centred at (cx, cy) at depth z, in one colour, as four vertices and two
// clockwise triangles (0 1 2, 2 1 3).
inline std::unique_ptr<MeshData> ColouredSquare(float cx, float cy, float h, D3DCOLOR colour, float z = 0.5f)
{
    const std::vector<ColouredVertex> vertices = {
        {cx - h, cy + h, z, colour}, {cx + h, cy + h, z, colour}, {cx - h, cy - h, z, colour}, {cx + h, cy - h, z, colour}};
    return MakeMesh(ColouredFormat(), vertices, {0, 1, 2, 2, 1, 3});
}

// Three neighbouring faces per face across its edges (0xFFFFFFFF where none), as D3DX expects.
inline std::vector<std::uint32_t> Adjacency(const std::vector<std::uint32_t>& indices)
{
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> faceOfEdge;
    const std::size_t faces = indices.size() / 3;
    for (std::uint32_t f = 0; f < faces; ++f)
        for (int e = 0; e < 3; ++e)
            faceOfEdge[{indices[f * 3 + e], indices[f * 3 + (e + 1) % 3]}] = f;
    std::vector<std::uint32_t> adjacency(faces * 3, 0xFFFFFFFFu);
    for (std::uint32_t f = 0; f < faces; ++f)
        for (int e = 0; e < 3; ++e)
        {
            const auto other = faceOfEdge.find({indices[f * 3 + (e + 1) % 3], indices[f * 3 + e]});
            if (other != faceOfEdge.end())
                adjacency[f * 3 + e] = other->second;
        }
    return adjacency;
}

// A grid of n x n squares in the xy plane (vertex (i, j) at x = i, y = j), its faces listed in a
// scrambled order, with adjacency.
inline std::unique_ptr<MeshData> Grid(int n)
{
    std::vector<TexturedVertex> vertices;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            vertices.push_back({float(i), float(j), 0.0f, 0.0f, 0.0f, -1.0f, float(i) / n, float(j) / n});
    std::vector<std::uint32_t> indices;
    const auto at = [n](int i, int j) { return static_cast<std::uint32_t>(j * (n + 1) + i); };
    // Every seventh square first: a poor order for the vertex cache.
    for (int start = 0; start < 7; ++start)
        for (int square = start; square < n * n; square += 7)
        {
            const int i = square % n, j = square / n;
            indices.insert(indices.end(), {at(i, j + 1), at(i + 1, j + 1), at(i, j), at(i, j), at(i + 1, j + 1), at(i + 1, j)});
        }
    auto mesh = MakeMesh(TexturedFormat(), vertices, indices);
    const std::vector<std::uint32_t> adjacency = Adjacency(indices);
    auto* block = new std::uint8_t[adjacency.size() * 4];
    std::memcpy(block, adjacency.data(), adjacency.size() * 4);
    mesh->AdoptAdjacency(block, static_cast<std::int32_t>(adjacency.size() * 4));
    return mesh;
}
