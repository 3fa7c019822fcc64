#pragma once
// The opaque GUI meshes that windows share: one mesh per vertex format and
// material set, drawn once per frame for every window that asked for it.
// Each mesh remembers who holds it and with which material set, so that it
// keeps drawing with a set that is still alive when its first holder gives
// it back.

#include <vector>

#include "foundation/Status.h"
#include "scene/SceneObject.h"

class MaterialSet;
class MeshRenderable;
struct GeometryDesc;

class MeshGroup : public SceneObject
{
public:
    MeshGroup() = default;
    // Forgets the meshes: each is deleted by its last release, not by the group.
    ~MeshGroup() override;

    // A mesh of the group drawn with a set equal to materials, in desc's
    // vertex format, now also held by holder with materials. Without one:
    // null, or with create a new mesh whose geometry is made from desc (null
    // when that fails).
    MeshRenderable* GetShared(const void* holder, const GeometryDesc& desc, MaterialSet* materials, bool create);
    // Holder gives the mesh back: the mesh loses that holder and one
    // reference, and is deleted when no reference is left. False when the
    // mesh is not in the group.
    bool Release(const void* holder, MeshRenderable* mesh);
    int GetCount() const { return static_cast<int>(meshes_.size()); }

    // Every mesh draws with the set of its earliest remaining holder; the
    // results are combined.
    Status DrawShared();
    Status Draw(MaterialSet&) override { return DrawShared(); }
    // Marks the group and every mesh disabled.
    void Disable() override;

private:
    struct Holder
    {
        const void* holder = nullptr;
        MaterialSet* materials = nullptr;
    };
    struct Shared
    {
        MeshRenderable* mesh = nullptr;
        std::vector<Holder> holders;
    };

    std::vector<Shared>::iterator Find(const MeshRenderable* mesh);

    std::vector<Shared> meshes_;
};
