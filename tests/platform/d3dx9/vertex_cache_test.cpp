// The vertex-cache face ordering on generated meshes.

#include "platform/d3dx9/vertex_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

using namespace varnholm::d3dx9;

namespace
{

// A grid of quads, two triangles each, in row order.
std::vector<uint32_t> Grid(uint32_t quadsWide, uint32_t quadsHigh)
{
    std::vector<uint32_t> indices;
    // Each row of quads has one more vertex than it has quads, so for a 2-by-1 grid the stride is
    // 3 and the quad at x = 0 uses a = 0, b = 1, c = 3, d = 4.
    uint32_t stride = quadsWide + 1;
    for (uint32_t y = 0; y < quadsHigh; ++y)
        for (uint32_t x = 0; x < quadsWide; ++x)
        {
            uint32_t a = y * stride + x, b = a + 1, c = a + stride, d = c + 1;
            // Both triangles keep the same winding and share the edge b–c, so neighbouring faces
            // reuse vertices.
            indices.insert(indices.end(), {a, b, c, c, b, d});
        }
    return indices;
}

// Copies the three indices of each face named in faceOrder, in that order; every entry must be
// below indices.size() / 3.
std::vector<uint32_t> Reordered(const std::vector<uint32_t>& indices, const std::vector<uint32_t>& faceOrder)
{
    std::vector<uint32_t> out;
    for (uint32_t f : faceOrder)
        out.insert(out.end(), indices.begin() + f * 3, indices.begin() + f * 3 + 3);
    return out;
}

// Takes the order by value so sorting leaves the caller's copy untouched; after sorting, order[i]
// == i for every i shows each face appears exactly once, with none missing and none repeated.
void ExpectPermutation(std::vector<uint32_t> order, size_t count)
{
    ASSERT_EQ(order.size(), count);
    std::sort(order.begin(), order.end());
    for (size_t i = 0; i < count; ++i)
        ASSERT_EQ(order[i], i);
}

std::vector<uint32_t> ShuffledFaces(const std::vector<uint32_t>& indices)
{
    std::vector<uint32_t> order(indices.size() / 3);
    std::iota(order.begin(), order.end(), 0u);
    // A fixed seed gives the same shuffle on every run with a given standard library.
    std::mt19937 random(7);
    std::shuffle(order.begin(), order.end(), random);
    return Reordered(indices, order);
}

}  // namespace

TEST(VertexCache, GridOrderingImprovesTheHitRateAndKeepsEveryFace)
{
    const uint32_t side = 64;
    const uint32_t vertexCount = (side + 1) * (side + 1);
    struct Case
    {
        const char* name;
        std::vector<uint32_t> indices;
    } cases[] = {{"row order", Grid(side, side)}, {"shuffled", ShuffledFaces(Grid(side, side))}};
    for (const Case& c : cases)
    {
        size_t faces = c.indices.size() / 3;
        auto order = OptimizeFaceOrder(c.indices.data(), faces, vertexCount);
        ExpectPermutation(order, faces);
        auto optimised = Reordered(c.indices, order);
        for (uint32_t cacheSize : {16u, 24u, 32u})
        {
            double before = AverageCacheMissRatio(c.indices.data(), faces, cacheSize);
            double after = AverageCacheMissRatio(optimised.data(), faces, cacheSize);
            std::printf("%s, %u-entry FIFO: %.3f -> %.3f vertex transforms per triangle\n", c.name, cacheSize,
                        before, after);
            // The optimised order must cost under 0.8 transforms per triangle and at least 15%
            // less than the input, so an input at 1.0 must drop below 0.8.
            EXPECT_LT(after, 0.8) << c.name;
            EXPECT_LT(after, before * 0.85) << c.name;
        }
    }
}

TEST(VertexCache, IrregularInputKeepsEveryFace)
{
    // Degenerate faces, a repeated face, an index past the vertex count and disconnected islands.
    std::vector<uint32_t> indices = {0, 0, 0, 1, 2, 3, 1, 2, 3, 9, 4, 5, 6, 7, 8, 2, 3, 4};
    // The vertex count is 9 while one index is 9, so one index lies past the range; the result
    // only has to stay a permutation of the six faces.
    auto order = OptimizeFaceOrder(indices.data(), indices.size() / 3, 9);
    ExpectPermutation(order, indices.size() / 3);
    // No faces, even with a null pointer, gives an empty order.
    EXPECT_TRUE(OptimizeFaceOrder(nullptr, 0, 0).empty());
}

TEST(VertexCache, VerticesRenumberInOrderOfFirstUse)
{
    // First use is 4, 2, 0, 5, so these become 0 to 3; unused vertices 1, 3 and 6 take 4 to 6 in
    // index order. The result maps each old index to its new one: remap[4] = 0 and remap[1] = 4.
    std::vector<uint32_t> indices = {4, 2, 0, 2, 4, 5};
    auto remap = VertexOrderOfFirstUse(indices.data(), 2, 7);
    EXPECT_EQ(remap, (std::vector<uint32_t>{2, 4, 1, 5, 0, 3, 6}));
}
