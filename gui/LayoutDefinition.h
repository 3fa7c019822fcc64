#pragma once
// What window layouts and skins say about one element (a child window or a
// skin tile): its width and height pairs and its anchors.
//
//   "width", "height"  a number n = the pair (n, 0), or {"b": integer, "k": float}
//                      (b 0, k 1 when missing); absent: (0, 1)
//   "anchors"          one entry per slot, keyed by an edge name ("X1" .. "H2"):
//     <target key>     the element anchored to (a name the caller resolves)
//     "align"          the target's edge, an edge name
//     "offset"         a number n = (n, 0), or {"b": integer, "k": float}
// The offset under "W1" ("H1") is the shared width (height) offset; one under
// "W2" or "H2" is not used.

#include <cstdint>
#include <functional>

#include "data/PropsNode.h"
#include "gui/LayoutElement.h"

// Removes key from a props object and hands back its node (null when absent).
SharedPtr<PropsNode> TakeKey(PropsNode& definition, const char* key);
// The integer value of node's child key; false (out untouched) when absent.
bool ReadIntKey(const PropsNode& node, const char* key, std::int32_t& out);

struct LayoutDefinition
{
    struct Anchor
    {
        LayoutElement* target = nullptr;
        std::int32_t align = 0;
        SizePair offset;
    };

    // Finds the element a target name stands for; null leaves the slot
    // without a target (the resolver may remember the slot for later).
    using Resolver = std::function<LayoutElement*(const String& name, std::int32_t slot)>;

    // Reads the sizes and the anchors of definition; targetKey names the
    // anchor key that holds the target's name.
    void Read(const PropsNode& definition, const char* targetKey, const Resolver& resolve);
    // Gives element the sizes and every anchor: slots 0 to 3 one at a time,
    // then the width pair of slots (4, 6) and the height pair (5, 7).
    void ApplyTo(LayoutElement& element) const;

    SizePair width{0.0f, 1.0f};
    SizePair height{0.0f, 1.0f};
    Anchor anchors[kAnchorSlots];
};
