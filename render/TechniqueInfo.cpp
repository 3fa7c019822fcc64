/*
 * Compares and matches techniques by the lights they take. TechniqueOrder::Compare gives the order
 * TechniqueSet keeps its entries in. TakesOneMore tests whether a technique extends another by
 * exactly one light, and MergeTechniques unions two sets under that order.
 */
#include "render/TechniqueInfo.h"

namespace
{

int Sign(int64_t difference)
{
    // Returns -1, 0 or 1; callers pass 64-bit differences so values near the int32 limits cannot
    // overflow.
    return (difference > 0) - (difference < 0);
}

bool NamesDiffer(const String& a, const String& b)
{
    // An empty name on either side matches anything.
    return !a.IsEmpty() && !b.IsEmpty() && String::CompareNoCase(a, b) != 0;
}

}  // namespace

bool TechniqueInfo::TakesOneMore(const TechniqueInfo* base, const String& typeName,
                                 const String& techniqueName) const
{
    const int32_t baseTotal = base != nullptr ? base->lightTotal : 0;
    if (lightTotal != baseTotal + 1 || NamesDiffer(name, techniqueName))
        return false;
    const bool baseHasType = base != nullptr && base->lightCounts.Contains(typeName);
    // Adding a light of a type base lacks adds one entry; base {DIR: 1} plus POINT expects two
    // entries, DIR 1 and POINT 1, with a light total of 2.
    const int32_t expectedEntries = (base != nullptr ? base->CountEntries() : 0) + (baseHasType ? 0 : 1);
    if (CountEntries() != expectedEntries)
        return false;
    // Same number of entries, and each of ours is what base plus one light of typeName has:
    // every stored value is non-zero, so the two name sets are equal too.
    const OrderedMap<String, int32_t>::Node* entry = lightCounts.first;
    for (int32_t i = 0; i < lightCounts.count; ++i, entry = entry->next)
    {
        int32_t expected = 0;
        if (base != nullptr)
            base->lightCounts.Find(entry->key, expected);
        if (entry->key == typeName)
            ++expected;
        if (entry->value != expected)
            return false;
    }
    return true;
}

int TechniqueOrder::Compare(const TechniqueInfo& a, const TechniqueInfo& b)
{
    if (a.lightTotal != b.lightTotal)
        return Sign(int64_t{a.lightTotal} - b.lightTotal);
    const OrderedMap<String, int32_t>::Node* x = a.lightCounts.first;
    const OrderedMap<String, int32_t>::Node* y = b.lightCounts.first;
    const int32_t shorter = a.CountEntries() < b.CountEntries() ? a.CountEntries() : b.CountEntries();
    for (int32_t i = 0; i < shorter; ++i, x = x->next, y = y->next)
    {
        if (const int32_t names = CompareText(x->key.Text(), y->key.Text()))
            return names;
        if (x->value != y->value)
            return Sign(int64_t{x->value} - y->value);
    }
    if (a.CountEntries() != b.CountEntries())
        return Sign(int64_t{a.CountEntries()} - b.CountEntries());
    if (!a.name.IsEmpty() && !b.name.IsEmpty())
    {
        if (const int32_t names = String::CompareNoCase(a.name, b.name))
            return names;
    }
    if (a.effect != nullptr && b.effect != nullptr)
        return KeyOrder<Effect*>::Compare(a.effect, b.effect);
    return 0;
}

void MergeTechniques(TechniqueSet& into, const TechniqueSet& from)
{
    const TechniqueSet::Node* entry = from.first;
    for (int32_t i = 0; i < from.count; ++i, entry = entry->next)
    {
        // Equality is by TechniqueOrder, so a technique comparing equal to one already held is
        // skipped and into keeps its own.
        if (!into.Contains(entry->key))
            into.Insert(entry->key);
    }
}
