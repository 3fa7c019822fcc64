/*
 * Runs the held value's lifetime through routines chosen by its type: a clone routine copies it
 * into a block of the source's size, and the registry supplies the destroy routine.
 */
#include "foundation/AnyValue.h"

void AnyValue::CloneString(const void* source, void* target)
{
    std::construct_at(static_cast<String*>(target), *static_cast<const String*>(source));
}

void AnyValue::DestroyHeldValue()
{
    if (typeId_ == -1)
        return;
    if (const DestroyRoutine destroy = TypeRegistry::GetDestroyRoutine(typeId_))
        destroy(MutableStorage());
    typeId_ = -1;
    clone_ = nullptr;
}

void AnyValue::Destroy()
{
    DestroyHeldValue();
    storage_.Free();
}

void AnyValue::Copy(const AnyValue& source)
{
    // Without this check, Destroy would wipe the source before it is read.
    if (&source == this)
        return;
    Destroy();
    if (!source.HasValue())
        return;
    void* block = storage_.Resize(source.storage_.Size());
    source.clone_(source.Storage(), block);
    typeId_ = source.typeId_;
    clone_ = source.clone_;
}
