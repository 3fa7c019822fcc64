#pragma once
// One Direct3D vertex or index buffer whose bytes are handed out as blocks by
// a best-fit allocator, so that many small pieces of geometry share one
// device buffer. The used extent (first to last allocated byte) is what a
// batch draws with one call; blocks freed inside it are zeroed instead of
// moved. On a device reset the Direct3D buffer is released and made again,
// the blocks are packed from offset 0 and every block's owner rewrites it.

#include <cstdint>

#include "d3d9.h"
#include "device/DeviceObject.h"
#include "foundation/AxisBox.h"
#include "foundation/Object.h"
#include "render/BufferBlock.h"
#include "render/BufferDesc.h"

class GpuBuffer : public DeviceObject, public BoundingBox, public virtual Object
{
public:
    GpuBuffer() = default;
    // Drops the Direct3D buffer and every block record, and leaves the device objects.
    ~GpuBuffer() override;

    // Drops whatever the buffer held (block owners are not told), joins the device objects and
    // makes a buffer of size bytes with one free block. False before an application and device
    // exist or when Direct3D refuses the buffer.
    bool CreateVertex(std::int32_t size, DWORD usage, const VertexFormat& format, std::int32_t stride,
                      D3DPOOL pool);
    bool CreateIndex(std::int32_t size, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    // Releases the Direct3D buffer and deletes every block record; capacity 0.
    void ReleaseAll();

    // Makes the Direct3D buffer again and packs the blocks, telling every owner to rewrite its
    // block. A buffer never created has nothing to restore: true.
    bool Restore() override;
    // Releases the Direct3D buffer; the block records stay.
    bool Invalidate() override;

    // Packs the allocated blocks from offset 0 in their order, with one free block after them.
    // Owners of blocks that moved (every block with notifyAll) are told; false when one of them
    // failed. The Direct3D bytes are not moved.
    virtual bool Compact(bool notifyAll);
    // The free block that fits size with the least surplus (the first of equals), split to size;
    // null when none fits.
    virtual BufferBlock* Allocate(std::int32_t size, std::int32_t userValue, BufferBlockOwner* ownerObject);
    // Frees a block of this buffer, joining it with free neighbours. The record may be deleted.
    virtual void FreeBlock(BufferBlock* block);

    // The Direct3D buffer's Lock and Unlock; false without a Direct3D buffer.
    bool Lock(std::int32_t offset, std::int32_t size, DWORD flags, void*& data);
    bool Unlock();
    // Locks the range (no-overwrite for a dynamic buffer), fills it with the byte and unlocks.
    bool FillRange(std::int32_t offset, std::int32_t size, std::uint8_t byte);

    // The box of the used extent's vertex positions: only for a vertex buffer that can be read.
    bool ComputeBounds() override;
    bool Cast(int typeId, void*& out) override;

    std::int32_t GetExtentStart() const { return extentStart_; }
    std::int32_t GetExtentLength() const { return extentLength_; }
    BufferBlock* FirstBlock() const { return firstBlock_; }
    std::int32_t GetCapacity() const { return desc_.size; }
    std::int32_t GetFreeBytes() const { return freeBytes_; }
    std::int32_t GetKind() const { return desc_.kind; }
    const BufferDesc& GetDesc() const { return desc_; }
    std::int32_t GetStride() const { return desc_.stride; }
    // Null unless the buffer is of that kind and its Direct3D buffer exists.
    IDirect3DVertexBuffer9* GetVertexBuffer() const { return vertexBuffer_; }
    IDirect3DIndexBuffer9* GetIndexBuffer() const { return indexBuffer_; }
    D3DFORMAT GetIndexFormat() const { return desc_.indexFormat; }
    VertexFormat GetVertexFormat() const { return desc_.vertexFormat; }
    DWORD GetUsage() const { return desc_.usage; }
    bool HasDeviceBuffer() const { return vertexBuffer_ != nullptr || indexBuffer_ != nullptr; }

protected:
    // Makes the Direct3D buffer for the description: false without a device or for a buffer never
    // created; true with nothing made for a capacity of 0.
    bool CreateDeviceBuffer();
    void SetCapacity(std::int32_t capacity) { desc_.size = capacity; }
    // Joins the device objects and describes a new buffer with one free block.
    bool Begin(const BufferDesc& desc);

    // Its kind stays KindNone until the buffer is created.
    BufferDesc desc_ = UncreatedDesc();

private:
    static BufferDesc UncreatedDesc()
    {
        BufferDesc desc;
        desc.kind = BufferDesc::KindNone;
        return desc;
    }
    // The box of the vertices in [offset, offset + size), when the buffer can be read.
    bool ComputeBoxOf(std::int32_t offset, std::int32_t size, AxisBox& out);
    void WidenExtent(const BufferBlock* block);
    void ShrinkExtent(const BufferBlock* block);
    void Coalesce(BufferBlock* block);
    void DeleteBlocks();

    friend class BufferBlock;

    // One of the two by the kind; null while invalidated.
    IDirect3DVertexBuffer9* vertexBuffer_ = nullptr;
    IDirect3DIndexBuffer9* indexBuffer_ = nullptr;
    std::int32_t freeBytes_ = 0;
    BufferBlock* firstBlock_ = nullptr;
    std::int32_t extentStart_ = 0;
    std::int32_t extentLength_ = 0;
};
