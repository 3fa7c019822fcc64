#pragma once

// Walks a map's entries (an OrderedMap, or a props object's children) in ring
// order from its first entry, count times. The visit must not remove entries.
template <typename Map, typename Visit>
void ForEachEntry(const Map& map, Visit visit)
{
    auto* entry = map.first;
    for (int i = 0; i < map.count; ++i, entry = entry->next)
        visit(entry);
}

// Walks a List's nodes from its first node, count times.
template <typename ListType, typename Visit>
void ForEachNode(const ListType& list, Visit visit)
{
    auto* node = list.First();
    for (int i = 0; i < list.Count(); ++i, node = node->next)
        visit(node->value);
}
