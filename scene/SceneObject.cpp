/*
 * Lets a scene object answer type casts and draw against a given context without leaving the
 * material set pointing at it.
 */
#include "scene/SceneObject.h"

#include "foundation/TypeRegistry.h"
#include "render/MaterialSet.h"

bool SceneObject::Cast(int typeId, void*& out)
{
    return CastIfType(this, typeId, out) || Object::Cast(typeId, out);
}

Status DrawWithContext(SceneObject& object, MaterialSet& materials, DrawContext& context)
{
    DrawContext* previous = materials.drawContext;
    materials.drawContext = &context;
    const Status result = object.Draw(materials);
    // The result is kept first, so the old context is restored whether Draw succeeds or fails.
    materials.drawContext = previous;
    return result;
}
