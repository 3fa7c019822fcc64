/*
 * Keeps one record per batch, keyed by the batch, and lists the batches made for each source mesh
 * so that FindOrCreateBatch can hand back an equal one. A batch starts non-resident. EnsureBuffers
 * makes and fills its buffers, charges its bytes to used_ and appends it to resident_, whose first
 * entry MakeRoom evicts while the budget is short. Each buffer's block is mapped to its source, so
 * OnBlockMoved can refill it when a buffer is made or compacted. When a batch dies, its observer
 * calls Forget, which drops every record of it without touching its buffers.
 */
#include "render/GeometryCache.h"

#include <algorithm>
#include <limits>

namespace
{

std::int32_t IndexSizeOf(D3DFORMAT format)
{
    // Any format other than 16-bit counts as 4 bytes.
    return format == D3DFMT_INDEX16 ? 2 : 4;
}

// A byte count limited to what a buffer size can say (a buffer that large is then refused).
std::int32_t Saturated(std::int64_t bytes)
{
    // Example: 3,000,000,000 bytes become 2,147,483,647, and a negative total becomes 0.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(bytes, 0, std::numeric_limits<std::int32_t>::max()));
}

template <typename K>
void Append(OrderedMap<K>& order, const K& key)
{
    // Setting the cursor to the entry before first makes Insert put the key last, so first stays
    // the earliest entry, the one MakeRoom evicts.
    order.cursor = order.first->prev;
    order.Insert(key, NoValue{}, 1);
}

}  // namespace

GeometryCache::GeometryCache() = default;

GeometryCache::~GeometryCache()
{
    auto* entry = records_.first;
    for (int i = 0; i < records_.count; ++i, entry = entry->next)
    {
        BatchRecord* record = entry->value;
        // The batch outlives the cache for its users; its buffers, which would call back into the
        // cache on a reset, go now.
        record->batch->SetObserver(nullptr);
        record->batch->ReleaseBuffers();
        delete record;
    }
    records_.Clear();
}

GeometryCache& GeometryCache::Instance()
{
    static GeometryCache cache;
    return cache;
}

GeometryCache::BatchRecord* GeometryCache::RecordOf(const GeometryBatch* batch) const
{
    return batch != nullptr ? records_.Get(static_cast<const Object*>(batch)) : nullptr;
}

bool GeometryCache::IsResident(const GeometryBatch* batch) const
{
    const BatchRecord* record = RecordOf(batch);
    return record != nullptr && record->resident;
}

bool GeometryCache::Matches(const BatchRecord& record, const GeometryDesc& desc)
{
    // The primitive type is not compared, and stream descriptions past the format's stream count
    // are ignored.
    if (!record.desc.vertexFormat.Equals(desc.vertexFormat))
        return false;
    for (int stream = 0; stream < desc.vertexFormat.GetStreamCount(); ++stream)
    {
        if (!record.desc.streams[stream].Equals(desc.streams[stream]))
            return false;
    }
    return record.desc.indices.Equals(desc.indices);
}

SharedPtr<GeometryBatch> GeometryCache::FindOrCreateBatch(const MeshData* source, const GeometryDesc& desc)
{
    // A source seen for the first time gets an empty list here.
    List<GeometryBatch*>& made = bySource_.InsertIfAbsent(source)->value;
    auto* node = made.First();
    for (int i = 0; i < made.Count(); ++i, node = node->next)
    {
        const BatchRecord* record = RecordOf(node->value);
        if (record != nullptr && Matches(*record, desc))
            return record->handle.Share();
    }

    SharedPtr<GeometryBatch> batch(new GeometryBatch);
    batch->SetVertexFormat(desc.vertexFormat);
    batch->SetPrimitiveType(desc.primitiveType);
    batch->SetObserver(&observer_);
    auto* record = new BatchRecord;
    // The record's handle does not count, so the cache alone never keeps a batch alive; Share
    // hands later callers a counted reference to the same batch.
    record->handle = UncountedPtr<GeometryBatch>(batch);
    record->batch = batch.Get();
    record->source = source;
    record->desc = desc;
    records_.Insert(static_cast<const Object*>(batch.Get()), record);
    // Appending keeps the list in creation order, so the search above returns the earliest equal
    // batch.
    made.SetCursor(made.First()->prev);
    made.Push(batch.Get());
    // A new batch has no buffers until EnsureBuffers.
    nonResident_.Insert(batch.Get());
    return batch;
}

std::int32_t GeometryCache::ByteSize(const GeometryBatch* batch) const
{
    const BatchRecord* record = RecordOf(batch);
    if (record == nullptr || record->source == nullptr)
        return 0;
    // The products are taken in 64 bits so large meshes cannot overflow before saturation.
    // Example: 1,000 vertices of 32 bytes and 3,000 16-bit indices charge 32,000 + 6,000 = 38,000
    // bytes.
    const std::int64_t vertexBytes = static_cast<std::int64_t>(record->desc.vertexFormat.GetVertexSize()) *
                                     record->source->Vertices().GetCount();
    const std::int64_t indexBytes = static_cast<std::int64_t>(IndexSizeOf(record->desc.indices.indexFormat)) *
                                    record->source->Indices().GetCount();
    return Saturated(vertexBytes + indexBytes);
}

void GeometryCache::MakeRoom(std::int32_t size)
{
    // A batch larger than the whole budget evicts nothing: it would not fit anyway.
    if (size > kBudget)
        return;
    // Example: with 4,000 bytes left, a 38,000-byte batch evicts the earliest resident batches
    // until 38,000 bytes are free or none remain. Each Evict removes the first entry, so the loop
    // ends.
    while (kBudget - used_ < size && resident_.count > 0)
        Evict(resident_.first->key);
}

bool GeometryCache::EnsureBuffers(const SharedPtr<GeometryBatch>& batch)
{
    // A batch holding its first stream's buffer counts as ready; nothing else is checked.
    if (batch && batch->GetStreamBuffer(0) != nullptr)
        return true;
    BatchRecord* record = RecordOf(batch.Get());
    if (record == nullptr || record->source == nullptr)
        return false;
    // Buffers released behind the cache's back: give their bytes back first.
    if (record->resident)
        ReleaseBuffersOf(*record);

    const std::int32_t size = ByteSize(batch.Get());
    // Room is made first. This batch is already non-resident here, so only other batches are
    // evicted.
    MakeRoom(size);

    const GeometryDesc& desc = record->desc;
    const std::int32_t vertexCount = record->source->Vertices().GetCount();
    bool made = true;
    // The loop stops at the first buffer that fails, and the index buffer is tried only after
    // every stream succeeded.
    for (int stream = 0; made && stream < desc.vertexFormat.GetStreamCount(); ++stream)
        made = AddBuffer(*record, desc.streams[stream], Saturated(static_cast<std::int64_t>(vertexCount) * desc.streams[stream].stride), stream);
    if (made)
        made = AddBuffer(*record, desc.indices,
                         Saturated(static_cast<std::int64_t>(record->source->Indices().GetCount()) *
                                   IndexSizeOf(desc.indices.indexFormat)), -1);
    if (!made)
    {
        // A half-made batch would draw without its indices: it keeps nothing of this call.
        ReleaseBuffersOf(*record);
        return false;
    }

    // The bytes charged are ByteSize, not the buffers' sizes, and the same number is given back on
    // release.
    used_ += size;
    record->chargedBytes = size;
    record->resident = true;
    nonResident_.Erase(batch.Get());
    Append(resident_, batch.Get());
    return true;
}

bool GeometryCache::AddBuffer(BatchRecord& record, BufferDesc desc, std::int32_t dataSize, int stream)
{
    auto* buffer = new GrowableBuffer;
    if (!buffer->Create(desc))
    {
        delete buffer;
        return false;
    }
    // The batch owns the buffer from here on, so that a failure below releases it with the rest.
    if (stream >= 0)
        record.batch->SetStreamBuffer(stream, buffer);
    else
        record.batch->SetIndexBuffer(buffer);
    // Registering the cache as the block's owner makes the buffer call OnBlockMoved on it whenever
    // the block is moved or the buffer restored.
    BufferBlock* block = buffer->Allocate(dataSize, 1, this);
    if (block == nullptr)
        return false;
    record.blocks.SetCursor(record.blocks.First()->prev);
    record.blocks.Push(block);
    // The mapping lets OnBlockMoved find the mesh to copy from.
    blockSources_.Insert(block, record.source);
    // A block that cannot be filled now is filled at the next reset; the buffer stands.
    OnBlockMoved(block);
    return true;
}

void GeometryCache::ReleaseBuffersOf(BatchRecord& record)
{
    auto* node = record.blocks.First();
    // Blocks leave blockSources_ before the batch deletes its buffers, and the blocks with them,
    // so no key outlives its block.
    for (int i = 0; i < record.blocks.Count(); ++i, node = node->next)
        blockSources_.Erase(node->value);
    record.blocks.Clear();
    record.batch->ReleaseBuffers();
    // A batch holding buffers without being resident loses them but has no bytes to give back.
    if (record.resident)
    {
        used_ -= record.chargedBytes;
        record.chargedBytes = 0;
        record.resident = false;
        resident_.Erase(record.batch);
        nonResident_.Insert(record.batch);
    }
}

void GeometryCache::Evict(GeometryBatch* batch)
{
    BatchRecord* record = RecordOf(batch);
    // Unknown batches, and batches neither resident nor holding buffers, are left alone.
    if (record == nullptr || (!record->resident && batch->GetStreamBuffer(0) == nullptr))
        return;
    ReleaseBuffersOf(*record);
}

bool GeometryCache::OnBlockMoved(BufferBlock* block)
{
    const MeshData* source = nullptr;
    // A block of no known source is not the cache's to fill and counts as rewritten.
    if (!blockSources_.Find(block, source) || source == nullptr)
        return true;
    // Nothing to write, and a lock of 0 bytes would take the whole buffer.
    if (block->GetSize() == 0)
        return true;
    GpuBuffer* buffer = block->GetOwner();
    if (buffer == nullptr)
        return false;
    void* data = nullptr;
    // Dynamic buffers are locked with discard, others with no flags.
    if (!block->Lock((buffer->GetUsage() & D3DUSAGE_DYNAMIC) ? D3DLOCK_DISCARD : 0, data))
        return false;

    // Never more than the block holds, whatever the source's counts say.
    if (buffer->GetKind() == BufferDesc::KindVertex)
    {
        const VertexFormat format = buffer->GetVertexFormat();
        const std::int32_t stride = format.GetStride(0);
        // Example: a 3,200-byte block at stride 32 takes 100 vertices even if the source has 120.
        const std::int32_t count = stride > 0 ? std::min(source->Vertices().GetCount(), block->GetSize() / stride) : 0;
        // Only the first stream's pointer is set; the rest stay null.
        std::uint8_t* streams[VertexFormat::kMaxStreams] = {static_cast<std::uint8_t*>(data)};
        ConvertVertices(streams, format, source->Vertices().GetStreams(), source->Vertices().GetFormat(), count);
    }
    else
    {
        const std::int32_t indexSize = IndexSizeOf(buffer->GetIndexFormat());
        const IndexData& indices = source->Indices();
        // The source and the buffer may use different index sizes; both are passed.
        CopyIndices(data, indexSize, indices.GetData(), indices.GetIndexSize(),
                    std::min(indices.GetCount(), block->GetSize() / indexSize));
    }
    return block->Unlock();
}

void GeometryCache::Forget(const Object* object)
{
    // Only batches the cache made have records; any other object is ignored.
    BatchRecord* record = records_.Get(object);
    if (record == nullptr)
        return;
    // The batch is being destroyed: its buffers are gone or going; only the records are dropped.
    auto* node = record->blocks.First();
    for (int i = 0; i < record->blocks.Count(); ++i, node = node->next)
        blockSources_.Erase(node->value);
    if (record->resident)
    {
        used_ -= record->chargedBytes;
        resident_.Erase(record->batch);
    }
    else
    {
        nonResident_.Erase(record->batch);
    }
    // A source whose last batch is gone is dropped from bySource_.
    if (auto* entry = bySource_.Find(record->source))
    {
        entry->value.Rewind();
        entry->value.RemoveAll(record->batch);
        if (entry->value.IsEmpty())
            bySource_.Erase(record->source);
    }
    records_.Erase(object);
    delete record;
}
