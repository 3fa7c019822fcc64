#pragma once
// The interface of everything a scene node can hold and draw: meshes, skinned
// meshes and particle renderables. Each carries its own box in object space,
// free-form properties, the object that shares it (a GUI mesh group) and a
// disabled mark that is never cleared.

#include "foundation/AxisBox.h"
#include "foundation/Object.h"
#include "foundation/PropertyNode.h"
#include "foundation/Status.h"

class DrawContext;
class MaterialSet;

class SceneObject : public virtual Object, public virtual BoundingBox
{
public:
    SceneObject() = default;
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject() override = default;

    // Draws with the set, whose first member points to the item's draw context.
    virtual Status Draw(MaterialSet& materials) = 0;
    // Marks the object disabled for good: a disabled object draws nothing.
    virtual void Disable() { disabled_ = true; }
    bool IsDisabled() const { return disabled_; }

    // The object that shares this one (not owned); null when none.
    void SetOwner(Object* owner) { sharedBy_ = owner; }
    Object* GetOwner() const { return sharedBy_; }
    PropertyNode& GetProperties() { return properties_; }

    bool Cast(int typeId, void*& out) override;

private:
    PropertyNode properties_;
    Object* sharedBy_ = nullptr;
    bool disabled_ = false;
};

// Draws object with materials pointed at context for the duration of the
// draw; the set's previous context is put back afterwards, so that no set is
// left pointing at a context that dies after the draw.
Status DrawWithContext(SceneObject& object, MaterialSet& materials, DrawContext& context);
