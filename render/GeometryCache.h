#pragma once
// The one owner of the device buffers of scene meshes. Batches made for the
// same mesh with equal descriptions are shared; a batch gets its buffers only
// when it is about to be drawn, filled from the mesh's system-memory geometry
// (and filled again after a device reset), and the buffers of the batches
// that got theirs earliest are released when the total would pass the budget.
//
// The cache lists its batches without counting them: a batch lives as long
// as its users hold it, and tells the cache when it dies. The meshes a batch
// was made for must outlive it.

#include <cstdint>

#include "foundation/List.h"
#include "foundation/Object.h"
#include "foundation/OrderedMap.h"
#include "foundation/SharedPtr.h"
#include "render/BufferBlock.h"
#include "render/GeometryBatch.h"
#include "render/GeometryDesc.h"
#include "render/MeshData.h"

class GeometryCache : public BufferBlockOwner
{
public:
    // Bytes of geometry buffers the cache keeps at most (a single larger batch still gets its buffers).
    static constexpr std::int32_t kBudget = 16384000;

    GeometryCache();
    GeometryCache(const GeometryCache&) = delete;
    GeometryCache& operator=(const GeometryCache&) = delete;
    // Forgets every batch (they live on for their users, without buffers).
    ~GeometryCache();

    // The one instance the meshes share.
    static GeometryCache& Instance();

    // A counted reference to the first batch made for the source whose format and buffer
    // descriptions equal the description's, or to a new batch without buffers.
    SharedPtr<GeometryBatch> FindOrCreateBatch(const MeshData* source, const GeometryDesc& desc);
    // Right before a draw: a batch without buffers gets them, filled from its source, after the
    // earliest-made buffers of other batches were released until it fits the budget. False when
    // a buffer cannot be made (the batch is left without buffers) or the batch is not the cache's.
    bool EnsureBuffers(const SharedPtr<GeometryBatch>& batch);
    // Releases a batch's buffers and gives their bytes back; the batch stays known and gets new
    // buffers at its next EnsureBuffers.
    void Evict(GeometryBatch* batch);
    // The bytes a batch is charged: vertex size x the source's vertices + index size x its indices.
    std::int32_t ByteSize(const GeometryBatch* batch) const;

    // Writes the source's geometry into a block again (after it was made or moved).
    bool OnBlockMoved(BufferBlock* block) override;

    std::int32_t GetUsedBytes() const { return used_; }
    // Batches known, and those of them holding buffers.
    std::int32_t GetBatchCount() const { return records_.count; }
    std::int32_t GetResidentCount() const { return resident_.count; }
    bool IsResident(const GeometryBatch* batch) const;
    // Blocks the cache would refill: one per buffer of every resident batch.
    std::int32_t GetBlockCount() const { return blockSources_.count; }

private:
    struct BatchRecord
    {
        UncountedPtr<GeometryBatch> handle;
        GeometryBatch* batch = nullptr;
        const MeshData* source = nullptr;
        GeometryDesc desc;
        List<BufferBlock*> blocks;
        // Bytes added to the used total when the buffers were made; given back when they go.
        std::int32_t chargedBytes = 0;
        bool resident = false;
    };

    // Learns when a batch dies.
    class BatchObserver : public Object
    {
    public:
        explicit BatchObserver(GeometryCache& cache) : cache_(cache) {}
        void OnDestroyed(Object* object) override { cache_.Forget(object); }

    private:
        GeometryCache& cache_;
    };

    BatchRecord* RecordOf(const GeometryBatch* batch) const;
    static bool Matches(const BatchRecord& record, const GeometryDesc& desc);
    void MakeRoom(std::int32_t size);
    // Makes, fills and hands the batch one buffer; false (nothing kept) on failure.
    bool AddBuffer(BatchRecord& record, BufferDesc desc, std::int32_t dataSize, int stream);
    // Releases the batch's buffers and forgets their blocks; a resident batch gives its bytes back
    // and becomes non-resident.
    void ReleaseBuffersOf(BatchRecord& record);
    void Forget(const Object* object);

    std::int32_t used_ = 0;
    BatchObserver observer_{*this};
    OrderedMap<const Object*, BatchRecord*> records_;
    // Batches holding buffers, in the order they got them (the earliest first from first).
    OrderedMap<GeometryBatch*> resident_;
    OrderedMap<GeometryBatch*> nonResident_;
    OrderedMap<const MeshData*, List<GeometryBatch*>> bySource_;
    OrderedMap<BufferBlock*, const MeshData*> blockSources_;
};
