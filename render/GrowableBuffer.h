#pragma once
// A GPU buffer that makes itself larger when an allocation does not fit: its
// Direct3D buffer is made again with room for the request, the blocks are
// packed and their owners rewrite them. Every geometry batch's buffers are
// growable buffers.

#include <cstdint>

#include "render/GpuBuffer.h"

class GrowableBuffer : public GpuBuffer
{
public:
    // Creates the buffer from the description, taking the size, growth step, pool and usage only
    // where its options give them (else 0, 4096, the default pool and no usage), and writes the
    // values used back into it. False when the buffer cannot be made.
    bool Create(BufferDesc& desc);

    // As GpuBuffer::Allocate; when nothing fits, grows by the larger of the request and the growth
    // step (or, failing that, makes the buffer again at its old size), packs the blocks and tries
    // once more. Null when the request still does not fit.
    BufferBlock* Allocate(std::int32_t size, std::int32_t userValue, BufferBlockOwner* ownerObject) override;

    // Answers its own id and GpuBuffer's.
    bool Cast(int typeId, void*& out) override;

    std::int32_t GetGrowthStep() const { return desc_.growthStep; }

private:
    bool Grow(std::int32_t request);
};
