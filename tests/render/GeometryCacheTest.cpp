/*
 * Checks the geometry cache against the fake render device. Batches are looked up by mesh and
 * description, device buffers appear only at EnsureBuffers, and the cache counts the bytes and
 * blocks it has charged for them. Each test builds meshes with the fixture helpers, asks the cache
 * for batches, then inspects the fake buffers' bytes, lock flags and creation counts. The device's
 * bufferResults list gives the result for each buffer creation in order, so a test can refuse
 * chosen creations. ResetDevice recreates the device buffers, and the cache must then write every
 * block again from its source mesh.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FakeRenderDevice.h"
#include "TestMeshes.h"
#include "render/GeometryCache.h"

namespace
{

class GeometryCacheTest : public FakeRenderDevice
{
protected:
    // The tests show that the dynamic variant gets a system-memory pool and is refilled with
    // DISCARD locks.
    static GeometryDesc DescFor(const MeshData& mesh, bool dynamic = false)
    {
        GeometryDesc desc;
        desc.SetFromMesh(mesh, nullptr, dynamic);
        return desc;
    }

    // A mesh of count 16-byte vertices and no indices: 16 x count bytes in the cache.
    static std::unique_ptr<MeshData> MeshOfBytes(std::int32_t bytes)
    {
        auto mesh = std::make_unique<MeshData>();
        // Resize takes a vertex count, so bytes must be a multiple of 16; every size passed here
        // (5,000,000, 8,000,000 and 17,000,000) divides evenly.
        EXPECT_TRUE(mesh->Vertices().Resize(bytes / 16, ColouredFormat()));
        // Because those sizes divide evenly, stream 0 holds exactly bytes bytes, so the memset
        // stays inside it.
        std::memset(mesh->Vertices().GetStream(0), 0x42, static_cast<std::size_t>(bytes));
        return mesh;
    }

    // The Direct3D buffer behind a batch's stream 0 or its indices.
    static FakeVertexBuffer& VerticesOf(const SharedPtr<GeometryBatch>& batch)
    {
        // The cast holds only because the fixture's device creates FakeVertexBuffer objects for
        // every vertex buffer.
        return *static_cast<FakeVertexBuffer*>(batch->GetStreamBuffer(0)->GetVertexBuffer());
    }
    static FakeIndexBuffer& IndicesOf(const SharedPtr<GeometryBatch>& batch)
    {
        return *static_cast<FakeIndexBuffer*>(batch->GetIndexBuffer()->GetIndexBuffer());
    }

    // The device buffers hold exactly the mesh's vertices and indices.
    static void ExpectFilledFrom(const SharedPtr<GeometryBatch>& batch, const MeshData& mesh)
    {
        // 16 is the coloured vertex size and 2 the index size. The device buffer may be longer
        // than the mesh, so only the mesh's prefix is compared.
        const std::size_t vertexBytes = static_cast<std::size_t>(mesh.Vertices().GetCount()) * 16;
        const std::vector<std::uint8_t>& vertices = VerticesOf(batch).bytes;
        ASSERT_GE(vertices.size(), vertexBytes);
        EXPECT_EQ(std::memcmp(vertices.data(), mesh.Vertices().GetStream(0), vertexBytes), 0);
        // An indexless mesh skips the index check, since its index buffer can have capacity 0.
        if (mesh.Indices().GetCount() == 0)
            return;
        const std::vector<std::uint8_t>& indices = IndicesOf(batch).bytes;
        const std::size_t indexBytes = static_cast<std::size_t>(mesh.Indices().GetCount()) * 2;
        ASSERT_GE(indices.size(), indexBytes);
        EXPECT_EQ(std::memcmp(indices.data(), mesh.Indices().GetData(), indexBytes), 0);
    }

    // Members are destroyed before the fixture base, so the cache lets go of its buffers while the
    // fake device still exists.
    GeometryCache cache;
};

}  // namespace

TEST_F(GeometryCacheTest, EqualDescriptionsShareOneBatch)
{
    const auto mesh = ColouredSquare(0, 0, 1, 0xFF0000FF);
    const auto other = ColouredSquare(0, 0, 1, 0xFF00FF00);
    SharedPtr<GeometryBatch> first = cache.FindOrCreateBatch(mesh.get(), DescFor(*mesh));
    SharedPtr<GeometryBatch> second = cache.FindOrCreateBatch(mesh.get(), DescFor(*mesh));
    EXPECT_EQ(first.Get(), second.Get());
    // A count of 2 for two handles shows that the cache keeps no counted reference of its own.
    EXPECT_EQ(first.UseCount(), 2);
    EXPECT_EQ(first->GetStreamBuffer(0), nullptr);  // no buffers before the first draw
    // Only the colour differs, yet that alone gives a separate batch.
    EXPECT_NE(cache.FindOrCreateBatch(other.get(), DescFor(*other)).Get(), first.Get());

    // Dynamic against static, in both orders: never shared.
    for (bool dynamicFirst : {false, true})
    {
        // A fresh cache for each order, so neither iteration can find a batch made by the other.
        GeometryCache own;
        const SharedPtr<GeometryBatch> a = own.FindOrCreateBatch(mesh.get(), DescFor(*mesh, dynamicFirst));
        const SharedPtr<GeometryBatch> b = own.FindOrCreateBatch(mesh.get(), DescFor(*mesh, !dynamicFirst));
        EXPECT_NE(a.Get(), b.Get()) << "dynamic first: " << dynamicFirst;
    }

    // A stream description differing only in usage gets its own batch.
    GeometryDesc writeOnly = DescFor(*mesh);
    writeOnly.streams[0].usage = D3DUSAGE_WRITEONLY;
    // OptionUsage marks the usage field as set. Without it, the changed usage might not take part
    // in the comparison.
    writeOnly.streams[0].options |= BufferDesc::OptionUsage;
    EXPECT_NE(cache.FindOrCreateBatch(mesh.get(), writeOnly).Get(), first.Get());
}

TEST_F(GeometryCacheTest, BuffersAreMadeAtTheFirstEnsureAndFilledFromTheSource)
{
    const auto mesh = ColouredSquare(0.25f, -0.5f, 0.5f, 0xFF336699);
    const SharedPtr<GeometryBatch> batch = cache.FindOrCreateBatch(mesh.get(), DescFor(*mesh));
    ASSERT_TRUE(cache.EnsureBuffers(batch));
    EXPECT_TRUE(cache.IsResident(batch.Get()));
    // 4 vertices × 16 bytes + 6 indices × 2 bytes = 76.
    EXPECT_EQ(cache.GetUsedBytes(), 4 * 16 + 6 * 2);
    EXPECT_EQ(cache.ByteSize(batch.Get()), 76);
    // One vertex block and one index block.
    EXPECT_EQ(cache.GetBlockCount(), 2);
    ExpectFilledFrom(batch, *mesh);
    const GrowableBuffer* vertices = batch->GetStreamBuffer(0);
    // The vertex buffer is sized to the mesh's 64 bytes with no spare room.
    EXPECT_EQ(vertices->GetCapacity(), 64);
    EXPECT_EQ(vertices->GetExtentLength(), 64);
    // The block carries user value 1 and names the cache as its owner object, which is what lets
    // the cache be told to rewrite it.
    EXPECT_EQ(vertices->FirstBlock()->GetUserValue(), 1);
    EXPECT_EQ(vertices->FirstBlock()->GetOwnerObject(), &cache);

    // Later calls find the buffers and do nothing.
    const int created = device.bufferCreations;
    ASSERT_TRUE(cache.EnsureBuffers(batch));
    // An unchanged creation count shows that the second call reused the existing buffers.
    EXPECT_EQ(device.bufferCreations, created);

    // A dynamic batch refills with DISCARD.
    const SharedPtr<GeometryBatch> dynamic = cache.FindOrCreateBatch(mesh.get(), DescFor(*mesh, true));
    ASSERT_TRUE(cache.EnsureBuffers(dynamic));
    // A dynamic batch's whole block is replaced, so it is locked with DISCARD instead of a plain
    // lock.
    EXPECT_EQ(VerticesOf(dynamic).locks.back().flags, static_cast<DWORD>(D3DLOCK_DISCARD));
    EXPECT_EQ(VerticesOf(dynamic).desc.Pool, D3DPOOL_SYSTEMMEM);
}

TEST_F(GeometryCacheTest, TheEarliestMadeBuffersGoFirstWhenTheBudgetIsFull)
{
    // All three sizes are multiples of 16: 312,500, 312,500 and 500,000 vertices.
    const auto meshA = MeshOfBytes(5000000), meshB = MeshOfBytes(5000000), meshC = MeshOfBytes(8000000);
    const SharedPtr<GeometryBatch> a = cache.FindOrCreateBatch(meshA.get(), DescFor(*meshA));
    const SharedPtr<GeometryBatch> b = cache.FindOrCreateBatch(meshB.get(), DescFor(*meshB));
    const SharedPtr<GeometryBatch> c = cache.FindOrCreateBatch(meshC.get(), DescFor(*meshC));
    ASSERT_TRUE(cache.EnsureBuffers(a));
    ASSERT_TRUE(cache.EnsureBuffers(b));
    // Drawing A again does not make it newer than B.
    ASSERT_TRUE(cache.EnsureBuffers(a));
    EXPECT_EQ(cache.GetUsedBytes(), 10000000);

    // A, B and C together need 18,000,000 bytes. Evicting A, the earliest made, leaves 13,000,000,
    // so the budget lies at or above that.
    ASSERT_TRUE(cache.EnsureBuffers(c));
    EXPECT_FALSE(cache.IsResident(a.Get()));
    // Eviction drops the batch's buffers, so its next EnsureBuffers must make them again.
    EXPECT_EQ(a->GetStreamBuffer(0), nullptr);
    EXPECT_TRUE(cache.IsResident(b.Get()));
    EXPECT_TRUE(cache.IsResident(c.Get()));
    EXPECT_EQ(cache.GetUsedBytes(), 13000000);
    // The batch itself survives eviction: the test's handle is still its only counted reference,
    // and the cache still lists it.
    EXPECT_EQ(a.UseCount(), 1);  // still alive for its user, still known
    EXPECT_EQ(cache.GetBatchCount(), 3);

    // A batch larger than the whole budget evicts nothing and is made anyway.
    const auto huge = MeshOfBytes(17000000);
    const SharedPtr<GeometryBatch> giant = cache.FindOrCreateBatch(huge.get(), DescFor(*huge));
    // 17,000,000 is over the budget, so evicting B and C could not make it fit. They stay, and
    // 13,000,000 + 17,000,000 = 30,000,000.
    ASSERT_TRUE(cache.EnsureBuffers(giant));
    EXPECT_TRUE(cache.IsResident(b.Get()));
    EXPECT_TRUE(cache.IsResident(c.Get()));
    EXPECT_EQ(cache.GetUsedBytes(), 30000000);
}

TEST_F(GeometryCacheTest, ManyEvictionsKeepTheRecordsBoundedAndResetsRefillEveryBlock)
{
    const auto square = ColouredSquare(0, 0, 1, 0xFFFF0000);
    const auto other = ColouredSquare(1, 1, 2, 0xFF00FF00);
    const SharedPtr<GeometryBatch> a = cache.FindOrCreateBatch(square.get(), DescFor(*square));
    const SharedPtr<GeometryBatch> b = cache.FindOrCreateBatch(other.get(), DescFor(*other));
    for (int cycle = 0; cycle < 200; ++cycle)
    {
        ASSERT_TRUE(cache.EnsureBuffers(a));
        ASSERT_TRUE(cache.EnsureBuffers(b));
        // Alternating evictions force one batch to be remade every cycle.
        cache.Evict(cycle % 2 == 0 ? a.Get() : b.Get());
        // Two batches with a vertex and an index block each make at most 4 blocks. The count must
        // not creep up with the number of cycles.
        ASSERT_LE(cache.GetBlockCount(), 4);
    }
    ASSERT_TRUE(cache.EnsureBuffers(a));
    ASSERT_TRUE(cache.EnsureBuffers(b));
    EXPECT_EQ(cache.GetBlockCount(), 4);
    // Two resident batches of 76 bytes each.
    EXPECT_EQ(cache.GetUsedBytes(), 2 * 76);
    cache.Evict(a.Get());
    cache.Evict(a.Get());  // twice gives back nothing more
    // The second Evict of an already evicted batch changes nothing.
    EXPECT_EQ(cache.GetUsedBytes(), 76);
    ASSERT_TRUE(cache.EnsureBuffers(a));

    // New device buffers start with other bytes: every block must be written again.
    ASSERT_NO_FATAL_FAILURE(ResetDevice());
    // After the reset, the bytes must match the source, so both batches were refilled.
    ExpectFilledFrom(a, *square);
    ExpectFilledFrom(b, *other);
}

TEST_F(GeometryCacheTest, AHalfMadeBatchKeepsNothing)
{
    const auto mesh = ColouredSquare(0, 0, 1, 0xFFFFFFFF);
    const SharedPtr<GeometryBatch> batch = cache.FindOrCreateBatch(mesh.get(), DescFor(*mesh));
    // The vertex buffer is made, the index buffer refused.
    device.bufferResults = {S_OK, E_OUTOFMEMORY};
    EXPECT_FALSE(cache.EnsureBuffers(batch));
    EXPECT_EQ(batch->GetStreamBuffer(0), nullptr);
    EXPECT_EQ(batch->GetIndexBuffer(), nullptr);
    EXPECT_FALSE(cache.IsResident(batch.Get()));
    EXPECT_EQ(cache.GetUsedBytes(), 0);
    EXPECT_EQ(cache.GetBlockCount(), 0);
    // The vertex buffer that was made is released down to zero references, not held by the
    // half-made batch.
    EXPECT_EQ(device.vertexBuffers.back()->references, 0);
    // With no buffers, Draw reports failure.
    EXPECT_FALSE(batch->Draw());

    // The next attempt starts afresh.
    ASSERT_TRUE(cache.EnsureBuffers(batch));
    EXPECT_EQ(cache.GetUsedBytes(), 76);
    ExpectFilledFrom(batch, *mesh);
}

TEST_F(GeometryCacheTest, ABlockThatCannotBeHadKeepsNothing)
{
    const auto mesh = ColouredSquare(0, 0, 1, 0xFFFFFFFF);
    const SharedPtr<GeometryBatch> batch = cache.FindOrCreateBatch(mesh.get(), DescFor(*mesh));
    // The source grew after it was described; its index buffer is made at the described size and
    // cannot grow to the source's (nor be made again at its old one).
    ASSERT_TRUE(mesh->Indices().Resize(60, 2));
    // Four creations in order: the vertex buffer, the index buffer at its described 12 bytes, its
    // growth to 120 bytes (refused), and remaking it at 12 bytes (refused).
    device.bufferResults = {S_OK, S_OK, E_OUTOFMEMORY, E_OUTOFMEMORY};
    EXPECT_FALSE(cache.EnsureBuffers(batch));
    EXPECT_EQ(device.bufferCreations, 4);
    EXPECT_EQ(batch->GetStreamBuffer(0), nullptr);
    EXPECT_EQ(batch->GetIndexBuffer(), nullptr);
    EXPECT_FALSE(cache.IsResident(batch.Get()));
    EXPECT_EQ(cache.GetUsedBytes(), 0);
    EXPECT_EQ(cache.GetBlockCount(), 0);

    ASSERT_TRUE(cache.EnsureBuffers(batch));
    // On the retry the index block is sized from the source: 64 + 60 × 2 = 184.
    EXPECT_EQ(cache.GetUsedBytes(), 4 * 16 + 60 * 2);
    ExpectFilledFrom(batch, *mesh);
}

TEST_F(GeometryCacheTest, TheLastUserGivesTheBytesBack)
{
    const auto mesh = ColouredSquare(0, 0, 1, 0xFFFFFFFF);
    SharedPtr<GeometryBatch> first = cache.FindOrCreateBatch(mesh.get(), DescFor(*mesh));
    SharedPtr<GeometryBatch> second = cache.FindOrCreateBatch(mesh.get(), DescFor(*mesh));
    ASSERT_TRUE(cache.EnsureBuffers(first));
    // One handle remains, so the batch and its 76 charged bytes stay.
    first.Release();
    EXPECT_EQ(cache.GetBatchCount(), 1);
    EXPECT_EQ(cache.GetUsedBytes(), 76);
    second.Release();
    // Dropping the last handle removes the batch from the cache and returns its bytes and blocks.
    EXPECT_EQ(cache.GetBatchCount(), 0);
    EXPECT_EQ(cache.GetResidentCount(), 0);
    EXPECT_EQ(cache.GetUsedBytes(), 0);
    EXPECT_EQ(cache.GetBlockCount(), 0);
    // A new batch for the same mesh starts from nothing.
    const SharedPtr<GeometryBatch> again = cache.FindOrCreateBatch(mesh.get(), DescFor(*mesh));
    // A count of 1 shows a new batch, not the old one revived.
    EXPECT_EQ(again.UseCount(), 1);

    // Bytes given back are those charged, even when the source changed since.
    ASSERT_TRUE(cache.EnsureBuffers(again));
    ASSERT_TRUE(mesh->Indices().Resize(600, 2));
    // The source now has 600 indices (64 + 1,200 bytes), yet eviction returns the 76 recorded when
    // the buffers were made.
    cache.Evict(again.Get());
    EXPECT_EQ(cache.GetUsedBytes(), 0);
}

TEST_F(GeometryCacheTest, AResetWithAnIndexlessMeshRestoresEverything)
{
    const auto mesh = MakeMesh(ColouredFormat(), std::vector<ColouredVertex>{{0, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 3}},
                               std::vector<std::uint32_t>{});
    const SharedPtr<GeometryBatch> batch = cache.FindOrCreateBatch(mesh.get(), DescFor(*mesh));
    ASSERT_TRUE(cache.EnsureBuffers(batch));
    // An indexless mesh still gets an index buffer object, at capacity 0.
    ASSERT_NE(batch->GetIndexBuffer(), nullptr);
    EXPECT_EQ(batch->GetIndexBuffer()->GetCapacity(), 0);
    ASSERT_NO_FATAL_FAILURE(ResetDevice());
    ExpectFilledFrom(batch, *mesh);
    ASSERT_TRUE(batch->Draw());
    EXPECT_FALSE(device.draws.back().indexed);
    // Three vertices drawn without indices make one triangle.
    EXPECT_EQ(device.draws.back().primitiveCount, 1u);
}

TEST_F(GeometryCacheTest, ARefillWritesNoMoreThanItsBlock)
{
    const auto mesh = ColouredSquare(0, 0, 1, 0xFFFFFFFF);
    const SharedPtr<GeometryBatch> batch = cache.FindOrCreateBatch(mesh.get(), DescFor(*mesh));
    ASSERT_TRUE(cache.EnsureBuffers(batch));
    // The source grows behind the cache's back; its buffers keep their size.
    ASSERT_TRUE(mesh->Vertices().Resize(40, ColouredFormat()));
    std::memset(mesh->Vertices().GetStream(0), 0x55, 40 * 16);
    ASSERT_TRUE(mesh->Indices().Resize(60, 2));
    std::memset(mesh->Indices().GetData(), 0, 120);
    ASSERT_NO_FATAL_FAILURE(ResetDevice());
    EXPECT_EQ(VerticesOf(batch).bytes.size(), 64u);
    // Byte 63 holds 0x55, so the refill read the grown source but stopped at the block's 64th
    // byte.
    EXPECT_EQ(VerticesOf(batch).bytes[63], 0x55);
    // The index buffer keeps its 12 bytes, 6 indices × 2, despite the 60-index source.
    EXPECT_EQ(IndicesOf(batch).bytes.size(), 12u);
}
