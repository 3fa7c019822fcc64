/*
 * Owns named property nodes, created on first lookup and deleted together when the registry is
 * destroyed.
 */
#include "gui/StyleRegistry.h"

StyleRegistry TheStyleRegistry;

StyleRegistry::~StyleRegistry()
{
    styles_.ClearDeletingValues();
}

PropertyNode* StyleRegistry::FindOrCreate(const String& name)
{
    if (PropertyNode* style = styles_.Get(name))
        return style;
    auto* style = new PropertyNode;
    styles_.Insert(name, style);
    return style;
}
