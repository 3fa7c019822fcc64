#pragma once
// How a scene file is loaded: the pose name under which the file's node
// transforms are kept, and the load flags.

#include <cstdint>

#include "foundation/String.h"

struct SceneLoadOptions
{
    // Bits of the load flags.
    enum Flag : std::int32_t
    {
        OptimizeMeshes = 1,     // reorder meshes for the vertex cache unless a mesh's "OptimizeMesh" says otherwise
        SaveNormalMaps = 2,     // write a bump map's generated normal map as a DDS file beside its height map
        TryExtensions = 4,      // texture requests try other image extensions
        SkipReflectAndBump = 8, // no reflection or bump maps (refraction maps still load)
    };

    // No animation name; flags 3 when the engine options ask for saved
    // normal maps (the default), else 1.
    SceneLoadOptions();

    bool Has(Flag flag) const { return (flags & flag) != 0; }

    String animationName;
    std::int32_t flags;
};
