#pragma once
// Light combinations of an effect material: every mix of light counts per light type within
// a light budget, and the macros that select one mix in an effect source.

#include <cstdint>

#include "foundation/Array.h"
#include "foundation/OrderedMap.h"
#include "foundation/String.h"
#include "render/EffectDescriptor.h"

// One light type an effect material handles, keyed by its name ("DIR", "POINT").
struct LightTypeSpec
{
    int32_t startCount = 0;
    int32_t maximumCount = 0;
    // Attributes each light of the type hands to the pixel stage in its own texture coordinate.
    Array<String> perLightAttributes{0, Array<String>::DefaultGrowStep};
    // Attributes all lights of the type share, one texture coordinate for the type.
    Array<String> sharedAttributes{0, Array<String>::DefaultGrowStep};
};

// Light types by name, in the order they were added (the order of the slot numbers).
using LightTypeTable = OrderedMap<String, LightTypeSpec>;

// Steps counts (one per type) to the next combination between starts and maxima whose sum
// stays within budget. False when counts held the last combination.
bool NextLightCombination(int32_t* counts, const int32_t* starts, const int32_t* maxima, int32_t typeCount,
                          int32_t budget);

// Appends the macros of one combination: per type in table order, one macro per light (type
// name and slot number, counted over all types from 1, e.g. "DIR1"), then "NUM" + type name
// with the count; then "TEXCOORDS" listing the attributes' texture coordinates from
// firstTexCoord on; then "PS_MODEL" with the pixel-shader model the material's needs call for.
void AppendLightMacros(Array<MacroDefinition>& macros, const LightTypeTable& types, const int32_t* counts,
                       int32_t firstTexCoord, int32_t shaderBudget);
