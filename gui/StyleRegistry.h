#pragma once

#include "foundation/OrderedMap.h"
#include "foundation/PropertyNode.h"
#include "foundation/String.h"

// The global table of named property sets that layouts attach to windows
// under "Styles". Owns its sets; names are case-sensitive.
class StyleRegistry
{
public:
    StyleRegistry() = default;
    StyleRegistry(const StyleRegistry&) = delete;
    StyleRegistry& operator=(const StyleRegistry&) = delete;
    ~StyleRegistry();

    // The named style, created empty when missing. Never null.
    PropertyNode* FindOrCreate(const String& name);
    PropertyNode* Find(const String& name) const { return styles_.Get(name); }

private:
    OrderedMap<String, PropertyNode*> styles_{true};
};

// The program's style table, built before the entry function runs.
extern StyleRegistry TheStyleRegistry;
