#pragma once
// A mesh whose vertices follow bones: before each draw it brings its bone
// nodes up to date and blends the source positions and normals on the
// processor, by each vertex's bone weights, into its vertex buffer.

#include "foundation/Array.h"
#include "scene/MeshRenderable.h"

class SceneNode;
struct Matrix;
struct SkinRecord;

class SkinnedMeshRenderable : public MeshRenderable
{
public:
    SkinnedMeshRenderable() = default;
    ~SkinnedMeshRenderable() override = default;

    // The unskinned geometry and how it hangs on the bones; neither is owned.
    void SetSource(MeshData* source, const SkinRecord* skin)
    {
        source_ = source;
        skin_ = skin;
    }
    // Finds every bone by name under the bones root (depth first, letter case
    // ignored) and keeps pointers to their skin matrices. False, with no bone
    // matrices kept, without a source or skin, or when a bone is missing.
    bool BindBones(SceneNode* bonesRoot);
    // Blends positions and normals into the current geometry's vertex buffer.
    // False when there is nothing to blend into or from: no geometry, buffers
    // or bone matrices, a buffer that cannot be locked or is too small, or a
    // position that is not three floats (in the source or the geometry).
    // Normals are written only when both have them as three floats. A weight
    // range past the weights, or a bone past the bone matrices, is skipped.
    bool Skin();
    // Brings the bones up to date (unless the pass keeps them), skins every
    // conversion a layer of this draw uses, then draws the mesh. Nothing is
    // drawn when skinning fails.
    Status Draw(MaterialSet& materials) override;

    bool Cast(int typeId, void*& out) override;

    int GetBoneCount() const { return boneMatrices_.Count(); }

private:
    void UpdateBones(const DrawContext& context);
    // Skins the conversion of every layer once; false when one could not be skinned.
    bool SkinLayerConversions(const MaterialSet& materials);

    MeshData* source_ = nullptr;
    const SkinRecord* skin_ = nullptr;
    Array<const Matrix*> boneMatrices_;
    SceneNode* bonesRoot_ = nullptr;
};
