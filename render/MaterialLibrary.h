#pragma once
// A scene's table of named material sets: the scene loader stores each
// material of the scene file under its name and copies it into the nodes
// that name it. Names are compared case-sensitively, byte by byte.

#include "foundation/OrderedMap.h"
#include "foundation/String.h"
#include "render/MaterialSet.h"

class MaterialLibrary : public OrderedMap<String, MaterialSet>
{
public:
    MaterialLibrary() : OrderedMap(true) {}

    // Copies the set stored under the name into set and returns true; an
    // unknown name returns false and leaves set as it was.
    bool Find(const String& name, MaterialSet& set) const { return OrderedMap::Find(name, set); }
    // Stores a copy of the set under the name, replacing the set already stored there.
    void Insert(const String& name, const MaterialSet& set) { OrderedMap::Insert(name, set); }
    // Destroys every stored set.
    void ClearAndDestroy() { Clear(); }
};
