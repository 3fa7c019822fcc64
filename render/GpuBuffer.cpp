/*
 * Manages one device vertex or index buffer as a byte range cut into a doubly linked list of
 * blocks, each free or owned. Begin sets up a single free block and Restore makes the device
 * buffer. Allocate takes the smallest free block that fits and splits it; FreeBlock marks a block
 * free and merges it with free neighbours. The extent spans from the first to the last used byte
 * and is what bounds and draws read. After a reset, Restore recreates the device buffer and
 * Compact packs the used blocks to the front, asking each owner to write its data again.
 */
#include "render/GpuBuffer.h"

#include <algorithm>
#include <cstring>

#include "device/CurrentDevice.h"

namespace
{

template <typename T>
void ReleaseInterface(T*& pointer)
{
    if (pointer != nullptr)
        pointer->Release();
    pointer = nullptr;
}

}  // namespace

GpuBuffer::~GpuBuffer()
{
    ReleaseAll();
}

bool GpuBuffer::Begin(const BufferDesc& desc)
{
    ReleaseAll();
    // A negative size is refused. The device buffer itself is not made here, so the Create methods
    // follow Begin with Restore.
    if (!Register() || desc.size < 0)
        return false;
    desc_ = desc;
    freeBytes_ = desc.size;
    // The whole buffer starts as one free block.
    firstBlock_ = new BufferBlock(0, desc.size);
    extentStart_ = extentLength_ = 0;
    return true;
}

bool GpuBuffer::CreateVertex(std::int32_t size, DWORD usage, const VertexFormat& format, std::int32_t stride,
                             D3DPOOL pool)
{
    BufferDesc desc;
    desc.kind = BufferDesc::KindVertex;
    desc.size = size;
    desc.usage = usage;
    desc.vertexFormat = format;
    desc.stride = stride;
    desc.pool = pool;
    return Begin(desc) && Restore();
}

bool GpuBuffer::CreateIndex(std::int32_t size, DWORD usage, D3DFORMAT format, D3DPOOL pool)
{
    BufferDesc desc;
    desc.kind = BufferDesc::KindIndex;
    desc.size = size;
    desc.usage = usage;
    desc.indexFormat = format;
    desc.pool = pool;
    return Begin(desc) && Restore();
}

void GpuBuffer::ReleaseAll()
{
    // The device interfaces go first, then the blocks; desc_ keeps every field but its size.
    Invalidate();
    DeleteBlocks();
    desc_.size = 0;
    freeBytes_ = 0;
    extentStart_ = extentLength_ = 0;
}

void GpuBuffer::DeleteBlocks()
{
    while (firstBlock_ != nullptr)
    {
        BufferBlock* next = firstBlock_->next_;
        delete firstBlock_;
        firstBlock_ = next;
    }
}

bool GpuBuffer::Restore()
{
    // A buffer never begun has nothing to make.
    if (desc_.kind == BufferDesc::KindNone)
        return true;
    Invalidate();
    // Restore passes notifyAll because the new device buffer holds none of the old bytes, so every
    // owner rewrites its block, moved or not.
    return CreateDeviceBuffer() && Compact(true);
}

bool GpuBuffer::Invalidate()
{
    ReleaseInterface(vertexBuffer_);
    ReleaseInterface(indexBuffer_);
    return true;
}

bool GpuBuffer::CreateDeviceBuffer()
{
    if (CurrentDevice == nullptr || desc_.kind == BufferDesc::KindNone)
        return false;
    // A zero-sized buffer succeeds without an interface, and a later Lock on it then fails.
    if (desc_.size == 0)
        return true;
    const auto capacity = static_cast<UINT>(desc_.size);
    if (desc_.kind == BufferDesc::KindVertex)
        return SUCCEEDED(CurrentDevice->CreateVertexBuffer(capacity, desc_.usage, desc_.vertexFormat.GetStreamFvf(0),
                                                          desc_.pool, &vertexBuffer_, nullptr)) &&
               vertexBuffer_ != nullptr;
    return SUCCEEDED(
               CurrentDevice->CreateIndexBuffer(capacity, desc_.usage, desc_.indexFormat, desc_.pool, &indexBuffer_, nullptr)) &&
           indexBuffer_ != nullptr;
}

bool GpuBuffer::Compact(bool notifyAll)
{
    if (desc_.kind == BufferDesc::KindNone)
        return true;
    bool allRewritten = true;
    std::int32_t offset = 0;
    BufferBlock* last = nullptr;
    BufferBlock* block = firstBlock_;
    // The list is rebuilt from empty: free blocks are deleted, and used ones are relinked in their
    // order at consecutive offsets.
    firstBlock_ = nullptr;
    while (block != nullptr)
    {
        BufferBlock* next = block->next_;
        if (block->free_)
        {
            delete block;
            block = next;
            continue;
        }
        block->previous_ = last;
        block->next_ = nullptr;
        (last != nullptr ? last->next_ : firstBlock_) = block;
        last = block;
        const bool moved = block->offset_ != offset;
        block->offset_ = offset;
        offset += block->size_;
        // Moved blocks, or all of them with notifyAll, go to their owners; one owner failing does
        // not stop the compaction and only makes the result false.
        if ((moved || notifyAll) && block->ownerObject_ != nullptr && !block->ownerObject_->OnBlockMoved(block))
            allRewritten = false;
        block = next;
    }
    // Example: in 400 bytes holding used [0,100), free [100,300) and used [300,350), the second
    // used block moves to [100,150) and the rest becomes one free block [150,400). A full buffer
    // gets a rest block of size 0.
    BufferBlock* rest = new BufferBlock(offset, desc_.size - offset);
    rest->previous_ = last;
    (last != nullptr ? last->next_ : firstBlock_) = rest;
    freeBytes_ = rest->size_;
    extentStart_ = 0;
    // The extent is exactly the packed used bytes.
    extentLength_ = offset;
    return allRewritten;
}

BufferBlock* GpuBuffer::Allocate(std::int32_t size, std::int32_t userValue, BufferBlockOwner* ownerObject)
{
    if (size < 0)
        return nullptr;
    BufferBlock* best = nullptr;
    for (BufferBlock* block = firstBlock_; block != nullptr; block = block->next_)
    {
        // The smallest free block that fits wins; among equal sizes the earliest does.
        if (block->free_ && block->size_ >= size && (best == nullptr || block->size_ < best->size_))
            best = block;
    }
    if (best == nullptr)
        return nullptr;

    if (best->size_ > size)
    {
        // Example: a 500-byte free block at 200, asked for 120 bytes, becomes used [200,320) and
        // free [320,700).
        BufferBlock* rest = new BufferBlock(best->offset_ + size, best->size_ - size);
        rest->previous_ = best;
        rest->next_ = best->next_;
        if (best->next_ != nullptr)
            best->next_->previous_ = rest;
        best->next_ = rest;
        best->size_ = size;
    }
    best->free_ = false;
    best->owner_ = this;
    best->ownerObject_ = ownerObject;
    best->userValue_ = userValue;
    freeBytes_ -= size;
    WidenExtent(best);
    return best;
}

void GpuBuffer::WidenExtent(const BufferBlock* block)
{
    // An empty extent takes the block's range as it is.
    if (extentLength_ == 0)
    {
        extentStart_ = block->offset_;
        extentLength_ = block->size_;
        return;
    }
    // The extent is one span, so free gaps between used blocks fall inside it: [100,300) and
    // [400,450) give [100,450).
    const std::int32_t start = std::min(extentStart_, block->offset_);
    const std::int32_t end = std::max(extentStart_ + extentLength_, block->GetEnd());
    extentStart_ = start;
    extentLength_ = end - start;
}

void GpuBuffer::FreeBlock(BufferBlock* block)
{
    // Null blocks, free blocks and another buffer's blocks are ignored.
    if (block == nullptr || block->free_ || block->owner_ != this)
        return;
    // The extent is shrunk while the block still has its own range, before Coalesce can widen it.
    ShrinkExtent(block);
    block->free_ = true;
    block->owner_ = nullptr;
    block->ownerObject_ = nullptr;
    freeBytes_ += block->size_;
    // A block freed earlier can be deleted here when it borders this one, so a released block must
    // not be used again.
    Coalesce(block);
}

void GpuBuffer::ShrinkExtent(const BufferBlock* block)
{
    const std::int32_t extentEnd = extentStart_ + extentLength_;
    // Freeing the first used block moves the start to the next used block; the end stays.
    if (block->offset_ == extentStart_)
    {
        if (block->GetEnd() == extentEnd)
        {
            extentLength_ = 0;
            return;
        }
        const BufferBlock* next = block->next_;
        while (next != nullptr && next->free_)
            next = next->next_;
        if (next == nullptr)
        {
            extentLength_ = 0;
            return;
        }
        extentStart_ = next->offset_;
        extentLength_ = extentEnd - extentStart_;
    }
    else if (block->GetEnd() == extentEnd)
    {
        // Example: with used blocks [0,100), [100,200) and [300,400) and the last one freed, the
        // end pulls back to 200.
        const BufferBlock* previous = block->previous_;
        while (previous != nullptr && previous->free_)
            previous = previous->previous_;
        if (previous != nullptr)
            extentLength_ = previous->GetEnd() - extentStart_;
    }
    else if (desc_.zeroFreedBlocks)
    {
        // A hole inside the extent is drawn with the rest: zeros make its triangles empty.
        FillRange(block->offset_, block->size_, 0);
    }
}

void GpuBuffer::Coalesce(BufferBlock* block)
{
    BufferBlock* previous = block->previous_;
    // Both free neighbours are folded into this block, which survives; firstBlock_ follows it when
    // the front neighbour was first.
    if (previous != nullptr && previous->free_)
    {
        block->offset_ = previous->offset_;
        block->size_ += previous->size_;
        block->previous_ = previous->previous_;
        if (block->previous_ != nullptr)
            block->previous_->next_ = block;
        if (firstBlock_ == previous)
            firstBlock_ = block;
        delete previous;
    }
    BufferBlock* next = block->next_;
    if (next != nullptr && next->free_)
    {
        block->size_ += next->size_;
        block->next_ = next->next_;
        if (block->next_ != nullptr)
            block->next_->previous_ = block;
        delete next;
    }
}

bool GpuBuffer::Lock(std::int32_t offset, std::int32_t size, DWORD flags, void*& data)
{
    data = nullptr;
    if (offset < 0 || size < 0)
        return false;
    const auto at = static_cast<UINT>(offset);
    const auto bytes = static_cast<UINT>(size);
    // Whichever interface exists is locked, the vertex one first.
    if (vertexBuffer_ != nullptr)
        return SUCCEEDED(vertexBuffer_->Lock(at, bytes, &data, flags)) && data != nullptr;
    if (indexBuffer_ != nullptr)
        return SUCCEEDED(indexBuffer_->Lock(at, bytes, &data, flags)) && data != nullptr;
    return false;
}

bool GpuBuffer::Unlock()
{
    if (vertexBuffer_ != nullptr)
        return SUCCEEDED(vertexBuffer_->Unlock());
    if (indexBuffer_ != nullptr)
        return SUCCEEDED(indexBuffer_->Unlock());
    return false;
}

bool GpuBuffer::FillRange(std::int32_t offset, std::int32_t size, std::uint8_t byte)
{
    // A lock of size 0 would take the whole buffer.
    if (size == 0)
        return true;
    void* data = nullptr;
    // Dynamic buffers are locked with no-overwrite, others with no flags.
    if (!Lock(offset, size, (desc_.usage & D3DUSAGE_DYNAMIC) ? D3DLOCK_NOOVERWRITE : 0, data))
        return false;
    std::memset(data, byte, static_cast<std::size_t>(size));
    return Unlock();
}

bool GpuBuffer::ComputeBoxOf(std::int32_t offset, std::int32_t size, AxisBox& out)
{
    // Each vertex must hold the three floats of its position.
    if (desc_.kind != BufferDesc::KindVertex || desc_.stride < static_cast<std::int32_t>(sizeof(Vector3)) ||
        (desc_.usage & D3DUSAGE_WRITEONLY))
        return false;
    // Example: 100 bytes at stride 12 are 8 vertices; the partial one is skipped.
    const auto count = static_cast<std::uint32_t>(size / desc_.stride);
    if (count == 0)
    {
        // Without a whole vertex, the box is built from none, and that counts as success.
        AxisBox::FromVertices(out, nullptr, 0, 0);
        return true;
    }
    void* data = nullptr;
    if (!Lock(offset, size, D3DLOCK_READONLY, data))
        return false;
    AxisBox::FromVertices(out, static_cast<const Vector3*>(data), count, static_cast<std::uint32_t>(desc_.stride));
    Unlock();
    return true;
}

bool GpuBuffer::ComputeBounds()
{
    if (!ComputeBoxOf(extentStart_, extentLength_, box))
        return false;
    // valid is set only on success; on failure both box and valid stay as they were.
    valid = true;
    return true;
}

bool GpuBuffer::Cast(int typeId, void*& out)
{
    return CastAs(this, typeId, out) || Object::Cast(typeId, out);
}

bool BufferBlock::Lock(DWORD flags, void*& data)
{
    data = nullptr;
    // A block only locks while it is owned; a freed block has no owner.
    return owner_ != nullptr && owner_->Lock(offset_, size_, flags, data);
}

bool BufferBlock::Unlock()
{
    return owner_ != nullptr && owner_->Unlock();
}

bool BufferBlock::ZeroFill()
{
    // An unowned block has nothing to fill and reports success.
    return owner_ == nullptr || owner_->FillRange(offset_, size_, 0);
}

void BufferBlock::Release()
{
    // Freeing may merge this block's free neighbours into it.
    if (owner_ != nullptr)
        owner_->FreeBlock(this);
}

bool BufferBlock::ComputeBounds()
{
    if (owner_ == nullptr || !owner_->ComputeBoxOf(offset_, size_, box))
        return false;
    valid = true;
    return true;
}
