#pragma once

#include <memory>
#include <type_traits>

// Destroys a value in place without freeing its memory.
using DestroyRoutine = void (*)(void* value);

// Shared body of every routine that has nothing to do (the destroy routine of plain values among them).
inline void DoNothing(void* = nullptr) {}

// Shared body that hands its argument back unchanged.
template <typename T>
T* ReturnSelf(T* self)
{
    return self;
}

// Shared body that answers false whatever it is asked.
inline bool ReturnFalse(const void* = nullptr)
{
    return false;
}

// The engine's replacement for the compiler's run-time type information: every type that takes part in
// casting or in typed values gets a small id on first use, counting from 1 in the order the types are
// first asked for, together with a routine that destroys a value of the type in place. Ids depend on
// that order: they are never stored.
class TypeRegistry
{
public:
    // The id of T, taken on the first call.
    template <typename T>
    static int TypeId()
    {
        return IdOf<std::remove_cv_t<T>>();
    }

    // The destroy routine kept for an id; null for an id that was never handed out.
    static DestroyRoutine GetDestroyRoutine(int typeId);

private:
    template <typename T>
    static int IdOf()
    {
        // Constant-initialised, so the check costs no guard; one thread takes ids.
        static int id = 0;
        static bool taken = false;
        if (!taken)
        {
            taken = true;
            id = Register(DestroyRoutineOf<T>());
        }
        return id;
    }

    template <typename T>
    static DestroyRoutine DestroyRoutineOf()
    {
        if constexpr (std::is_trivially_destructible_v<T>)
            return &DoNothing;
        else if constexpr (std::is_destructible_v<T>)
            return [](void* value) { std::destroy_at(static_cast<T*>(value)); };
        else
            return nullptr;
    }

    static int Register(DestroyRoutine destroy);
};

// One step of an Object::Cast answer: when typeId is T's id, writes self (as T*) to out and returns true;
// otherwise returns false and leaves out untouched.
template <typename T>
bool CastIfType(T* self, int typeId, void*& out)
{
    if (typeId != TypeRegistry::TypeId<T>())
        return false;
    out = self;
    return true;
}
