#pragma once
// Meshes and renderables for drawing tests: a unit box, a strip hung on two
// bones, and the renderables made from them as the scene loader makes them.

#include <cstdint>
#include <memory>
#include <vector>

#include "TestMeshes.h"
#include "render/MeshData.h"
#include "scene/MeshRenderable.h"
#include "scene/OcclusionProxyCube.h"
#include "scene/SkinRecord.h"
#include "scene/SkinnedMeshRenderable.h"

// The cube with corners at +-0.5, 36 vertices with face normals, wound
// clockwise from outside (front-facing under counter-clockwise culling).
inline std::unique_ptr<MeshData> BoxMesh()
{
    std::vector<TexturedVertex> vertices;
    std::vector<std::uint32_t> indices;
    for (int i = 0; i < OcclusionProxyCube::kVertexCount; ++i)
    {
        const Vector3& p = OcclusionProxyCube::kCorners[i];
        const Vector3& face = OcclusionProxyCube::kCorners[i - i % 6];
        const Vector3& other = OcclusionProxyCube::kCorners[i - i % 6 + 2];
        // The coordinate both ends of the face's first diagonal share is its normal's axis.
        Vector3 normal;
        if (face.x == other.x)
            normal.x = face.x * 2.0f;
        else if (face.y == other.y)
            normal.y = face.y * 2.0f;
        else
            normal.z = face.z * 2.0f;
        vertices.push_back({p.x, p.y, p.z, normal.x, normal.y, normal.z, 0.0f, 0.0f});
        indices.push_back(static_cast<std::uint32_t>(i));
    }
    return MakeMesh(TexturedFormat(), vertices, indices);
}

// A strip along x from 0 to 2 (y from -0.5 to 0.5, z = 0, normals along
// -z), facing an eye on the -z side: vertex pairs at x = 0, 1 and 2.
inline std::unique_ptr<MeshData> StripMesh()
{
    std::vector<TexturedVertex> vertices;
    for (float x : {0.0f, 1.0f, 2.0f})
    {
        vertices.push_back({x, 0.5f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f});
        vertices.push_back({x, -0.5f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f});
    }
    return MakeMesh(TexturedFormat(), vertices, {0, 2, 1, 1, 2, 3, 2, 4, 3, 3, 4, 5});
}

// The strip's skin: the pair at x = 0 on bone 0, the pair at x = 2 on bone 1,
// the middle pair half on each.
inline std::unique_ptr<SkinRecord> StripSkin(const char* first = "root bone", const char* second = "far bone")
{
    auto skin = std::make_unique<SkinRecord>();
    skin->boneNames.Resize(2);
    skin->boneNames[0] = String(first);
    skin->boneNames[1] = String(second);
    const std::int32_t offsets[6] = {0, 1, 2, 4, 6, 7};
    const std::int32_t counts[6] = {1, 1, 2, 2, 1, 1};
    const BoneWeight weights[8] = {{0, 1.0f}, {0, 1.0f}, {0, 0.5f}, {1, 0.5f}, {0, 0.5f}, {1, 0.5f}, {1, 1.0f}, {1, 1.0f}};
    skin->vertexBoneOffsets.Resize(6);
    skin->vertexBoneCounts.Resize(6);
    skin->boneWeights.Resize(8);
    for (int i = 0; i < 6; ++i)
    {
        skin->vertexBoneOffsets[i] = offsets[i];
        skin->vertexBoneCounts[i] = counts[i];
    }
    for (int i = 0; i < 8; ++i)
        skin->boneWeights[i] = weights[i];
    return skin;
}

// A renderable of the mesh with the description the scene loader gives it:
// the fixed-function layout, static buffers (dynamic in system memory for a
// skinned mesh).
template <typename Renderable = MeshRenderable>
std::unique_ptr<Renderable> RenderableOf(MeshData& mesh, bool dynamic = false)
{
    auto renderable = std::make_unique<Renderable>();
    const VertexFormat format = mesh.DefaultVertexFormat();
    renderable->GetGeometryDesc().SetFromMesh(mesh, &format, dynamic);
    renderable->SetMeshData(&mesh);
    renderable->UpdateBoundingBox();
    return renderable;
}
