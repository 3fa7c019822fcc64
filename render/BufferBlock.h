#pragma once
// A byte range of a GPU buffer handed out by its allocator, and the interface
// of the objects that own blocks and rewrite their data when a block moved
// (or its buffer was made again after a device reset).

#include <cstdint>

#include "d3d9.h"
#include "foundation/AxisBox.h"

class BufferBlock;
class GpuBuffer;

class BufferBlockOwner
{
public:
    // The block's bytes must be written again at its (possibly new) offset. False when that failed.
    virtual bool OnBlockMoved(BufferBlock* block) = 0;

protected:
    ~BufferBlockOwner() = default;
};

// The blocks of a buffer form a list in offset order that covers its whole capacity.
class BufferBlock : public BoundingBox
{
public:
    // Locks or unlocks the block's range of its buffer; false without an owner or Direct3D buffer.
    bool Lock(DWORD flags, void*& data);
    bool Unlock();
    // Fills the block with zeros; true when it has no owner.
    bool ZeroFill();
    // Gives the block back to its buffer (nothing when it has none). The record may be deleted.
    void Release();
    // The box of the block's vertex positions: only for a vertex buffer that can be read.
    bool ComputeBounds() override;

    GpuBuffer* GetOwner() const { return owner_; }
    BufferBlockOwner* GetOwnerObject() const { return ownerObject_; }
    std::int32_t GetUserValue() const { return userValue_; }
    bool IsFree() const { return free_; }
    std::int32_t GetOffset() const { return offset_; }
    std::int32_t GetSize() const { return size_; }
    std::int32_t GetEnd() const { return offset_ + size_; }
    BufferBlock* GetPrevious() const { return previous_; }
    BufferBlock* GetNext() const { return next_; }

private:
    friend class GpuBuffer;

    BufferBlock(std::int32_t offset, std::int32_t size) : offset_(offset), size_(size) {}

    GpuBuffer* owner_ = nullptr;  // null while free
    BufferBlockOwner* ownerObject_ = nullptr;
    std::int32_t userValue_ = 0;
    bool free_ = true;
    std::int32_t offset_ = 0;
    std::int32_t size_ = 0;
    BufferBlock* previous_ = nullptr;
    BufferBlock* next_ = nullptr;
};
