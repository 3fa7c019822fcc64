/*
 * Defines Object's out-of-line members: the destructor notifies any observer, Release counts down
 * and tells the owner, and Cast answers only Object's own id.
 */
#include "foundation/Object.h"

#include "foundation/TypeRegistry.h"

Object::~Object()
{
    if (observer_ != nullptr)
        observer_->OnDestroyed(this);
}

void Object::OnUnreferenced(Object*) {}

void Object::OnDestroyed(Object*) {}

bool Object::Cast(int typeId, void*& out)
{
    if (typeId != TypeRegistry::TypeId<Object>())
        return false;
    out = this;
    return true;
}

void Object::Release()
{
    // At zero the count stays zero, so each further Release tells the owner again.
    if (refCount_ > 0)
        --refCount_;
    if (refCount_ == 0 && owner_ != nullptr)
        owner_->OnUnreferenced(this);
}
