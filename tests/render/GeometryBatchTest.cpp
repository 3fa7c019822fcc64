/*
 * Checks GeometryBatch and GeometryDesc against the scripted Direct3D device, with the engine's
 * render statistics read for drawn triangles. GeometryDesc is derived from meshes: the index
 * format and byte sizes, buffer placement and per-stream formats. A batch made from a description
 * owns growable vertex and index buffers. Draw issues one call over the used extents of those
 * buffers, records the call on the fake device and adds to the triangle statistic. Other cases
 * cover when nothing is drawn, when drawing fails, and Create releasing what it made when a buffer
 * is refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "FakeRenderDevice.h"
#include "TestMeshes.h"
#include "render/GeometryBatch.h"
#include "render/RenderStats.h"

namespace
{

// Adds statistics handling and batch helpers to the scripted device fixture.
class GeometryBatchTest : public FakeRenderDevice
{
protected:
    void SetUp() override
    {
        FakeRenderDevice::SetUp();
        // The statistics are a shared instance, so they are cleared after the device is set up;
        // Triangles() then reports only this test's draws.
        RenderStats::Instance().Current().Clear();
    }
    // Clears again so counts left by this test cannot reach the next one.
    void TearDown() override { RenderStats::Instance().Current().Clear(); }

    // A batch of the coloured format with room for the vertices and indices.
    void Create(GeometryBatch& batch, std::int32_t vertices, std::int32_t indices,
                D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST)
    {
        // The vertex and index contents are never read, only their counts. Each coloured vertex
        // takes 16 bytes of stream 0.
        const std::vector<ColouredVertex> none(static_cast<std::size_t>(vertices));
        const auto mesh = MakeMesh(ColouredFormat(), none, std::vector<std::uint32_t>(static_cast<std::size_t>(indices)));
        GeometryDesc desc;
        // A null format keeps the mesh's own format, and false places the buffers in the default
        // pool with no usage flags.
        desc.SetFromMesh(*mesh, nullptr, false);
        // Set after SetFromMesh so the chosen type is what the batch draws.
        desc.primitiveType = type;
        ASSERT_TRUE(batch.Create(desc));
    }

    // Reads the triangle child of the current statistics, starting from 0.
    std::int32_t Triangles()
    {
        std::int32_t triangles = 0;
        RenderStats::Instance().Current().GetChildValue(StatTriangles, triangles);
        return triangles;
    }
};

}  // namespace

// Per type: points n; line list n/2; line strip n-1; triangle list n/3 rounded down (10 gives 3);
// strip and fan n-2. A 1-element strip or fan gives 0, not -1.
TEST(PrimitiveCountTest, PerTypeNeverBelowZero)
{
    struct Case
    {
        D3DPRIMITIVETYPE type;
        std::int32_t elements, primitives;
    };
    const Case cases[] = {
        {D3DPT_POINTLIST, 0, 0},     {D3DPT_POINTLIST, 1, 1},     {D3DPT_POINTLIST, 10, 10},
        {D3DPT_LINELIST, 0, 0},      {D3DPT_LINELIST, 1, 0},      {D3DPT_LINELIST, 10, 5},
        {D3DPT_LINESTRIP, 0, 0},     {D3DPT_LINESTRIP, 1, 0},     {D3DPT_LINESTRIP, 10, 9},
        {D3DPT_TRIANGLELIST, 0, 0},  {D3DPT_TRIANGLELIST, 1, 0},  {D3DPT_TRIANGLELIST, 10, 3},
        {D3DPT_TRIANGLESTRIP, 0, 0}, {D3DPT_TRIANGLESTRIP, 1, 0}, {D3DPT_TRIANGLESTRIP, 10, 8},
        {D3DPT_TRIANGLEFAN, 0, 0},   {D3DPT_TRIANGLEFAN, 1, 0},   {D3DPT_TRIANGLEFAN, 10, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrimitiveCount(c.type, c.elements), c.primitives) << "type " << c.type << ", " << c.elements;
}

TEST_F(GeometryBatchTest, DescriptionsFromMeshes)
{
    struct Case
    {
        std::int32_t vertices, indices;
        D3DFORMAT format;
        std::int32_t size;
    };
    // 16-bit indices up to 32,767 of them and while 16 bits address every vertex.
    const Case cases[] = {
        {4, 32767, D3DFMT_INDEX16, 65534},
        {4, 32768, D3DFMT_INDEX32, 131072},
        {65536, 6, D3DFMT_INDEX16, 12},
        {65537, 6, D3DFMT_INDEX32, 24},
        {4, 0, D3DFMT_INDEX16, 0},
    };
    // 32,767 indices at 2 bytes make 65,534; 32,768 switch to 4 bytes, making 131,072. 65,536
    // vertices still fit 16 bits (12 bytes for 6 indices), while 65,537 need 32 (24 bytes). No
    // indices gives size 0 in the 16-bit format.
    for (const Case& c : cases)
    {
        const auto mesh = MakeMesh(ColouredFormat(), std::vector<ColouredVertex>(static_cast<std::size_t>(c.vertices)),
                                   std::vector<std::uint32_t>(static_cast<std::size_t>(c.indices)));
        GeometryDesc desc;
        desc.SetFromMesh(*mesh, nullptr, false);
        EXPECT_EQ(desc.indices.kind, BufferDesc::KindIndex);
        EXPECT_EQ(desc.indices.indexFormat, c.format) << c.vertices << " vertices, " << c.indices << " indices";
        EXPECT_EQ(desc.indices.size, c.size);
        EXPECT_EQ(desc.indices.options, 0xAu);
        // Stream 0's size is 16 bytes times the vertex count.
        EXPECT_EQ(desc.streams[0].size, 16 * c.vertices);
    }

    // Two streams: each description gets its stream's elements, renumbered to stream 0.
    const D3DVERTEXELEMENT9 split[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                       {1, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                       D3DDECL_END()};
    // Position is on stream 0 and a 2-float texture coordinate on stream 1, so stream 1's stride
    // is 8 and 10 vertices take 80 bytes.
    VertexFormat twoStreams;
    twoStreams.SetElements(split);
    const auto mesh = MakeMesh(ColouredFormat(), std::vector<ColouredVertex>(10), {0, 1, 2});
    GeometryDesc desc;
    // The given format replaces the mesh's own. true puts the buffers in system memory with
    // dynamic usage.
    desc.SetFromMesh(*mesh, &twoStreams, true);
    EXPECT_TRUE(desc.vertexFormat.Equals(twoStreams));
    EXPECT_EQ(desc.streams[1].stride, 8);
    EXPECT_EQ(desc.streams[1].size, 80);
    // The texture coordinate, on stream 1 in the full format, is numbered stream 0 in its own
    // stream's format.
    EXPECT_EQ(desc.streams[1].vertexFormat.GetElements()[0].Stream, 0);
    EXPECT_EQ(desc.streams[1].vertexFormat.GetElements()[0].Usage, D3DDECLUSAGE_TEXCOORD);
    EXPECT_EQ(desc.streams[0].options, 0x99u);
    EXPECT_EQ(desc.streams[0].pool, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(desc.streams[0].usage, static_cast<DWORD>(D3DUSAGE_DYNAMIC));
    // false moves the buffers to the default pool and drops the usage flags.
    desc.SetFromMesh(*mesh, &twoStreams, false);
    EXPECT_EQ(desc.streams[1].options, 0x88u);
    EXPECT_EQ(desc.streams[0].pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(desc.streams[0].usage, 0u);
}

TEST_F(GeometryBatchTest, DrawsTheUsedExtentsWithOneCallAndCountsTriangles)
{
    GeometryBatch batch;
    // Room for 12 vertices of 16 bytes and 18 indices. With few vertices the indices are 16-bit, 2
    // bytes each.
    ASSERT_NO_FATAL_FAILURE(Create(batch, 12, 18));
    GrowableBuffer& vertices = *batch.GetStreamBuffer(0);
    GrowableBuffer& indices = *batch.GetIndexBuffer();
    // Four vertices then eight fill the vertex buffer. Six indices then twelve fill the index
    // buffer.
    BufferBlock* firstVertices = vertices.Allocate(4 * 16, 0, nullptr);
    vertices.Allocate(8 * 16, 0, nullptr);
    BufferBlock* firstIndices = indices.Allocate(6 * 2, 0, nullptr);
    indices.Allocate(12 * 2, 0, nullptr);

    // A single indexed call covers all 12 vertices and 18 indices: 18 / 3 = 6 triangles.
    ASSERT_TRUE(batch.Draw());
    ASSERT_EQ(device.draws.size(), 1u);
    FakeDraw draw = device.draws.back();
    EXPECT_TRUE(draw.indexed);
    EXPECT_EQ(draw.type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(draw.vertexCount, 12u);
    EXPECT_EQ(draw.start, 0u);
    EXPECT_EQ(draw.primitiveCount, 6u);
    EXPECT_EQ(draw.stream0, vertices.GetVertexBuffer());
    EXPECT_EQ(draw.stride0, 16u);
    EXPECT_EQ(draw.indices, indices.GetIndexBuffer());
    EXPECT_NE(draw.declaration, nullptr);
    EXPECT_EQ(Triangles(), 6);

    // Freed blocks at the starts move the extents: the draw begins after them.
    vertices.FreeBlock(firstVertices);
    indices.FreeBlock(firstIndices);
    ASSERT_TRUE(batch.Draw());
    draw = device.draws.back();
    EXPECT_EQ(draw.start, 6u);
    EXPECT_EQ(draw.primitiveCount, 4u);
    EXPECT_EQ(draw.vertexCount, 12u);  // up to the end of the vertex extent
    EXPECT_EQ(Triangles(), 10);

    // No indices in use: the vertices in order, even with an index buffer.
    indices.FreeBlock(indices.FirstBlock()->GetNext());
    ASSERT_EQ(indices.GetExtentLength(), 0);
    // Without indices the vertex extent is drawn directly: it starts after the 4 freed vertices
    // and holds 8, giving 8 / 3 = 2 triangles and a total of 12.
    ASSERT_TRUE(batch.Draw());
    draw = device.draws.back();
    EXPECT_FALSE(draw.indexed);
    EXPECT_EQ(draw.start, 4u);
    EXPECT_EQ(draw.primitiveCount, 2u);
    EXPECT_EQ(Triangles(), 12);
}

TEST_F(GeometryBatchTest, NothingToDrawMakesNoCallAndCountsNothing)
{
    struct Case
    {
        D3DPRIMITIVETYPE type;
        std::int32_t vertices;
    };
    // Strips and fans under two elements, an empty line strip, an empty list.
    const Case cases[] = {{D3DPT_TRIANGLESTRIP, 1}, {D3DPT_TRIANGLEFAN, 1}, {D3DPT_LINESTRIP, 0}, {D3DPT_TRIANGLELIST, 2}};
    // Each case yields zero primitives: one element for a strip or fan, none for a line strip, two
    // for a triangle list.
    for (const Case& c : cases)
    {
        GeometryBatch batch;
        // At least one vertex of room, so Create has a buffer even in the case that allocates
        // none.
        ASSERT_NO_FATAL_FAILURE(Create(batch, std::max(c.vertices, 1), 0, c.type));
        batch.GetStreamBuffer(0)->Allocate(c.vertices * 16, 0, nullptr);
        // Having nothing to draw counts as success, although no call is made.
        EXPECT_TRUE(batch.Draw());
    }
    EXPECT_TRUE(device.draws.empty());
    EXPECT_EQ(Triangles(), 0);
}

TEST_F(GeometryBatchTest, WhatCannotBeDrawnDrawsNothingAndSaysSo)
{
    GeometryBatch none;
    // A format is set but Create never runs, so the batch has no buffers.
    none.SetVertexFormat(ColouredFormat());
    EXPECT_FALSE(none.Draw());  // no buffers

    // A Direct3D buffer lost and not yet made again.
    GeometryBatch lost;
    ASSERT_NO_FATAL_FAILURE(Create(lost, 4, 6));
    lost.GetStreamBuffer(0)->Allocate(64, 0, nullptr);
    lost.GetIndexBuffer()->Allocate(12, 0, nullptr);
    // Invalidating a buffer makes it lost. First only the index buffer is lost, then the vertex
    // buffer as well; each refuses the draw.
    lost.GetIndexBuffer()->Invalidate();
    EXPECT_FALSE(lost.Draw());
    lost.GetStreamBuffer(0)->Invalidate();
    EXPECT_FALSE(lost.Draw());

    // Stream 0 without elements (possible from a file) has a stride of 0.
    const D3DVERTEXELEMENT9 onStreamOne[] = {{1, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    GeometryDesc desc;
    // The only element is on stream 1, leaving stream 0 with no elements and a stride of 0.
    desc.vertexFormat.SetElements(onStreamOne);
    for (BufferDesc& stream : {std::ref(desc.streams[0]), std::ref(desc.streams[1])})
    {
        stream.size = 64;
        // There is no mesh, so each stream is given an explicit 64-byte size.
        stream.options = BufferDesc::OptionSize;
    }
    GeometryBatch strideless;
    // Create accepts the description; it is Draw that refuses the zero stride.
    ASSERT_TRUE(strideless.Create(desc));
    strideless.GetStreamBuffer(0)->Allocate(64, 0, nullptr);
    strideless.GetStreamBuffer(1)->Allocate(64, 0, nullptr);
    EXPECT_FALSE(strideless.Draw());

    // The device refuses the declaration, or the draw.
    GeometryBatch undeclared;
    GeometryDesc textured;
    // The textured grid's format needs its own declaration, which the failure set next refuses.
    textured.SetFromMesh(*Grid(1), nullptr, false);
    ASSERT_TRUE(undeclared.Create(textured));
    undeclared.GetStreamBuffer(0)->Allocate(32, 0, nullptr);
    device.createDeclarationResult = E_FAIL;
    EXPECT_FALSE(undeclared.Draw());
    // Restored so that the batches after this one can get their declarations.
    device.createDeclarationResult = S_OK;
    GeometryBatch refused;
    ASSERT_NO_FATAL_FAILURE(Create(refused, 4, 6));
    refused.GetStreamBuffer(0)->Allocate(64, 0, nullptr);
    // The device rejects the draw. The call is still recorded but adds no triangles.
    device.drawResult = D3DERR_INVALIDCALL;
    EXPECT_FALSE(refused.Draw());
    EXPECT_EQ(Triangles(), 0);
    // The one recorded draw is the refused one: none of the earlier batches reached the device.
    EXPECT_EQ(device.draws.size(), 1u);
}

TEST_F(GeometryBatchTest, CreateKeepsNothingWhenABufferIsRefused)
{
    const auto mesh = ColouredSquare(0, 0, 1, 0);
    GeometryDesc desc;
    desc.SetFromMesh(*mesh, nullptr, false);
    GeometryBatch batch;
    // The first buffer creation succeeds and the second fails with out of memory.
    device.bufferResults = {S_OK, E_OUTOFMEMORY};
    EXPECT_FALSE(batch.Create(desc));
    // After the failure the batch holds neither the vertex buffer nor the index buffer.
    EXPECT_EQ(batch.GetStreamBuffer(0), nullptr);
    EXPECT_EQ(batch.GetIndexBuffer(), nullptr);
    // The vertex buffer made before the failure has no references left.
    EXPECT_EQ(device.vertexBuffers.back()->references, 0);
    // A second Create with the same description succeeds. The square's index buffer holds 12
    // bytes.
    ASSERT_TRUE(batch.Create(desc));
    EXPECT_EQ(batch.GetIndexBuffer()->GetCapacity(), 12);
}
