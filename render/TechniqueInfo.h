#pragma once
// What one valid technique of a compiled effect draws: its passes and the lights it takes,
// counted per light type by the technique's integer annotations.

#include <cstdint>

#include "foundation/OrderedMap.h"
#include "foundation/String.h"

class Effect;

struct TechniqueInfo
{
    TechniqueInfo() = default;
    TechniqueInfo(Effect* owner, const String& techniqueName) : effect(owner), name(techniqueName) {}

    // The number of light-count entries.
    int32_t CountEntries() const { return lightCounts.count; }

    // True when this technique takes exactly the lights of base (none when null) and one more
    // of typeName: light total one higher, the counts equal with typeName's one higher. A
    // non-empty techniqueName must also equal this technique's name (letter case aside).
    bool TakesOneMore(const TechniqueInfo* base, const String& typeName, const String& techniqueName) const;

    Effect* effect = nullptr;  // not owned
    String name;
    int32_t passes = 0;
    // The sum of the technique's integer annotations.
    int32_t lightTotal = 0;
    // Annotation name to its non-zero value, ordered by name, so that the lights' order never
    // decides which technique takes them.
    OrderedMap<String, int32_t> lightCounts{true};
};

// Light total (smaller first); the count entries pairwise over the shorter list, name
// (case-sensitive) then value; the number of entries; when both have one, the technique names
// (letter case aside); when both have one, the effects' addresses.
struct TechniqueOrder
{
    static int Compare(const TechniqueInfo& a, const TechniqueInfo& b);
};

using TechniqueSet = OrderedMap<TechniqueInfo, NoValue, TechniqueOrder>;

// Adds every technique of from that into does not hold yet.
void MergeTechniques(TechniqueSet& into, const TechniqueSet& from);
