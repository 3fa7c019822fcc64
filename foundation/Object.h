#pragma once

#include "foundation/TypeRegistry.h"

// Base of the engine's counted and castable objects: a reference count, an owner told when the count drops
// to zero, and an observer told when the object dies. Classes that implement several interfaces derive
// from Object as a virtual base, so that every object has exactly one Object part.
//
// The count never deletes the object: whoever made it deletes it.
class Object
{
public:
    Object() = default;
    // A copy is a new object: its own count of 0, no owner and no observer.
    Object(const Object&) {}
    Object& operator=(const Object&) { return *this; }
    // Tells the observer, when one is set, with this object's Object part.
    virtual ~Object();

    // Called on the owner when an owned object's count drops to zero. The default does nothing.
    virtual void OnUnreferenced(Object* object);
    // Called on the observer when an observed object is being destroyed. The default does nothing.
    virtual void OnDestroyed(Object* object);
    // Answers a type id with the matching part of this object: writes it to out and returns true; returns
    // false and leaves out untouched when the object has no such part. A class answers its own id, then
    // the ids of the bases it answers for, then hands on to Object::Cast, which answers Object's id.
    virtual bool Cast(int typeId, void*& out);

    void AddRef() { ++refCount_; }
    // Drops one reference (never below 0); at 0 the owner, when set, is told. Never deletes the object.
    void Release();
    int GetRefCount() const { return refCount_; }
    // One observer per object; a later call replaces the earlier one.
    void SetObserver(Object* observer) { observer_ = observer; }

protected:
    Object* owner_ = nullptr;

private:
    int refCount_ = 0;
    Object* observer_ = nullptr;
};

// The usual first step of a Cast override: answers typeId with object (as T) when it is T's id.
template <typename T>
bool CastAs(T* object, int typeId, void*& out)
{
    if (typeId != TypeRegistry::TypeId<T>())
        return false;
    out = object;
    return true;
}
