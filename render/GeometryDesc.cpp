#include "render/GeometryDesc.h"

#include <algorithm>
#include <limits>

#include "render/MeshData.h"

namespace
{

// count x elementSize bytes, limited to what a buffer size can say (such a buffer is then refused).
std::int32_t ByteSize(std::int32_t count, std::int32_t elementSize)
{
    const std::int64_t bytes = static_cast<std::int64_t>(count) * elementSize;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(bytes, 0, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void GeometryDesc::SetFromMesh(const MeshData& mesh, const VertexFormat* format, bool dynamic)
{
    SetVertexFormat(mesh, format != nullptr ? *format : mesh.Vertices().GetFormat());
    for (int stream = 0; stream < vertexFormat.GetStreamCount(); ++stream)
    {
        BufferDesc& desc = streams[stream];
        desc.kind = BufferDesc::KindVertex;
        desc.options = BufferDesc::OptionSize | BufferDesc::OptionMeshStream;
        // A description made dynamic before keeps no pool or usage that a comparison would read.
        desc.pool = dynamic ? D3DPOOL_SYSTEMMEM : D3DPOOL_DEFAULT;
        desc.usage = dynamic ? D3DUSAGE_DYNAMIC : 0;
        if (dynamic)
            desc.options |= BufferDesc::OptionPool | BufferDesc::OptionUsage;
    }

    const std::int32_t count = mesh.Indices().GetCount();
    indices.kind = BufferDesc::KindIndex;
    indices.options = BufferDesc::OptionSize | BufferDesc::OptionCompareIndexFormat;
    // Indices of vertices past 65,535 do not fit 16 bits, however few indices there are.
    const bool wide = count >= kSixteenBitIndexLimit || mesh.Vertices().GetCount() > kSixteenBitVertexLimit;
    indices.indexFormat = wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16;
    indices.size = ByteSize(count, wide ? 4 : 2);
}

void GeometryDesc::SetVertexFormat(const MeshData& mesh, const VertexFormat& format)
{
    vertexFormat = format;
    for (int stream = 0; stream < format.GetStreamCount(); ++stream)
    {
        BufferDesc& desc = streams[stream];
        format.GetStreamElements(stream, desc.vertexFormat, 0);
        desc.stride = format.GetStride(stream);
        desc.size = ByteSize(mesh.Vertices().GetCount(), desc.stride);
    }
}
