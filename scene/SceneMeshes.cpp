// Scene loading: meshes (geometry, skin, optimisation) and their renderables.
// The mesh keys are checked before anything is made (MeshKeys.h).

#include <cstring>

#include "foundation/MathUtil.h"

#include "render/GeometryDesc.h"
#include "render/MeshData.h"
#include "scene/MeshKeys.h"
#include "scene/MeshRenderable.h"
#include "scene/PropsLookup.h"
#include "scene/Scene.h"
#include "scene/SceneFileValues.h"
#include "scene/SkinRecord.h"
#include "scene/SkinnedMeshRenderable.h"

namespace
{

constexpr DWORD kStaticUsage = D3DUSAGE_WRITEONLY;
constexpr DWORD kDynamicUsage = D3DUSAGE_DYNAMIC;
constexpr std::int32_t kVertexAlignment = 32;

// Buffer usages of the vertex and index buffers.
struct Usages
{
    DWORD vertices;
    DWORD indices;
};

// The usages the "Usage" words ask for: "static", "dynamic" or
// "dynamic_writeonly" for both buffers, then "vb_writeonly", "ib_writeonly",
// "vb_dynamic" and "ib_dynamic" adding their bit to one of them.
Usages UsagesFromWords(const PropNameSet& words)
{
    Usages usages{0, 0};
    auto has = [&](const char* word) { return words.Contains(String(word)); };
    if (has("static"))
        usages = {kStaticUsage, kStaticUsage};
    else if (has("dynamic"))
        usages = {kDynamicUsage, kDynamicUsage};
    else if (has("dynamic_writeonly"))
        usages = {kDynamicUsage | kStaticUsage, kDynamicUsage | kStaticUsage};
    if (has("vb_writeonly"))
        usages.vertices |= kStaticUsage;
    if (has("ib_writeonly"))
        usages.indices |= kStaticUsage;
    if (has("vb_dynamic"))
        usages.vertices |= kDynamicUsage;
    if (has("ib_dynamic"))
        usages.indices |= kDynamicUsage;
    return usages;
}

void CopyInts(const DataNode& node, std::int32_t count, Array<std::int32_t>& out)
{
    out.Resize(count);
    std::memcpy(out.Items(), node.GetData(), static_cast<std::size_t>(count) * sizeof(std::int32_t));
}

// The skin record of keys that passed their checks.
std::unique_ptr<SkinRecord> MakeSkinRecord(const SkinKeys& keys, std::int32_t vertexCount)
{
    auto skin = std::make_unique<SkinRecord>();
    skin->boneNames.Resize(keys.boneCount);
    for (std::int32_t i = 0; i < keys.boneCount; ++i)
        skin->boneNames[i] = keys.boneNames->FindChild(String::FromInt(i))->GetDataAsString();
    CopyInts(*keys.offsets, vertexCount, skin->vertexBoneOffsets);
    CopyInts(*keys.counts, vertexCount, skin->vertexBoneCounts);
    skin->boneWeights.Resize(keys.weightCount);
    std::memcpy(skin->boneWeights.Items(), keys.weights->GetData(),
                static_cast<std::size_t>(keys.weightCount) * sizeof(BoneWeight));
    return skin;
}

// Moves a skinned mesh into bind-pose world space: its positions and the
// node's explicit box by the node's object and node transforms, which are
// then reset. The mesh's box is taken again from the moved positions: with
// the transforms reset, the culling finds the mesh only through that box.
void MoveToBindPose(MeshData& mesh, SceneNode& node)
{
    const Matrix world =
        Matrix::Multiply(node.GetObjectTransform(true).GetMatrix(), node.GetTransform(true).GetMatrix());
    VertexData& vertices = mesh.Vertices();
    const VertexFormat& format = vertices.GetFormat();
    const D3DVERTEXELEMENT9& position = format.GetElements()[format.FindElement(D3DDECLUSAGE_POSITION, 0)];
    TransformPoints(vertices.GetStream(0) + position.Offset, format.GetStride(0), vertices.GetCount(), world);
    AxisBox& bounds = node.GetExplicitBounds();
    AxisBox::Transform(bounds, AxisBox(bounds), world);
    node.GetTransform(true).Reset();
    node.GetObjectTransform(true).Reset();
    mesh.ComputeBounds();
}

bool WantsOptimizing(const DataNode& definition, const SceneLoadOptions& options)
{
    bool optimize = false;
    if (PropIsOne(definition, "OptimizeMesh", optimize))
        return optimize;
    return options.Has(SceneLoadOptions::OptimizeMeshes);
}

}  // namespace

bool Scene::LoadMesh(const DataNode& definition, SceneNode& node)
{
    std::unique_ptr<MaterialSet> material;
    String materialName;
    if (ReadChildText(definition, "MaterialName", materialName))
    {
        material = std::make_unique<MaterialSet>();
        materialLibrary_.Find(materialName, *material);
    }

    MeshKeys keys;
    SkinKeys skinKeys;
    if (!ReadMeshKeys(definition, keys))
        return false;
    const SkinKeysResult skinned = ReadSkinKeys(definition, keys, skinKeys);
    if (skinned == SkinKeysResult::Damaged)
        return false;

    auto mesh = std::make_unique<MeshData>();
    mesh->SetName(definition.GetName());
    if (!mesh->Vertices().Adopt(keys.vertexCount, keys.format, TakeData(*keys.vertices),
                                keys.vertices->GetDataSize()) ||
        !mesh->Indices().Adopt(keys.indexCount, keys.indexSize, TakeData(*keys.indices),
                               keys.indices->GetDataSize()))
        return false;
    if (keys.adjacency != nullptr)
        mesh->AdoptAdjacency(TakeData(*keys.adjacency), keys.adjacency->GetDataSize());
    mesh->ComputeBounds();
    MeshData* made = mesh.get();
    ownedMeshes_.push_back(std::move(mesh));
    meshes_.Insert(definition.GetName(), made);

    SkinRecord* skin = nullptr;
    if (skinned == SkinKeysResult::Sound)
    {
        MoveToBindPose(*made, node);
        ownedSkins_.push_back(MakeSkinRecord(skinKeys, keys.vertexCount));
        skin = ownedSkins_.back().get();
    }
    // Only whole triangles can be reordered; a mesh that cannot be optimised
    // (no adjacency, D3DX refusing it) is drawn as it stands.
    if (WantsOptimizing(definition, loadOptions_) && keys.indexCount % 3 == 0)
    {
        if (skin != nullptr)
            made->Optimize(&skin->vertexBoneOffsets, &skin->vertexBoneCounts);
        else
            made->Optimize();
    }
    return CreateMeshRenderable(definition, node, material.get(), made, skin);
}

bool Scene::CreateMeshRenderable(const DataNode& definition, SceneNode& node, const MaterialSet* material,
                                 MeshData* mesh, SkinRecord* skin)
{
    LoadMaterialStates(definition, node, material);

    GeometryDesc desc;
    const VertexFormat format = mesh->DefaultVertexFormat();
    desc.SetFromMesh(*mesh, &format, skin != nullptr);
    Usages usages{skin != nullptr ? kDynamicUsage : kStaticUsage, kStaticUsage};
    PropNameSet words;
    if (CollectPropNames(&definition, String("Usage"), words, true))
        usages = UsagesFromWords(words);
    BufferDesc& vertexBuffer = desc.streams[0];
    vertexBuffer.usage = usages.vertices;
    desc.indices.usage = usages.indices;
    vertexBuffer.options |= BufferDesc::OptionUsage;
    desc.indices.options |= BufferDesc::OptionUsage;

    bool align = false;
    if (PropIsOne(definition, "VertexAlign32", align) && align)
    {
        const std::int32_t stride = (vertexBuffer.stride + kVertexAlignment - 1) / kVertexAlignment * kVertexAlignment;
        vertexBuffer.stride = stride;
        vertexBuffer.size = ClampToInt32(static_cast<std::int64_t>(mesh->Vertices().GetCount()) * stride);
    }

    MeshRenderable* renderable = nullptr;
    if (skin != nullptr)
    {
        auto* skinnedRenderable = new SkinnedMeshRenderable;
        skinnedRenderable->SetSource(mesh, skin);
        // Appended: the bones are bound in creation order.
        if (!skinned_.IsEmpty())
            skinned_.SetCursor(skinned_.First()->prev);
        skinned_.Push(skinnedRenderable);
        renderable = skinnedRenderable;
    }
    else
    {
        renderable = new MeshRenderable;
    }
    renderable->SetMeshData(mesh);
    renderable->GetGeometryDesc().Assign(desc);
    renderable->UpdateBoundingBox();
    ReplaceRenderable(node, renderable);
    return true;
}
