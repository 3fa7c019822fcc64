/*
 * Builds the macro sets that effects are compiled with, one for each combination of per-type light
 * counts. NextLightCombination steps a counts vector in place, and LightPermutations turns each
 * step into an ordered macro list. CompiledEffectName turns such a list into a file name. The
 * macro order matters, because the name is made by running the macros together.
 */
#include "EffectPermutations.h"

#include <algorithm>
#include <numeric>

namespace varnholm::effects
{
namespace
{

std::string PixelShaderModel(int texCoordIndex, int shaderBudget)
{
    // Picks the first model whose limits both arguments meet; e.g. a budget of 11 with index 0
    // gives ps_1_1, and budgets above 20 give an empty name.
    if (texCoordIndex <= 4 && shaderBudget <= 11)
        return "ps_1_1";
    if (texCoordIndex <= 6 && shaderBudget <= 14)
        return "ps_1_4";
    if (shaderBudget <= 20)
        return "ps_2_0";
    return std::string();
}

}  // namespace

bool NextLightCombination(std::vector<int>& counts, const std::vector<int>& start, const std::vector<int>& maximum,
                          int budget)
{
    const size_t n = counts.size();
    size_t j = 0;
    // Only a combination that has used the whole budget gives lights away; below the budget the
    // loop just counts up from the first type.
    if (std::accumulate(counts.begin(), counts.end(), 0) == budget)
    {
        while (j < n && counts[j] == start[j])
            ++j;
        if (j + 1 >= n)
            return false;
        if (counts[j] != maximum[j])
        {
            // Worked through with two types, maxima 3 and budget 3: {2,1} totals 3, so the first
            // type drops to 1 and the loop raises the second: {1,2}; from {1,2} the same step
            // gives {0,3}, where the first type is at its start and the function returns false.
            --counts[j];
            ++j;
        }
    }
    for (; j < n; ++j)
    {
        if (counts[j] != maximum[j])
        {
            ++counts[j];
            return true;
        }
        // A type at its maximum goes back to its start and the carry moves on to the next type,
        // like a digit in counting.
        counts[j] = start[j];
    }
    return false;
}

std::vector<MacroSet> LightPermutations(const std::vector<LightType>& types, int budget, int shaderBudget)
{
    std::vector<int> start, maximum;
    const int startTotal = std::accumulate(types.begin(), types.end(), 0,
                                           [](int sum, const LightType& type) { return sum + type.start; });
    for (const LightType& type : types)
    {
        start.push_back(type.start);
        // Caps each type by the budget left after the start counts; with every start at 0 this is
        // just min(maximum, budget).
        maximum.push_back(std::min(type.maximum, budget - type.start - startTotal));
    }

    std::vector<MacroSet> sets;
    std::vector<int> counts = start;
    // A do-while, so the start combination is always emitted, even when no further step exists.
    do
    {
        MacroSet macros;
        int slot = 1;
        for (size_t t = 0; t < types.size(); ++t)
        {
            for (int light = 0; light < counts[t]; ++light)
                macros.push_back({types[t].name + std::to_string(slot++), ""});
            macros.push_back({"NUM" + types[t].name, std::to_string(counts[t])});
        }
        // No light type of ours needs per-light vertex data, so no texture coordinates are added.
        macros.push_back({"TEXCOORDS", ""});
        // Passes index 0, so the model depends only on shaderBudget.
        macros.push_back({"PS_MODEL", PixelShaderModel(0, shaderBudget)});
        sets.push_back(std::move(macros));
    } while (NextLightCombination(counts, start, maximum, budget));
    return sets;
}

std::string CompiledEffectName(const std::string& title, const MacroSet& macros)
{
    std::string name = title + " ";
    for (const Macro& macro : macros)
        name += macro.name + macro.definition;
    std::replace(name.begin(), name.end(), ':', ' ');
    return name + ".fxo";
}

}  // namespace varnholm::effects
