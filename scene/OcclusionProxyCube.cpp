/*
 * Keeps one global proxy cube and its geometry. EnsureGeometry makes a one-stream triangle list of
 * positions and colours when the stream has no device buffer. It then takes a block the size of
 * the 36 vertices, registers the cube as that block's owner, and writes the vertices through
 * OnBlockMoved, the callback the buffer can call again for that block. The filled_ flag records
 * whether the last write succeeded, so a later call retries it.
 */
#include "scene/OcclusionProxyCube.h"

#include <cstring>

#include "render/GeometryBatch.h"

namespace
{

// Built before the entry function and destroyed after it returns, when the
// application and its device are gone: its buffers then hold no device
// resources and belong to no registry.
OcclusionProxyCube proxyCube;

constexpr DWORD kWhite = 0xFFFFFFFFu;  // (a, r, g, b) = (1, 1, 1, 1)

bool HasDeviceBuffer(const GeometryBatch* geometry)
{
    // A null geometry and a missing stream 0 both count as having no device buffer, so the first
    // call and a call after the device resource was lost take the same path.
    const GrowableBuffer* buffer = geometry != nullptr ? geometry->GetStreamBuffer(0) : nullptr;
    return buffer != nullptr && buffer->HasDeviceBuffer();
}

GeometryDesc CubeDesc()
{
    GeometryDesc desc;
    desc.primitiveType = D3DPT_TRIANGLELIST;
    desc.vertexFormat.SetFromFvf(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    BufferDesc& stream = desc.streams[0];
    stream.kind = BufferDesc::KindVertex;
    stream.vertexFormat = desc.vertexFormat;
    stream.stride = OcclusionProxyCube::kStride;
    // 36 vertices of 16 bytes make a 576-byte stream, exactly one block.
    stream.size = OcclusionProxyCube::kVertexCount * OcclusionProxyCube::kStride;
    stream.options = BufferDesc::OptionPool | BufferDesc::OptionSize | BufferDesc::OptionMeshStream;
    return desc;
}

}  // namespace

const Vector3 OcclusionProxyCube::kCorners[kVertexCount] = {
    // z = -0.5
    {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {0.5f, -0.5f, -0.5f},
    {0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},
    // z = +0.5
    {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f},
    {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f},
    // x = -0.5
    {-0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f},
    {-0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f},
    // x = +0.5
    {0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
    {0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
    // y = +0.5
    {-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, -0.5f},
    {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f},
    // y = -0.5
    {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f},
    {0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f},
};

OcclusionProxyCube& OcclusionProxyCube::Instance()
{
    return proxyCube;
}

bool OcclusionProxyCube::EnsureGeometry()
{
    SharedPtr<GeometryBatch> geometry = GetGeometry();
    if (!HasDeviceBuffer(geometry.Get()))
    {
        // Cleared first, so a failure anywhere below leaves the next call retrying the whole fill.
        filled_ = false;
        if (!CreateGeometry(CubeDesc()))
            return false;
        geometry = GetGeometry();
        // Passing this as the owner lets the buffer call OnBlockMoved for this block later.
        BufferBlock* block = geometry->GetStreamBuffer(0)->Allocate(kVertexCount * kStride, 0, this);
        if (block == nullptr)
            return false;
        return OnBlockMoved(block);
    }
    // The buffer exists but an earlier write failed. The cube's block is the stream's first block,
    // and it is refilled only while it is still allocated.
    if (!filled_)
    {
        BufferBlock* block = geometry->GetStreamBuffer(0)->FirstBlock();
        return block != nullptr && !block->IsFree() && OnBlockMoved(block);
    }
    return true;
}

bool OcclusionProxyCube::OnBlockMoved(BufferBlock* block)
{
    struct Vertex
    {
        float x, y, z;
        DWORD color;
    };
    static_assert(sizeof(Vertex) == kStride);
    Vertex vertices[kVertexCount];
    for (int i = 0; i < kVertexCount; ++i)
        vertices[i] = {kCorners[i].x, kCorners[i].y, kCorners[i].z, kWhite};
    void* data = nullptr;
    // The block must hold all 576 bytes and lock to a non-null pointer; otherwise nothing is
    // written and filled_ stays false.
    filled_ = block->GetSize() >= static_cast<std::int32_t>(sizeof(vertices)) && block->Lock(0, data) &&
              data != nullptr;
    if (!filled_)
        return false;
    std::memcpy(data, vertices, sizeof(vertices));
    filled_ = block->Unlock();
    return filled_;
}
