#pragma once

#include <string>
#include <vector>

#include "foundation/Array.h"
#include "render/EffectDescriptor.h"

namespace varnholm::effects
{

// One compile of an effect source: its macros and the compiled file's name (beside the source,
// in the folder named after the source's title).
struct EffectSet
{
    Array<MacroDefinition> macros;
    std::string fileName;
};

// The compiles the parallax material asks for, in its order: light types DIR and POINT with
// up to three lights each and three in all, no extra vertex data, shader budget 11: nine sets.
std::vector<EffectSet> ParallaxEffectSets(const std::string& sourcePath);

}  // namespace varnholm::effects
