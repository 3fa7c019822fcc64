#include "gui/DeferredActionSet.h"

DeferredActionSet::~DeferredActionSet()
{
    DeleteAll();
}

void DeferredActionSet::Add(std::unique_ptr<Callback> action)
{
    if (action == nullptr || actions_.Contains(action.get()))
        return;
    // New entries go after the newest, so the ring keeps the order of adding.
    if (actions_.count > 0)
        actions_.cursor = actions_.first->prev;
    actions_.Insert(action.release());
}

void DeferredActionSet::RunAndDestroy()
{
    auto* entry = actions_.first;
    for (int i = 0; i < actions_.count; ++i, entry = entry->next)
        entry->key->Invoke();
    DeleteAll();
}

void DeferredActionSet::DeleteAll()
{
    actions_.ClearDeletingKeys();
}
