#pragma once

#include <memory>

#include "foundation/Callback.h"
#include "foundation/OrderedMap.h"

// Callbacks collected now and run together later, in the order they were
// added, when the owner calls RunAndDestroy. Owns its callbacks; one that is
// already in the set is not added twice. Callbacks never run are freed with
// the set.
class DeferredActionSet
{
public:
    DeferredActionSet() = default;
    DeferredActionSet(const DeferredActionSet&) = delete;
    DeferredActionSet& operator=(const DeferredActionSet&) = delete;
    ~DeferredActionSet();

    void Add(std::unique_ptr<Callback> action);
    // Runs every callback, then frees them and empties the set.
    void RunAndDestroy();
    int Count() const { return actions_.count; }

private:
    void DeleteAll();

    OrderedMap<Callback*> actions_;  // insertion order
};
