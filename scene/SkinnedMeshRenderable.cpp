/*
 * Skins a mesh on the processor. BindBones turns the skin record's bone names into pointers to
 * those nodes' skin matrices. Each Draw then runs a matrices-only pass over the bones subtree. It
 * blends the source vertices into the vertex buffer of every geometry conversion the material
 * layers select, and only then draws the mesh. The bone matrix pointers link BindBones to Skin,
 * and Skin refuses while none are bound, so SetSource and BindBones must come before the first
 * useful draw.
 */
#include "scene/SkinnedMeshRenderable.h"

#include <algorithm>
#include <cstring>

#include "d3dx9math.h"
#include "foundation/TypeRegistry.h"
#include "render/DrawContext.h"
#include "render/GeometryCache.h"
#include "render/MaterialSet.h"
#include "render/MeshData.h"
#include "scene/SceneNode.h"
#include "scene/SkinRecord.h"
#include "scene/TraversalContext.h"

namespace
{

// Where one three-float element lies in a vertex layout; absent when the
// layout has no such element or holds it in another type.
struct Float3Element
{
    bool present = false;
    int stream = 0;
    int offset = 0;
};

Float3Element FindFloat3(const VertexFormat& format, BYTE usage)
{
    Float3Element found;
    // Only usage index 0 is looked at, so a second position or normal set in the layout is never
    // used.
    const int index = format.FindElement(usage, 0);
    if (index < 0)
        return found;
    const D3DVERTEXELEMENT9& element = format.GetElements()[index];
    // An element stored in another type counts as absent, so its bytes are never read as three
    // floats.
    if (element.Type != D3DDECLTYPE_FLOAT3)
        return found;
    found.present = true;
    found.stream = element.Stream;
    found.offset = element.Offset;
    return found;
}

Vector3 ReadVector(const std::uint8_t* at)
{
    Vector3 v;
    // Copying through memcpy reads the floats from any byte position a stream offset and stride
    // produce, without needing alignment.
    std::memcpy(&v.x, at, 3 * sizeof(float));
    return v;
}

void WriteVector(std::uint8_t* at, const Vector3& v)
{
    std::memcpy(at, &v.x, 3 * sizeof(float));
}

}  // namespace

bool SkinnedMeshRenderable::Cast(int typeId, void*& out)
{
    return CastIfType(this, typeId, out) || MeshRenderable::Cast(typeId, out);
}

bool SkinnedMeshRenderable::BindBones(SceneNode* bonesRoot)
{
    if (source_ == nullptr || skin_ == nullptr)
        return false;
    // The root is kept even when binding fails, so UpdateBones still runs the bones pass for it.
    bonesRoot_ = bonesRoot;
    const Array<String>& names = skin_->boneNames;
    // Sized first so that slot i holds bone i's matrix, matching the bone numbers in the weight
    // pairs.
    boneMatrices_.Resize(names.Count());
    for (int i = 0; i < names.Count(); ++i)
    {
        SceneNode* bone = bonesRoot != nullptr ? bonesRoot->FindByName(names[i]) : nullptr;
        if (bone == nullptr)
        {
            // Emptied on any missing bone, so Skin fails instead of blending with a partial set.
            boneMatrices_.Resize(0);
            return false;
        }
        boneMatrices_[i] = &bone->GetSkinMatrix();
    }
    return true;
}

bool SkinnedMeshRenderable::Skin()
{
    SharedPtr<GeometryBatch> geometry = GetGeometry();
    // The buffers must exist before the stream buffer and its first block can be fetched below.
    if (!geometry || !GeometryCache::Instance().EnsureBuffers(geometry))
        return false;
    if (boneMatrices_.Count() == 0 || source_ == nullptr || skin_ == nullptr)
        return false;

    const VertexData& vertices = source_->Vertices();
    const VertexFormat& sourceFormat = vertices.GetFormat();
    const VertexFormat& targetFormat = geometry->GetVertexFormat();
    const Float3Element sourcePosition = FindFloat3(sourceFormat, D3DDECLUSAGE_POSITION);
    const Float3Element targetPosition = FindFloat3(targetFormat, D3DDECLUSAGE_POSITION);
    // Only the first stream's buffer is written.
    if (!sourcePosition.present || !targetPosition.present || targetPosition.stream != 0)
        return false;
    const Float3Element sourceNormal = FindFloat3(sourceFormat, D3DDECLUSAGE_NORMAL);
    const Float3Element targetNormal = FindFloat3(targetFormat, D3DDECLUSAGE_NORMAL);
    const bool writeNormals = sourceNormal.present && targetNormal.present && targetNormal.stream == 0;

    GrowableBuffer* buffer = geometry->GetStreamBuffer(0);
    BufferBlock* block = buffer != nullptr ? buffer->FirstBlock() : nullptr;
    const int count = vertices.GetCount();
    const int targetStride = targetFormat.GetStride(0);
    // The block must hold every vertex, e.g. 100 vertices at a stride of 32 need 3200 bytes. The
    // product is taken in 64 bits so a large count cannot overflow int.
    if (block == nullptr || block->IsFree() ||
        static_cast<std::int64_t>(block->GetSize()) < static_cast<std::int64_t>(count) * targetStride)
        return false;
    void* locked = nullptr;
    if (!block->Lock(0, locked) || locked == nullptr)
        return false;

    const std::uint8_t* positions = vertices.GetStream(sourcePosition.stream) + sourcePosition.offset;
    const int positionStride = sourceFormat.GetStride(sourcePosition.stream);
    const std::uint8_t* normals =
        writeNormals ? vertices.GetStream(sourceNormal.stream) + sourceNormal.offset : nullptr;
    const int normalStride = writeNormals ? sourceFormat.GetStride(sourceNormal.stream) : 0;
    auto* target = static_cast<std::uint8_t*>(locked);
    const Array<std::int32_t>& offsets = skin_->vertexBoneOffsets;
    const Array<std::int32_t>& counts = skin_->vertexBoneCounts;
    const Array<BoneWeight>& weights = skin_->boneWeights;

    // Only the position and normal bytes of each target vertex are written; the rest of the locked
    // vertex is left as it was.
    for (int v = 0; v < count; ++v, target += targetStride)
    {
        const Vector3 p = ReadVector(positions + static_cast<std::ptrdiff_t>(v) * positionStride);
        const Vector3 n = writeNormals ? ReadVector(normals + static_cast<std::ptrdiff_t>(v) * normalStride) : Vector3();
        Vector3 position;
        Vector3 normal;
        // A vertex past the end of the offset or count arrays gets no pairs, and so is written as
        // the zero vector.
        const std::int64_t first = v < offsets.Count() ? offsets[v] : 0;
        const std::int64_t pairs = v < counts.Count() ? counts[v] : 0;
        // Checked in 64 bits. For example, first 10 with 3 pairs needs at least 13 weights,
        // otherwise the whole vertex is left at zero.
        if (first >= 0 && pairs > 0 && first + pairs <= weights.Count())
        {
            for (std::int64_t k = 0; k < pairs; ++k)
            {
                const BoneWeight& pair = weights[static_cast<std::int32_t>(first + k)];
                if (pair.bone < 0 || pair.bone >= boneMatrices_.Count())
                    continue;
                const Matrix& m = *boneMatrices_[pair.bone];
                D3DXVECTOR3 moved;
                // TransformCoord applies the matrix's translation, while TransformNormal below
                // ignores it, as directions must.
                D3DXVec3TransformCoord(&moved, &p, &m);
                // Weights are used as given, not rescaled: two pairs of 0.5 each give the average
                // of the two moved points.
                position += pair.weight * moved;
                if (writeNormals)
                {
                    D3DXVECTOR3 turned;
                    D3DXVec3TransformNormal(&turned, &n, &m);
                    normal += pair.weight * turned;
                }
            }
        }
        WriteVector(target + targetPosition.offset, position);
        if (writeNormals)
        {
            Vector3 unit;
            // A weighted sum of unit normals is usually shorter than one, so it is normalised
            // before being written.
            WriteVector(target + targetNormal.offset, Vector3::Normalize(unit, normal));
        }
    }
    // A failed unlock makes the whole skin fail.
    return block->Unlock();
}

void SkinnedMeshRenderable::UpdateBones(const DrawContext& context)
{
    if (bonesRoot_ == nullptr || (context.flags & TraversalContext::FlagKeepBones) != 0)
        return;
    // A new context gets a fresh pass stamp, so the bone nodes recompute their matrices instead of
    // reusing an earlier pass's. FlagMatricesOnly keeps the pass from culling or drawing items.
    TraversalContext bonesPass;
    bonesPass.flags = TraversalContext::FlagMatricesOnly;
    // Time is copied only when this draw animates; otherwise the bones stay at their current pose.
    if ((context.flags & TraversalContext::FlagAnimate) != 0)
    {
        bonesPass.flags |= TraversalContext::FlagAnimate;
        bonesPass.time = context.time;
    }
    bonesRoot_->Draw(bonesPass);
}

bool SkinnedMeshRenderable::SkinLayerConversions(const MaterialSet& materials)
{
    // Remembers the batches already skinned in this draw. If two layers select the same
    // conversion, Skin runs only once for it.
    const GeometryBatch* skinned[kMaxMaterialLayers] = {};
    int skinnedCount = 0;
    for (int layer = 0; layer < LayerCount(materials); ++layer)
    {
        // SelectGeometry changes which geometry GetGeometry returns, and Skin writes into that
        // one, so selecting must come first.
        if (!SelectGeometry(EffectForLayer(materials, layer)))
            return false;
        const GeometryBatch* batch = GetGeometry().Get();
        if (std::find(skinned, skinned + skinnedCount, batch) != skinned + skinnedCount)
            continue;
        if (!Skin())
            return false;
        skinned[skinnedCount++] = batch;
    }
    return true;
}

Status SkinnedMeshRenderable::Draw(MaterialSet& materials)
{
    // The context comes from DrawWithContext; without it there are no pass flags to update the
    // bones with.
    if (materials.drawContext == nullptr)
        return StatusFail;
    // A disabled mesh returns before its bones are updated or skinned.
    if (IsDisabled())
        return StatusOk;
    UpdateBones(*materials.drawContext);
    if (!SkinLayerConversions(materials))
        return StatusFail;
    return MeshRenderable::Draw(materials);
}
