#pragma once
// The key of one compiled effect: an effect source compiled with one macro set.

#include <cstdint>

#include "data/FileRef.h"
#include "foundation/Array.h"
#include "foundation/String.h"

class EffectPoolHolder;

// One preprocessor macro handed to the effect compiler.
struct MacroDefinition
{
    String name;
    String definition;
};

struct EffectDescriptor
{
    // Compile from the source even when a compiled file exists.
    bool alwaysCompile = false;
    // Write the compiled effect to its cache file.
    bool saveCompiled = false;
    // The ".fx" file.
    FileRef source;
    Array<MacroDefinition> macros{0, Array<MacroDefinition>::DefaultGrowStep};
    // The holder of the effect pool the effect joins; null for none. Not owned.
    EffectPoolHolder* poolHolder = nullptr;
};

// Macro lists order by count (fewer first), then element by element: name, then definition
// (both case-sensitive). Negative, zero or positive.
int CompareMacroLists(const Array<MacroDefinition>& a, const Array<MacroDefinition>& b);

// The order of maps keyed by descriptors: by source (CompareFileRefs), then by macro list. The
// flags and the pool holder take no part.
struct EffectDescriptorOrder
{
    static int Compare(const EffectDescriptor& a, const EffectDescriptor& b);
};
