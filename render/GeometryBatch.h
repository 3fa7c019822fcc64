#pragma once
// The unit the engine draws: a primitive type, a vertex format, one growable
// buffer per vertex stream and an optional index buffer, drawn with one call
// over the buffers' used extents.

#include <cstdint>

#include "d3d9.h"
#include "device/VertexFormat.h"
#include "foundation/Object.h"
#include "render/GeometryDesc.h"
#include "render/GrowableBuffer.h"

// The primitives n elements (vertices or indices) make: line list n / 2, line strip n - 1,
// triangle list n / 3, strip and fan n - 2, points n; never below 0.
std::int32_t PrimitiveCount(D3DPRIMITIVETYPE type, std::int32_t elements);

class GeometryBatch : public Object
{
public:
    GeometryBatch() = default;
    GeometryBatch(const GeometryBatch&) = delete;
    GeometryBatch& operator=(const GeometryBatch&) = delete;
    // Deletes the buffers.
    ~GeometryBatch() override;

    // Makes a growable buffer for each stream of the description's format and, when the index
    // description has a size, for the indices. False when one cannot be made; the buffers this
    // call made are deleted again.
    bool Create(const GeometryDesc& desc);
    // Deletes the nine buffers.
    void ReleaseBuffers();

    // Draws the used extents: indexed when the index buffer's extent is not empty, else the
    // vertices in order; the primitives drawn are added to the frame's "tris". False without a
    // declaration or device, with a stream missing its buffer or a stride of 0, or when the
    // device refuses the draw; nothing is drawn then, and nothing when there are no primitives.
    bool Draw();

    bool Cast(int typeId, void*& out) override;

    D3DPRIMITIVETYPE GetPrimitiveType() const { return primitiveType_; }
    void SetPrimitiveType(D3DPRIMITIVETYPE type) { primitiveType_ = type; }
    const VertexFormat& GetVertexFormat() const { return vertexFormat_; }
    void SetVertexFormat(const VertexFormat& format) { vertexFormat_ = format; }
    GrowableBuffer* GetStreamBuffer(int stream) const { return streams_[stream]; }
    GrowableBuffer* GetIndexBuffer() const { return indices_; }
    // The batch owns what it is given; a buffer it held before is deleted.
    void SetStreamBuffer(int stream, GrowableBuffer* buffer);
    void SetIndexBuffer(GrowableBuffer* buffer);
    std::uint32_t GetFlags() const { return flags_; }

private:
    D3DPRIMITIVETYPE primitiveType_ = D3DPT_TRIANGLELIST;
    VertexFormat vertexFormat_;
    GrowableBuffer* streams_[VertexFormat::kMaxStreams]{};
    GrowableBuffer* indices_ = nullptr;
    std::uint32_t flags_ = 0;
};
