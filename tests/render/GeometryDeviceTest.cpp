// Geometry batches and the geometry cache on the real Direct3D stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "RenderDevice.h"
#include "TestMeshes.h"
#include "device/DeviceStateCache.h"
#include "render/GeometryCache.h"

namespace
{

// D3DCOLOR_XRGB sets alpha to 0xFF. ExpectColourAt compares only red, green and blue, so alpha
// does not matter.
constexpr D3DCOLOR kRed = D3DCOLOR_XRGB(255, 0, 0);
constexpr D3DCOLOR kGreen = D3DCOLOR_XRGB(0, 255, 0);
constexpr D3DCOLOR kBlue = D3DCOLOR_XRGB(0, 0, 255);

class GeometryDeviceTest : public RenderDeviceTest
{
protected:
    // Unlit, uncullled, in clip space: x and y in [-1, 1] span the 64 x 64 frame.
    void BeginPlainFrame()
    {
        // BeginFrame comes first; the states and transforms set after it apply to that frame's
        // draws.
        ASSERT_NO_FATAL_FAILURE(BeginFrame());
        // With lighting off, the vertex colours reach the pixels unchanged.
        DeviceStateCache::SetRenderState(D3DRS_LIGHTING, FALSE);
        // With culling off, triangles are drawn whatever their winding.
        DeviceStateCache::SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Identity world, view and projection make the vertex coordinates the clip coordinates.
        SetTransforms(Matrix::Identity, Matrix::Identity, Matrix::Identity);
    }

    static GeometryDesc DescFor(const MeshData& mesh)
    {
        GeometryDesc desc;
        desc.SetFromMesh(mesh, nullptr, false);
        return desc;
    }

    // Pixel (x, y) shows the colour.
    void ExpectColourAt(int x, int y, D3DCOLOR colour)
    {
        const Pixel p = At(x, y);
        // A tolerance of 8 per channel allows for rounding in the rendered colour.
        EXPECT_NEAR(p.r, static_cast<int>((colour >> 16) & 0xFF), 8) << x << ", " << y;
        EXPECT_NEAR(p.g, static_cast<int>((colour >> 8) & 0xFF), 8) << x << ", " << y;
        EXPECT_NEAR(p.b, static_cast<int>(colour & 0xFF), 8) << x << ", " << y;
    }

    void ExpectSquare(int left, int right, int top, int bottom, D3DCOLOR colour)
    {
        // right and bottom are treated as exclusive, so the inside samples are left + 1 and right
        // − 2. For 16 to 48 these are 17 and 46, on row 32.
        ExpectColourAt(left + 1, (top + bottom) / 2, colour);
        ExpectColourAt(right - 2, (top + bottom) / 2, colour);
        ExpectColourAt((left + right) / 2, top + 1, colour);
        ExpectColourAt((left + right) / 2, bottom - 2, colour);
        // Just outside the left and right edges the pixel must be black (0). Top and bottom are
        // checked only from inside.
        ExpectColourAt(left - 2, (top + bottom) / 2, 0);
        ExpectColourAt(right + 1, (top + bottom) / 2, 0);
    }

    GeometryCache cache;
};

// Six vertices of a square (two clockwise triangles) of side 2h centred at (cx, cy).
std::vector<ColouredVertex> SquareList(float cx, float cy, float h, D3DCOLOR colour)
{
    // z of 0.5 places every vertex between the near and far planes.
    const ColouredVertex tl{cx - h, cy + h, 0.5f, colour}, tr{cx + h, cy + h, 0.5f, colour},
        bl{cx - h, cy - h, 0.5f, colour}, br{cx + h, cy - h, 0.5f, colour};
    // The two triangles share the tr–bl diagonal.
    return {tl, tr, bl, bl, tr, br};
}

}  // namespace

TEST_F(GeometryDeviceTest, ACachedSquareCoversItsPixels)
{
    const auto square = ColouredSquare(0.0f, 0.0f, 0.5f, kRed);
    const SharedPtr<GeometryBatch> batch = cache.FindOrCreateBatch(square.get(), DescFor(*square));
    ASSERT_NO_FATAL_FAILURE(BeginPlainFrame());
    ASSERT_TRUE(cache.EnsureBuffers(batch));
    ASSERT_TRUE(batch->Draw());
    ASSERT_NO_FATAL_FAILURE(EndFrame("cached_square"));
    // Clip space [-0.5, 0.5] is pixels 16 to 48.
    ExpectSquare(16, 48, 16, 48, kRed);
    // 32 × 32 = 1,024 pixels, with 64 of slack for pixels on the edges.
    EXPECT_NEAR(CountColour(255, 0, 0), 32 * 32, 64);
}

TEST_F(GeometryDeviceTest, AFreedMiddleBlockDrawsNothingWhileTheOthersStill)
{
    GeometryBatch batch;
    GeometryDesc desc;
    desc.vertexFormat = ColouredFormat();
    desc.streams[0].vertexFormat = ColouredFormat();
    desc.streams[0].stride = 16;
    // Three squares of six 16-byte vertices is 288 bytes, so the buffer holds exactly three
    // blocks.
    desc.streams[0].size = 3 * 6 * 16;
    desc.streams[0].options = BufferDesc::OptionSize;
    // Size 0 leaves no indices, so Draw issues a non-indexed draw over the vertex extent.
    desc.indices.size = 0;
    ASSERT_TRUE(batch.Create(desc));
    GrowableBuffer& buffer = *batch.GetStreamBuffer(0);
    std::vector<BufferBlock*> blocks;
    const float centres[3] = {-0.6f, 0.0f, 0.6f};
    const D3DCOLOR colours[3] = {kRed, kGreen, kBlue};
    for (int i = 0; i < 3; ++i)
    {
        const std::vector<ColouredVertex> vertices = SquareList(centres[i], 0.0f, 0.25f, colours[i]);
        // Each 96-byte allocation lands at the next free offset: 0, 96 and 192.
        BufferBlock* block = buffer.Allocate(6 * 16, 0, nullptr);
        ASSERT_NE(block, nullptr);
        void* data = nullptr;
        // Offset 0 is relative to the block, so data points at the block's first byte.
        ASSERT_TRUE(block->Lock(0, data));
        std::memcpy(data, vertices.data(), 6 * 16);
        block->Unlock();
        blocks.push_back(block);
    }

    ASSERT_NO_FATAL_FAILURE(BeginPlainFrame());
    ASSERT_TRUE(batch.Draw());
    ASSERT_NO_FATAL_FAILURE(EndFrame("three_blocks"));
    // The green square is 16 × 16 = 256 pixels, comfortably over 200.
    EXPECT_GT(CountColour(0, 255, 0), 200);

    // The freed middle block lies inside the extent, so its bytes are zeroed. Its six vertices all
    // collapse to the origin and form triangles with no area.
    buffer.FreeBlock(blocks[1]);
    ASSERT_EQ(buffer.GetExtentLength(), 3 * 6 * 16);  // still drawn in one call over the hole
    ASSERT_NO_FATAL_FAILURE(BeginPlainFrame());
    ASSERT_TRUE(batch.Draw());
    ASSERT_NO_FATAL_FAILURE(EndFrame("middle_freed"));
    EXPECT_EQ(CountColour(0, 255, 0), 0);
    // The frame's centre, green before, is now black.
    ExpectColourAt(32, 32, 0);
    EXPECT_GT(CountColour(255, 0, 0), 200);
    EXPECT_GT(CountColour(0, 0, 255), 200);
}

TEST_F(GeometryDeviceTest, CachedGeometryKeepsItsPictureThroughResetsAndEvictions)
{
    const auto left = ColouredSquare(-0.5f, 0.0f, 0.25f, kRed);
    const auto right = ColouredSquare(0.5f, 0.0f, 0.25f, kBlue);
    const SharedPtr<GeometryBatch> a = cache.FindOrCreateBatch(left.get(), DescFor(*left));
    const SharedPtr<GeometryBatch> b = cache.FindOrCreateBatch(right.get(), DescFor(*right));
    // Ensuring before each draw remakes the buffers of any batch evicted since the last frame.
    const auto drawBoth = [&](const char* name) {
        ASSERT_NO_FATAL_FAILURE(BeginPlainFrame());
        for (const SharedPtr<GeometryBatch>* batch : {&a, &b})
        {
            ASSERT_TRUE(cache.EnsureBuffers(*batch));
            ASSERT_TRUE((*batch)->Draw());
        }
        ASSERT_NO_FATAL_FAILURE(EndFrame(name));
        // Clip x [-0.75, -0.25] is pixels 8 to 24; [0.25, 0.75] is 40 to 56; y [-0.25, 0.25] is 24 to 40.
        ExpectSquare(8, 24, 24, 40, kRed);
        ExpectSquare(40, 56, 24, 40, kBlue);
    };
    ASSERT_NO_FATAL_FAILURE(drawBoth("cache_before_reset"));

    ASSERT_NO_FATAL_FAILURE(ResetDevice());
    ASSERT_NO_FATAL_FAILURE(drawBoth("cache_after_reset"));

    for (int cycle = 0; cycle < 50; ++cycle)
    {
        // Alternate evictions, each followed by ensuring both batches, so every cycle remakes one
        // batch's blocks.
        cache.Evict(cycle % 2 == 0 ? a.Get() : b.Get());
        ASSERT_TRUE(cache.EnsureBuffers(a));
        ASSERT_TRUE(cache.EnsureBuffers(b));
    }
    ASSERT_NO_FATAL_FAILURE(ResetDevice());
    ASSERT_NO_FATAL_FAILURE(drawBoth("cache_after_cycles_and_reset"));
    // Two resident batches with a vertex and an index block each: 4 blocks, however many cycles
    // ran.
    EXPECT_EQ(cache.GetBlockCount(), 4);
}
