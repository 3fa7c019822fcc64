#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FakeRenderDevice.h"
#include "foundation/TypeRegistry.h"
#include "render/GrowableBuffer.h"

namespace
{

// Records the blocks it is told to rewrite.
class RecordingOwner : public BufferBlockOwner
{
public:
    bool OnBlockMoved(BufferBlock* block) override
    {
        moved.push_back(block);
        return result;
    }
    std::vector<BufferBlock*> moved;
    bool result = true;
};

class GpuBufferTest : public FakeRenderDevice
{
protected:
    // A vertex buffer of capacity bytes on the fake device (12-byte positions).
    void CreatePlain(GpuBuffer& buffer, std::int32_t capacity, DWORD usage = 0)
    {
        VertexFormat format;
        format.SetFromFvf(D3DFVF_XYZ);
        ASSERT_TRUE(buffer.CreateVertex(capacity, usage, format, 12, D3DPOOL_DEFAULT));
    }

    FakeVertexBuffer& Made() { return *device.vertexBuffers.back(); }

    // A description of a vertex buffer of positions with its size given.
    static BufferDesc PositionsOfSize(std::int32_t size)
    {
        BufferDesc desc;
        desc.vertexFormat.SetFromFvf(D3DFVF_XYZ);
        desc.stride = 12;
        desc.size = size;
        desc.options = BufferDesc::OptionSize;
        return desc;
    }
};

// The blocks as "u<offset>:<size>" (allocated) or "f<offset>:<size>" (free), in list order.
std::string Layout(const GpuBuffer& buffer)
{
    std::string layout;
    for (const BufferBlock* block = buffer.FirstBlock(); block != nullptr; block = block->GetNext())
    {
        if (!layout.empty())
            layout += ' ';
        layout += (block->IsFree() ? "f" : "u") + std::to_string(block->GetOffset()) + ":" +
                  std::to_string(block->GetSize());
    }
    return layout;
}

// The blocks tile the capacity, no two free blocks touch, the free bytes add up and the used extent
// runs from the first allocated byte to the last.
void ExpectConsistent(const GpuBuffer& buffer)
{
    std::int32_t offset = 0, freeBytes = 0, first = -1, end = 0;
    const BufferBlock* previous = nullptr;
    for (const BufferBlock* block = buffer.FirstBlock(); block != nullptr; block = block->GetNext())
    {
        EXPECT_EQ(block->GetPrevious(), previous);
        EXPECT_EQ(block->GetOffset(), offset) << Layout(buffer);
        if (block->IsFree())
        {
            freeBytes += block->GetSize();
            EXPECT_FALSE(previous != nullptr && previous->IsFree()) << "free neighbours: " << Layout(buffer);
            EXPECT_EQ(block->GetOwner(), nullptr);
        }
        else
        {
            EXPECT_EQ(block->GetOwner(), &buffer);
            if (first < 0)
                first = block->GetOffset();
            end = block->GetEnd();
        }
        offset = block->GetEnd();
        previous = block;
    }
    EXPECT_EQ(offset, buffer.GetCapacity());
    EXPECT_EQ(freeBytes, buffer.GetFreeBytes());
    if (first < 0 || end == first)
    {
        EXPECT_EQ(buffer.GetExtentLength(), 0) << Layout(buffer);
    }
    else
    {
        EXPECT_EQ(buffer.GetExtentStart(), first) << Layout(buffer);
        EXPECT_EQ(buffer.GetExtentLength(), end - first) << Layout(buffer);
    }
}

}  // namespace

TEST_F(GpuBufferTest, AllocateAndFreeSequences)
{
    // Steps: a positive number allocates that many bytes, a negative one frees the block that the
    // step of that (1-based) number allocated.
    struct Case
    {
        const char* name;
        std::vector<int> steps;
        std::vector<int> offsets;  // of each step's block, -1 for a free step or a failed allocation
        const char* layout;
        std::int32_t extentStart, extentLength;
    };
    const Case cases[] = {
        {"two allocations in a row", {100, 200}, {0, 100}, "u0:100 u100:200 f300:700", 0, 300},
        {"freeing the first moves the extent's start", {100, 200, -1}, {0, 100, -1}, "f0:100 u100:200 f300:700", 100, 200},
        {"freeing the last moves its end back", {100, 200, 50, -3}, {0, 100, 300, -1}, "u0:100 u100:200 f300:700", 0, 300},
        {"freeing everything empties the extent", {100, 200, -2, -1}, {0, 100, -1, -1}, "f0:1000", 0, 0},
        {"best fit takes the smaller hole", {64, 16, 48, 16, -1, -3, 48}, {0, 64, 80, 128, -1, -1, 80},
         "f0:64 u64:16 u80:48 u128:16 f144:856", 64, 80},
        {"equal holes: the first one", {64, 16, 64, 16, -1, -3, 64}, {0, 64, 80, 144, -1, -1, 0},
         "u0:64 u64:16 f80:64 u144:16 f160:840", 0, 160},
        {"neighbours freed join into one", {100, 100, 100, 100, -2, -3}, {0, 100, 200, 300, -1, -1},
         "u0:100 f100:200 u300:100 f400:600", 0, 400},
        {"a request too large fails", {600, 500}, {0, -1}, "u0:600 f600:400", 0, 600},
        {"an exact fit leaves no free block", {1000}, {0}, "u0:1000", 0, 1000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GpuBuffer buffer;
        ASSERT_NO_FATAL_FAILURE(CreatePlain(buffer, 1000));
        std::vector<BufferBlock*> made;
        std::vector<int> offsets;
        for (int step : c.steps)
        {
            if (step > 0)
            {
                BufferBlock* block = buffer.Allocate(step, 0, nullptr);
                made.push_back(block);
                offsets.push_back(block != nullptr ? block->GetOffset() : -1);
            }
            else
            {
                buffer.FreeBlock(made[static_cast<std::size_t>(-step - 1)]);
                made.push_back(nullptr);
                offsets.push_back(-1);
            }
            ExpectConsistent(buffer);
        }
        EXPECT_EQ(offsets, c.offsets);
        EXPECT_EQ(Layout(buffer), c.layout);
        EXPECT_EQ(buffer.GetExtentStart(), c.extentStart);
        EXPECT_EQ(buffer.GetExtentLength(), c.extentLength);
    }
}

TEST_F(GpuBufferTest, HolesAreZeroedOnlyInsideTheExtent)
{
    GpuBuffer buffer;
    ASSERT_NO_FATAL_FAILURE(CreatePlain(buffer, 400));
    BufferBlock* blocks[3] = {buffer.Allocate(100, 0, nullptr), buffer.Allocate(100, 0, nullptr),
                              buffer.Allocate(100, 0, nullptr)};
    std::vector<std::uint8_t>& bytes = Made().bytes;
    std::memset(bytes.data(), 0x11, 300);

    buffer.FreeBlock(blocks[1]);  // inside: zeroed, the extent stays
    EXPECT_EQ(buffer.GetExtentLength(), 300);
    EXPECT_EQ(bytes[100], 0);
    EXPECT_EQ(bytes[199], 0);
    EXPECT_EQ(bytes[99], 0x11);
    EXPECT_EQ(bytes[200], 0x11);
    EXPECT_EQ(Made().locks.back(), (FakeLock{100, 100, 0}));

    buffer.FreeBlock(blocks[2]);  // at the end: the extent shrinks, nothing is written
    EXPECT_EQ(buffer.GetExtentLength(), 100);
    EXPECT_EQ(bytes[250], 0x11);
    ExpectConsistent(buffer);

    // A dynamic buffer fills without overwriting what the device may still read.
    GpuBuffer dynamic;
    ASSERT_NO_FATAL_FAILURE(CreatePlain(dynamic, 300, D3DUSAGE_DYNAMIC));
    BufferBlock* a = dynamic.Allocate(100, 0, nullptr);
    BufferBlock* b = dynamic.Allocate(100, 0, nullptr);
    dynamic.Allocate(100, 0, nullptr);
    ASSERT_TRUE(a->ZeroFill());
    EXPECT_EQ(Made().locks.back(), (FakeLock{0, 100, D3DLOCK_NOOVERWRITE}));
    dynamic.FreeBlock(b);
    EXPECT_EQ(Made().locks.back(), (FakeLock{100, 100, D3DLOCK_NOOVERWRITE}));
}

TEST_F(GpuBufferTest, GrowingTellsEveryOwnerAndKeepsTheBlocksInOrder)
{
    RecordingOwner owner;
    GrowableBuffer buffer;
    BufferDesc desc = PositionsOfSize(4096);
    ASSERT_TRUE(buffer.Create(desc));
    EXPECT_EQ(desc.growthStep, 4096);
    EXPECT_EQ(desc.pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(buffer.GetCapacity(), 4096);

    BufferBlock* first = buffer.Allocate(1000, 7, &owner);
    BufferBlock* second = buffer.Allocate(1000, 8, &owner);
    buffer.FreeBlock(first);
    ASSERT_TRUE(owner.moved.empty());

    // 5000 do not fit: the buffer grows by the request, the hole is packed away.
    BufferBlock* large = buffer.Allocate(5000, 9, &owner);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(buffer.GetCapacity(), 4096 + 5000);
    EXPECT_EQ(owner.moved, (std::vector<BufferBlock*>{second}));
    EXPECT_EQ(second->GetOffset(), 0);
    EXPECT_EQ(large->GetOffset(), 1000);
    EXPECT_EQ(large->GetUserValue(), 9);
    EXPECT_EQ(device.vertexBuffers.size(), 2u);
    EXPECT_EQ(device.vertexBuffers[0]->references, 0);
    EXPECT_EQ(device.vertexBuffers[1]->desc.Size, 9096u);
    ExpectConsistent(buffer);

    // Full: 100 more bytes grow it by the growth step.
    buffer.Allocate(buffer.GetFreeBytes(), 0, nullptr);
    owner.moved.clear();
    ASSERT_NE(buffer.Allocate(100, 0, nullptr), nullptr);
    EXPECT_EQ(buffer.GetCapacity(), 9096 + 4096);
    EXPECT_EQ(owner.moved, (std::vector<BufferBlock*>{second, large}));
    ExpectConsistent(buffer);
}

TEST_F(GpuBufferTest, GrowthThatTheDeviceRefusesFallsBackToTheOldSize)
{
    RecordingOwner owner;
    GrowableBuffer buffer;
    BufferDesc desc = PositionsOfSize(1000);
    ASSERT_TRUE(buffer.Create(desc));
    BufferBlock* kept = buffer.Allocate(300, 0, &owner);
    BufferBlock* hole = buffer.Allocate(400, 0, nullptr);
    buffer.Allocate(200, 0, nullptr);
    buffer.FreeBlock(hole);

    // The grown buffer is refused, the old size is made again: packing makes room for 450.
    device.bufferResults = std::vector<HRESULT>(static_cast<std::size_t>(device.bufferCreations), S_OK);
    device.bufferResults.push_back(E_OUTOFMEMORY);
    BufferBlock* fitted = buffer.Allocate(450, 0, nullptr);
    ASSERT_NE(fitted, nullptr);
    EXPECT_EQ(buffer.GetCapacity(), 1000);
    EXPECT_EQ(fitted->GetOffset(), 500);
    EXPECT_EQ(owner.moved, (std::vector<BufferBlock*>{kept}));
    ExpectConsistent(buffer);

    // Neither size can be made: no block.
    device.bufferResults.assign(static_cast<std::size_t>(device.bufferCreations) + 2, E_OUTOFMEMORY);
    EXPECT_EQ(buffer.Allocate(2000, 0, nullptr), nullptr);
    EXPECT_EQ(buffer.GetCapacity(), 1000);
    EXPECT_FALSE(buffer.HasDeviceBuffer());
}

TEST_F(GpuBufferTest, AResetRemakesTheBufferAndEveryOwnerRewrites)
{
    RecordingOwner owner;
    GpuBuffer buffer;
    ASSERT_NO_FATAL_FAILURE(CreatePlain(buffer, 600));
    BufferBlock* a = buffer.Allocate(100, 1, &owner);
    BufferBlock* hole = buffer.Allocate(100, 2, &owner);
    BufferBlock* c = buffer.Allocate(100, 3, &owner);
    buffer.FreeBlock(hole);
    IDirect3DVertexBuffer9* before = buffer.GetVertexBuffer();

    // The default-pool buffer must be released for the reset to succeed.
    ASSERT_NO_FATAL_FAILURE(ResetDevice());
    EXPECT_EQ(static_cast<FakeVertexBuffer*>(before)->references, 0);
    EXPECT_NE(buffer.GetVertexBuffer(), before);
    EXPECT_EQ(owner.moved, (std::vector<BufferBlock*>{a, c}));
    EXPECT_EQ(c->GetOffset(), 100);
    EXPECT_EQ(Layout(buffer), "u0:100 u100:100 f200:400");
    ExpectConsistent(buffer);

    // An owner that fails to rewrite makes the restore fail: the application invalidates again.
    owner.result = false;
    device.cooperativeLevel = D3DERR_DEVICENOTRESET;
    EXPECT_FALSE(application.CheckDevice());
    EXPECT_FALSE(buffer.HasDeviceBuffer());
}

TEST_F(GpuBufferTest, BuffersNeverCreatedOrEmptyRestoreWithoutFailing)
{
    // Made before the device exists: registered but not created. The first restore must not fail.
    application.ReleaseDevice();
    GrowableBuffer early;
    BufferDesc desc;
    desc.kind = BufferDesc::KindIndex;
    EXPECT_FALSE(early.Create(desc));
    GpuBuffer never;
    EXPECT_TRUE(never.Restore());
    ASSERT_TRUE(application.SetMode(true));
    // Refused before it was described: it joined the device objects but holds nothing to make.
    GrowableBuffer refused;
    BufferDesc negative = desc;
    negative.size = -1;
    negative.options = BufferDesc::OptionSize;
    EXPECT_FALSE(refused.Create(negative));
    EXPECT_EQ(refused.GetKind(), BufferDesc::KindNone);
    ASSERT_NO_FATAL_FAILURE(ResetDevice());

    // A buffer of capacity 0 has no Direct3D buffer and restores as true.
    GrowableBuffer empty;
    ASSERT_TRUE(empty.Create(desc));
    EXPECT_FALSE(empty.HasDeviceBuffer());
    EXPECT_EQ(empty.GetIndexBuffer(), nullptr);
    EXPECT_TRUE(empty.Restore());
    // Without a device, creation fails.
    application.ReleaseDevice();
    GpuBuffer late;
    EXPECT_FALSE(late.CreateIndex(100, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT));
}

TEST_F(GpuBufferTest, BoundsOfReadableVertexBlocks)
{
    GpuBuffer buffer;
    ASSERT_NO_FATAL_FAILURE(CreatePlain(buffer, 48));
    BufferBlock* first = buffer.Allocate(24, 0, nullptr);
    BufferBlock* second = buffer.Allocate(24, 0, nullptr);
    const float positions[12] = {0, 0, 0, 2, 4, 6, -1, 1, 1, 3, 3, 3};
    std::memcpy(Made().bytes.data(), positions, sizeof(positions));
    ASSERT_TRUE(first->ComputeBounds());
    EXPECT_TRUE(first->IsValid());
    EXPECT_EQ(first->GetBox().centre, Vector3(1, 2, 3));
    EXPECT_EQ(first->GetBox().size, Vector3(2, 4, 6));
    EXPECT_EQ(Made().locks.back().flags, static_cast<DWORD>(D3DLOCK_READONLY));
    ASSERT_TRUE(second->ComputeBounds());
    EXPECT_EQ(second->GetBox().size, Vector3(4, 2, 2));
    ASSERT_TRUE(buffer.ComputeBounds());
    EXPECT_EQ(buffer.GetBox().size, Vector3(4, 4, 6));

    GpuBuffer writeOnly;
    ASSERT_NO_FATAL_FAILURE(CreatePlain(writeOnly, 48, D3DUSAGE_WRITEONLY));
    EXPECT_FALSE(writeOnly.Allocate(24, 0, nullptr)->ComputeBounds());
    GpuBuffer indices;
    ASSERT_TRUE(indices.CreateIndex(12, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT));
    EXPECT_FALSE(indices.Allocate(12, 0, nullptr)->ComputeBounds());
}

TEST_F(GpuBufferTest, CastsAndBlockOperationsWithoutAnOwner)
{
    GrowableBuffer buffer;
    void* out = nullptr;
    EXPECT_TRUE(buffer.Cast(TypeRegistry::TypeId<GrowableBuffer>(), out));
    EXPECT_TRUE(buffer.Cast(TypeRegistry::TypeId<GpuBuffer>(), out));
    EXPECT_EQ(out, static_cast<GpuBuffer*>(&buffer));
    GpuBuffer plain;
    EXPECT_FALSE(plain.Cast(TypeRegistry::TypeId<GrowableBuffer>(), out));

    ASSERT_NO_FATAL_FAILURE(CreatePlain(plain, 100));
    BufferBlock* block = plain.Allocate(10, 0, nullptr);
    block->Release();
    EXPECT_EQ(plain.GetFreeBytes(), 100);
    // The record survives as the merged free block; with no owner its operations do nothing.
    void* data = nullptr;
    EXPECT_FALSE(plain.FirstBlock()->Lock(0, data));
    EXPECT_TRUE(plain.FirstBlock()->ZeroFill());
    plain.FirstBlock()->Release();
    ExpectConsistent(plain);
}
