#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

#include "foundation/ByteBuffer.h"
#include "foundation/String.h"
#include "foundation/TypeRegistry.h"

// One value of any registered type, tagged with its type id: the typed value of a property node.
// Type id, clone routine and storage are set and cleared together; while a value is held the storage
// holds exactly one constructed value of that type.
class AnyValue
{
public:
    // Copy-constructs the value at source into the block at target (a block of the value's size).
    using CloneRoutine = void (*)(const void* source, void* target);

    AnyValue() = default;
    AnyValue(const AnyValue& other) { Copy(other); }
    AnyValue& operator=(const AnyValue& other)
    {
        Copy(other);
        return *this;
    }
    ~AnyValue() { Destroy(); }

    // Stores value: assigned in place when a value of the same type is held; otherwise the old value is
    // destroyed and the new one built in the storage block, which is kept when its size fits.
    template <typename T>
    void Set(const T& value)
    {
        static_assert(alignof(T) <= alignof(std::max_align_t), "storage blocks have the default alignment");
        const int id = TypeRegistry::TypeId<T>();
        if (typeId_ == id)
        {
            *static_cast<T*>(MutableStorage()) = value;
            return;
        }
        // Built first: value may live inside the storage this store replaces.
        T copy(value);
        DestroyHeldValue();
        void* block = storage_.Resize(static_cast<int32_t>(sizeof(T)));
        std::construct_at(static_cast<T*>(block), std::move(copy));
        typeId_ = id;
        clone_ = CloneRoutineOf<T>();
    }

    void StoreString(const String& value) { Set(value); }

    // Copies the held value into out and returns true when it is of type T; otherwise false, out untouched.
    template <typename T>
    bool Get(T& out) const
    {
        if (typeId_ != TypeRegistry::TypeId<T>())
            return false;
        out = *static_cast<const T*>(Storage());
        return true;
    }

    // Makes this a copy of source (type id, clone routine and a cloned value).
    void Copy(const AnyValue& source);
    // Destroys the held value and frees the storage.
    void Destroy();

    int TypeId() const { return typeId_; }
    bool HasValue() const { return typeId_ != -1; }
    CloneRoutine GetCloneRoutine() const { return clone_; }
    int32_t StorageSize() const { return storage_.Size(); }
    const void* Storage() const { return storage_.Data(); }

    // The clone routine of text values.
    static void CloneString(const void* source, void* target);

private:
    void* MutableStorage() { return storage_.Data(); }
    void DestroyHeldValue();

    template <typename T>
    static CloneRoutine CloneRoutineOf()
    {
        if constexpr (std::is_same_v<T, String>)
            return &CloneString;
        else
            return [](const void* source, void* target)
            { std::construct_at(static_cast<T*>(target), *static_cast<const T*>(source)); };
    }

    int typeId_ = -1;
    CloneRoutine clone_ = nullptr;
    ByteBuffer storage_;
};
