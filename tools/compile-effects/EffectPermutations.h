#pragma once

#include <string>
#include <vector>

namespace varnholm::effects
{

// One preprocessor macro of a compile: name and definition (empty defines the name as empty).
struct Macro
{
    std::string name;
    std::string definition;

    bool operator==(const Macro&) const = default;
};
using MacroSet = std::vector<Macro>;

// A light type an effect handles: its name ("DIR", "POINT") and the fewest and most lights of
// it one compile takes.
struct LightType
{
    std::string name;
    int start = 0;
    int maximum = 0;
};

// The macro sets an effect material compiles its effect with, in the engine's order: every
// combination of light counts per type within `budget` lights, each as the macros
// <TYPE><slot> (empty) for each light, slots numbered across the types from 1, and
// NUM<TYPE> <count> after each type's lights; then TEXCOORDS (empty: no light needs extra
// vertex data) and PS_MODEL, the pixel-shader model the shader budget allows.
std::vector<MacroSet> LightPermutations(const std::vector<LightType>& types, int budget, int shaderBudget);

// Steps counts to the next combination of light counts (start counts first); false after the
// last one. The order: the first type counts up fastest; once the total reaches the budget,
// the first type that is above its start gives one light to the next type.
bool NextLightCombination(std::vector<int>& counts, const std::vector<int>& start, const std::vector<int>& maximum,
                          int budget);

// File name of an effect compiled with a macro set, beside its source in a folder named after
// the source's title: "<title> <names and definitions run together>.fxo", every ':' a blank.
std::string CompiledEffectName(const std::string& title, const MacroSet& macros);

}  // namespace varnholm::effects
