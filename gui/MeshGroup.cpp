/*
 * Keeps a list of shared meshes, each paired with the holders that asked for it and the material
 * set each holder gave. GetShared reuses a mesh when its front holder's set equals the caller's
 * and its geometry has desc's vertex format, adding one reference and one holder; otherwise it can
 * build a new mesh. Release removes a holder and one reference, and deletes the mesh and its entry
 * once the count reaches zero. DrawShared draws each mesh with the set of its front holder.
 */
#include "gui/MeshGroup.h"

#include <algorithm>
#include <memory>

#include "render/GeometryDesc.h"
#include "render/MaterialSet.h"
#include "scene/MeshRenderable.h"

MeshGroup::~MeshGroup() = default;

MeshRenderable* MeshGroup::GetShared(const void* holder, const GeometryDesc& desc, MaterialSet* materials,
                                     bool create)
{
    // Rejecting a null set here means no Holder ever stores null, which DrawShared relies on when
    // it dereferences the front holder's set.
    if (materials == nullptr)
        return nullptr;
    for (Shared& shared : meshes_)
    {
        // Only the front holder's set is compared, so an entry whose holders are all gone is never
        // matched again, even if its mesh is still referenced.
        if (!shared.holders.empty() && shared.holders.front().materials->Equals(*materials) &&
            shared.mesh->GetGeometryDesc().vertexFormat.Equals(desc.vertexFormat))
        {
            shared.mesh->AddRef();
            shared.holders.push_back(Holder{holder, materials});
            return shared.mesh;
        }
    }
    if (!create)
        return nullptr;
    auto mesh = std::make_unique<MeshRenderable>();
    // The reference is taken before CreateGeometry; if that fails, the unique_ptr deletes the mesh
    // on return.
    mesh->AddRef();
    if (!mesh->CreateGeometry(desc))
        return nullptr;
    // Shared meshes are compared by their description's format.
    mesh->GetGeometryDesc().Assign(desc);
    mesh->SetOwner(this);
    meshes_.push_back(Shared{mesh.get(), {Holder{holder, materials}}});
    // Ownership passes to the reference count: Release deletes the mesh when the last reference
    // goes, not the group.
    return mesh.release();
}

std::vector<MeshGroup::Shared>::iterator MeshGroup::Find(const MeshRenderable* mesh)
{
    return std::find_if(meshes_.begin(), meshes_.end(), [mesh](const Shared& shared) { return shared.mesh == mesh; });
}

bool MeshGroup::Release(const void* holder, MeshRenderable* mesh)
{
    const auto shared = Find(mesh);
    if (shared == meshes_.end())
        return false;
    auto& holders = shared->holders;
    // Only the first entry for a holder is removed, and the reference is dropped even when the
    // holder is not listed.
    const auto held = std::find_if(holders.begin(), holders.end(), [holder](const Holder& h) { return h.holder == holder; });
    if (held != holders.end())
        holders.erase(held);
    mesh->Release();
    if (mesh->GetRefCount() == 0)
    {
        // The entry is erased before the delete, so meshes_ never keeps a pointer to a freed mesh.
        meshes_.erase(shared);
        delete mesh;
    }
    return true;
}

Status MeshGroup::DrawShared()
{
    Status status = StatusOk;
    for (Shared& shared : meshes_)
    {
        // A mesh only a foreign reference keeps has no set left to draw with.
        if (!shared.holders.empty())
            status.Combine(shared.mesh->Draw(*shared.holders.front().materials));
    }
    return status;
}

void MeshGroup::Disable()
{
    SceneObject::Disable();
    for (Shared& shared : meshes_)
        shared.mesh->Disable();
}
