/*
 * Draws one batch of geometry from growable per-stream vertex buffers and an optional index
 * buffer. Create makes the buffers from a description, and the setters swap in buffers that the
 * batch then owns. Draw binds the declaration, every stream and the indices, counts primitives
 * from the buffers' used extents and issues one draw call. The batch deletes its buffers on
 * ReleaseBuffers, at the start of Create and in its destructor.
 */
#include "render/GeometryBatch.h"

#include "device/CurrentDevice.h"
#include "render/RenderStats.h"

std::int32_t PrimitiveCount(D3DPRIMITIVETYPE type, std::int32_t elements)
{
    std::int32_t count = elements;
    switch (type)
    {
    case D3DPT_LINELIST:
        count = elements / 2;
        break;
    case D3DPT_LINESTRIP:
        count = elements - 1;
        break;
    // Leftover elements are dropped: 7 indices make 2 triangles.
    case D3DPT_TRIANGLELIST:
        count = elements / 3;
        break;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        count = elements - 2;
        break;
    default:
        break;
    }
    // A strip of one element is no primitive, not a negative number of them.
    return count > 0 ? count : 0;
}

GeometryBatch::~GeometryBatch()
{
    ReleaseBuffers();
}

void GeometryBatch::ReleaseBuffers()
{
    for (GrowableBuffer*& buffer : streams_)
    {
        delete buffer;
        // Nulling each slot lets ReleaseBuffers run twice, as Create and the destructor may,
        // without a double delete.
        buffer = nullptr;
    }
    delete indices_;
    indices_ = nullptr;
}

void GeometryBatch::SetStreamBuffer(int stream, GrowableBuffer* buffer)
{
    // Giving the same buffer again keeps it instead of deleting what is being stored.
    if (streams_[stream] != buffer)
        delete streams_[stream];
    streams_[stream] = buffer;
}

void GeometryBatch::SetIndexBuffer(GrowableBuffer* buffer)
{
    if (indices_ != buffer)
        delete indices_;
    indices_ = buffer;
}

bool GeometryBatch::Create(const GeometryDesc& desc)
{
    // Old buffers go first so a new Create leaks none; every slot is null before the new ones are
    // filled.
    ReleaseBuffers();
    primitiveType_ = desc.primitiveType;
    vertexFormat_ = desc.vertexFormat;
    const auto make = [](const BufferDesc& description) -> GrowableBuffer* {
        // Create gets a copy, so the description passed in is not touched.
        BufferDesc copy = description;
        auto* buffer = new GrowableBuffer;
        if (buffer->Create(copy))
            return buffer;
        delete buffer;
        return nullptr;
    };
    for (int stream = 0; stream < vertexFormat_.GetStreamCount(); ++stream)
    {
        streams_[stream] = make(desc.streams[stream]);
        if (streams_[stream] == nullptr)
        {
            // A batch with some of its buffers would draw the wrong thing.
            ReleaseBuffers();
            return false;
        }
    }
    // A zero-sized index description means the batch draws without indices.
    if (desc.indices.size != 0)
    {
        indices_ = make(desc.indices);
        if (indices_ == nullptr)
        {
            ReleaseBuffers();
            return false;
        }
    }
    return true;
}

bool GeometryBatch::Draw()
{
    IDirect3DDevice9* device = CurrentDevice;
    IDirect3DVertexDeclaration9* declaration = vertexFormat_.GetDeclaration();
    if (device == nullptr || declaration == nullptr)
        return false;
    const std::int32_t streamCount = vertexFormat_.GetStreamCount();
    // Every stream is checked before any device state is set, so a refused draw leaves the device
    // as it was.
    for (int stream = 0; stream < streamCount; ++stream)
    {
        if (streams_[stream] == nullptr || streams_[stream]->GetVertexBuffer() == nullptr)
            return false;
    }
    // A format without elements (possible from a file) has a stride of 0.
    const std::int32_t stride = vertexFormat_.GetStride(0);
    if (stride <= 0)
        return false;

    const GpuBuffer& vertices = *streams_[0];
    const bool indexed = indices_ != nullptr && indices_->GetExtentLength() > 0;
    if (indexed && indices_->GetIndexBuffer() == nullptr)
        return false;
    // Example: a 600-byte extent of 16-bit indices is 300 indices, which a triangle list turns
    // into 100 triangles; without indices, 960 bytes at stride 32 give 30 vertices and 10
    // triangles.
    const std::int32_t indexSize = indexed && indices_->GetIndexFormat() != D3DFMT_INDEX16 ? 4 : 2;
    const std::int32_t primitives =
        indexed ? PrimitiveCount(primitiveType_, indices_->GetExtentLength() / indexSize)
                : PrimitiveCount(primitiveType_, vertices.GetExtentLength() / stride);
    if (primitives == 0)
        return true;

    device->SetVertexDeclaration(declaration);
    for (int stream = 0; stream < streamCount; ++stream)
        device->SetStreamSource(static_cast<UINT>(stream), streams_[stream]->GetVertexBuffer(), 0,
                                static_cast<UINT>(vertexFormat_.GetStride(stream)));
    HRESULT result;
    if (indexed)
    {
        device->SetIndices(indices_->GetIndexBuffer());
        // Base vertex and minimum index are 0, so the range runs from vertex 0 to the extent's
        // end: start 320 and length 640 at stride 32 give 30 vertices.
        const auto vertexCount = static_cast<UINT>((vertices.GetExtentStart() + vertices.GetExtentLength()) / stride);
        result = device->DrawIndexedPrimitive(primitiveType_, 0, 0, vertexCount,
                                              static_cast<UINT>(indices_->GetExtentStart() / indexSize),
                                              static_cast<UINT>(primitives));
    }
    else
    {
        result = device->DrawPrimitive(primitiveType_, static_cast<UINT>(vertices.GetExtentStart() / stride),
                                       static_cast<UINT>(primitives));
    }
    if (FAILED(result))
        return false;
    // Only primitives of a successful draw are counted.
    RenderStats::Instance().Add(StatTriangles, primitives);
    return true;
}

bool GeometryBatch::Cast(int typeId, void*& out)
{
    // Tries this class's type id, then the base class's.
    return CastAs(this, typeId, out) || Object::Cast(typeId, out);
}
