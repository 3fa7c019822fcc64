/*
 * Lists the compiles of the parallax material: for each light-count combination that the render
 * library's NextLightCombination yields, the macros and the file name that EffectCacheFileName
 * gives that set.
 */
#include "EffectSets.h"

#include <algorithm>

#include "render/EffectCache.h"
#include "render/LightCombinations.h"

namespace varnholm::effects
{
namespace
{

constexpr int32_t kMaximumPerType = 3;
constexpr int32_t kLightBudget = 3;
constexpr int32_t kShaderBudget = 11;

}  // namespace

std::vector<EffectSet> ParallaxEffectSets(const std::string& sourcePath)
{
    LightTypeTable types;
    LightTypeSpec lightType;
    lightType.maximumCount = kMaximumPerType;
    types.Insert("DIR", lightType);
    types.Insert("POINT", lightType);

    // Each type's maximum, less what the start counts take from the budget (all start at 0).
    const int32_t starts[] = {0, 0};
    // Each type's count is capped at min(3, 3) = 3.
    int32_t maxima[] = {std::min(kMaximumPerType, kLightBudget), std::min(kMaximumPerType, kLightBudget)};
    int32_t counts[] = {0, 0};

    std::vector<EffectSet> sets;
    do
    {
        EffectSet set;
        AppendLightMacros(set.macros, types, counts, 0, kShaderBudget);
        // Names come from the engine's own cache naming, so a compiled file lies where the engine
        // looks for that macro set.
        set.fileName = EffectCacheFileName(sourcePath.c_str(), set.macros).Text();
        sets.push_back(std::move(set));
    } while (NextLightCombination(counts, starts, maxima, 2, kLightBudget));
    return sets;
}

}  // namespace varnholm::effects
