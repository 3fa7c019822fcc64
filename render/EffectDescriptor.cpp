#include "render/EffectDescriptor.h"

int CompareMacroLists(const Array<MacroDefinition>& a, const Array<MacroDefinition>& b)
{
    if (a.Count() != b.Count())
        return a.Count() < b.Count() ? -1 : 1;
    for (int32_t i = 0; i < a.Count(); ++i)
    {
        if (const int32_t names = CompareText(a[i].name.Text(), b[i].name.Text()))
            return names;
        if (const int32_t definitions = CompareText(a[i].definition.Text(), b[i].definition.Text()))
            return definitions;
    }
    return 0;
}

int EffectDescriptorOrder::Compare(const EffectDescriptor& a, const EffectDescriptor& b)
{
    // One order throughout: equal sources under CompareFileRefs (which ignores letter case)
    // must also be the ones whose macro lists decide, or the map's order would break.
    if (const int32_t sources = CompareFileRefs(a.source, b.source))
        return sources;
    return CompareMacroLists(a.macros, b.macros);
}
