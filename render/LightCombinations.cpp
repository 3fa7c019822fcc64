/*
 * Steps through light-count combinations like an odometer over the types, kept within a total
 * budget. For one combination it builds preprocessor macros: one define per light slot, a count
 * per type, a texture-coordinate list, and a pixel-shader model chosen from the coordinates used
 * and a shader budget.
 */
#include "render/LightCombinations.h"

#include "foundation/OrderedMap.h"

bool NextLightCombination(int32_t* counts, const int32_t* starts, const int32_t* maxima, int32_t typeCount,
                          int32_t budget)
{
    int32_t sum = 0;
    for (int32_t t = 0; t < typeCount; ++t)
        sum += counts[t];
    int32_t j = 0;
    // A full budget cannot take another light, so one is moved to a later type. Trace with starts
    // {0,0}, maxima {2,2}, budget 2: {1,1} becomes {0,1}, then the increment loop gives {0,2}.
    // From {0,2}, j reaches the last type and the function returns false.
    if (sum == budget)
    {
        // The budget is spent: take one light from the first type above its start and carry on
        // from the type after it.
        while (j < typeCount && counts[j] == starts[j])
            ++j;
        // When only the last type is above its start, no later type can take the light.
        if (j >= typeCount - 1)
            return false;
        if (counts[j] != maxima[j])
        {
            --counts[j];
            ++j;
        }
    }
    // The first type below its maximum is incremented; each maxed type passed on the way is reset
    // to its start, like a carry.
    for (; j < typeCount; ++j)
    {
        if (counts[j] != maxima[j])
        {
            ++counts[j];
            return true;
        }
        counts[j] = starts[j];
    }
    return false;
}

namespace
{

void AppendMacro(Array<MacroDefinition>& macros, const String& name, const String& definition)
{
    // Asking for index Count() appends a new element at the end.
    MacroDefinition& macro = macros.GetOrGrow(macros.Count());
    macro.name = name;
    macro.definition = definition;
}

void AppendTexCoord(String& texCoords, const String& attribute, int32_t& index)
{
    // Each entry has the form "attribute:TEXCOORDn;", and the index moves on by one.
    texCoords += attribute + ":TEXCOORD" + String::FromInt(index) + ";";
    ++index;
}

const char* PixelShaderModel(int32_t texCoordIndex, int32_t shaderBudget)
{
    // texCoordIndex is the next unused index. With firstTexCoord 2 and three attributes it is 5,
    // which rules out ps_1_1, so ps_1_4 is chosen if the budget is 14 or less.
    if (texCoordIndex <= 4 && shaderBudget <= 11)
        return "ps_1_1";
    if (texCoordIndex <= 6 && shaderBudget <= 14)
        return "ps_1_4";
    if (shaderBudget <= 20)
        return "ps_2_0";
    return "";
}

}  // namespace

void AppendLightMacros(Array<MacroDefinition>& macros, const LightTypeTable& types, const int32_t* counts,
                       int32_t firstTexCoord, int32_t shaderBudget)
{
    int32_t slot = 1;
    int32_t texCoord = firstTexCoord;
    String texCoords;
    // sharedSeen lives outside the type loop, so a shared attribute name gets one coordinate for
    // the whole combination, taken by the first light that lists it.
    OrderedMap<String> sharedSeen(true);
    const LightTypeTable::Node* type = types.first;
    for (int32_t t = 0; t < types.count; ++t, type = type->next)
    {
        const LightTypeSpec& lightType = type->value;
        for (int32_t light = 0; light < counts[t]; ++light, ++slot)
        {
            const String number = String::FromInt(slot);
            // The slot macro only needs to be defined, so its definition is empty.
            AppendMacro(macros, type->key + number, String());
            for (const String& attribute : lightType.perLightAttributes)
                AppendTexCoord(texCoords, attribute + number, texCoord);
            for (const String& attribute : lightType.sharedAttributes)
            {
                if (sharedSeen.Contains(attribute))
                    continue;
                sharedSeen.Insert(attribute);
                AppendTexCoord(texCoords, attribute, texCoord);
            }
        }
        // The count macro is appended even for a type with zero lights.
        AppendMacro(macros, "NUM" + type->key, String::FromInt(counts[t]));
    }
    AppendMacro(macros, "TEXCOORDS", texCoords);
    AppendMacro(macros, "PS_MODEL", PixelShaderModel(texCoord, shaderBudget));
}
