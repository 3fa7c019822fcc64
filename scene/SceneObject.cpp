#include "scene/SceneObject.h"

#include "foundation/TypeRegistry.h"

bool SceneObject::Cast(int typeId, void*& out)
{
    return CastIfType(this, typeId, out) || Object::Cast(typeId, out);
}
