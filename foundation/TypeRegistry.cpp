#include "foundation/TypeRegistry.h"

#include <vector>

namespace
{

// Indexed by id; slot 0 is never handed out. Built on first use, so ids may be taken by global
// constructors that run before this file's own; never destroyed, so that values held by global
// objects (a statistics table built before its first value's type was registered) can still be
// destroyed at exit.
std::vector<DestroyRoutine>& DestroyRoutines()
{
    static auto* routines = new std::vector<DestroyRoutine>(1, nullptr);
    return *routines;
}

}  // namespace

int TypeRegistry::Register(DestroyRoutine destroy)
{
    std::vector<DestroyRoutine>& routines = DestroyRoutines();
    routines.push_back(destroy);
    return static_cast<int>(routines.size()) - 1;
}

DestroyRoutine TypeRegistry::GetDestroyRoutine(int typeId)
{
    const std::vector<DestroyRoutine>& routines = DestroyRoutines();
    if (typeId <= 0 || typeId >= static_cast<int>(routines.size()))
        return nullptr;
    return routines[typeId];
}
