#pragma once
// The buffers to make for a geometry batch: a primitive type, a vertex format
// and one buffer description per vertex stream plus one for the indices.

#include "d3d9.h"
#include "device/VertexFormat.h"
#include "render/BufferDesc.h"

class MeshData;

struct GeometryDesc
{
    // Index counts from here on need 32-bit indices.
    static constexpr std::int32_t kSixteenBitIndexLimit = 0x8000;
    // 16-bit indices address this many vertices at most.
    static constexpr std::int32_t kSixteenBitVertexLimit = 0x10000;

    GeometryDesc() { indices.kind = BufferDesc::KindIndex; }

    // Describes buffers sized for the mesh in the given format (the mesh's own when null): one
    // vertex buffer per stream, static or (dynamic) in system memory with dynamic usage, and an
    // index buffer of 16-bit indices, or of 32-bit ones from 32,768 indices on or when the mesh
    // has more vertices than 16 bits can address.
    void SetFromMesh(const MeshData& mesh, const VertexFormat* format, bool dynamic);
    // Takes a new format and re-derives each of its streams' layout, stride and size for the mesh;
    // the other fields stay.
    void SetVertexFormat(const MeshData& mesh, const VertexFormat& format);
    // Field by field.
    void Assign(const GeometryDesc& other) { *this = other; }

    D3DPRIMITIVETYPE primitiveType = D3DPT_TRIANGLELIST;
    VertexFormat vertexFormat;
    BufferDesc streams[VertexFormat::kMaxStreams];
    BufferDesc indices;
};
