/*
 * Creates a growable buffer from a description whose option bits choose which fields are used, and
 * makes room when an allocation fails. Grow releases the Direct3D buffer, raises the capacity and
 * makes the buffer again. Compact(true) then tells every block owner to rewrite its bytes, because
 * the new Direct3D buffer starts without them.
 */
#include "render/GrowableBuffer.h"

#include <algorithm>
#include <limits>


bool GrowableBuffer::Create(BufferDesc& desc)
{
    // Each option bit picks its field from desc; an unset bit gives the default. The values used
    // are written back only after creation succeeds.
    const std::int32_t size = (desc.options & BufferDesc::OptionSize) ? desc.size : 0;
    const std::int32_t growthStep =
        (desc.options & BufferDesc::OptionGrowthStep) ? desc.growthStep : BufferDesc::kDefaultGrowthStep;
    const D3DPOOL pool = (desc.options & BufferDesc::OptionPool) ? desc.pool : D3DPOOL_DEFAULT;
    const DWORD usage = (desc.options & BufferDesc::OptionUsage) ? desc.usage : 0;

    const bool created = desc.kind == BufferDesc::KindIndex
                             ? CreateIndex(size, usage, desc.indexFormat, pool)
                             : CreateVertex(size, usage, desc.vertexFormat, desc.stride, pool);
    if (!created)
        return false;
    desc_.growthStep = growthStep;
    desc.growthStep = growthStep;
    desc.usage = usage;
    desc.pool = pool;
    desc.size = size;
    return true;
}

BufferBlock* GrowableBuffer::Allocate(std::int32_t size, std::int32_t userValue, BufferBlockOwner* ownerObject)
{
    if (BufferBlock* block = GpuBuffer::Allocate(size, userValue, ownerObject))
        return block;
    // A negative request is refused before any growth is tried.
    if (size < 0 || !Grow(size))
        return nullptr;
    return GpuBuffer::Allocate(size, userValue, ownerObject);
}

bool GrowableBuffer::Grow(std::int32_t request)
{
    const std::int32_t oldCapacity = GetCapacity();
    // Request 100 with step 4096 grows by 4096; request 10000 grows by 10000.
    const std::int32_t growth = std::max(request, desc_.growthStep);
    // The new capacity must stay within int32, or nothing is released or changed.
    if (growth > std::numeric_limits<std::int32_t>::max() - oldCapacity)
        return false;
    // Only the Direct3D buffer goes; the block records stay for Compact to pack.
    Invalidate();
    SetCapacity(oldCapacity + growth);
    if (!CreateDeviceBuffer())
    {
        // The old capacity is restored and the buffer made again at that size. The blocks still
        // lost their bytes, so Compact runs either way.
        SetCapacity(oldCapacity);
        if (!CreateDeviceBuffer())
            return false;
    }
    // Every block's owner rewrites its data into the new Direct3D buffer.
    return Compact(true);
}

bool GrowableBuffer::Cast(int typeId, void*& out)
{
    return CastAs(this, typeId, out) || GpuBuffer::Cast(typeId, out);
}
