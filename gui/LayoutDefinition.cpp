/*
 * Turns an element's props into a LayoutDefinition and hands it to a LayoutElement. Read fills the
 * width and height pairs and each listed anchor slot, resolving target names through the caller's
 * resolver. ApplyTo then pushes the stored values into the element in slot order. TakeKey and
 * ReadIntKey are small helpers for pulling keys out of props objects.
 */
#include "gui/LayoutDefinition.h"
#include "gui/MapWalk.h"

namespace
{

// A number n gives (n, 0); an object gives its "b" (an integer) and "k".
SizePair ReadPair(const PropsNode* node, SizePair absent, float defaultK)
{
    if (node == nullptr)
        return absent;
    // In an object, a missing "b" stays 0 and a missing "k" takes defaultK: {"b": 10} reads as
    // (10, 1) for a width but as (10, 0) for an offset.
    if (node->kind == PropsNode::KindValue)
        return {static_cast<float>(node->GetFloat()), 0.0f};
    SizePair pair{0.0f, defaultK};
    std::int32_t b = 0;
    if (ReadIntKey(*node, "b", b))
        pair.b = static_cast<float>(b);
    if (const PropsNode* k = node->FindChild(String("k")))
        pair.k = static_cast<float>(k->GetFloat());
    return pair;
}

}  // namespace

SharedPtr<PropsNode> TakeKey(PropsNode& definition, const char* key)
{
    SharedPtr<PropsNode> node;
    if (const auto* entry = definition.Find(String(key)))
    {
        // The node is held before Erase, so the returned pointer keeps it alive once the key is
        // gone.
        node = entry->value;
        definition.Erase(String(key));
    }
    return node;
}

bool ReadIntKey(const PropsNode& node, const char* key, std::int32_t& out)
{
    const PropsNode* child = node.FindChild(String(key));
    if (child == nullptr)
        return false;
    out = child->GetInt();
    return true;
}

void LayoutDefinition::Read(const PropsNode& definition, const char* targetKey, const Resolver& resolve)
{
    width = ReadPair(definition.FindChild(String("width")), {0.0f, 1.0f}, 1.0f);
    height = ReadPair(definition.FindChild(String("height")), {0.0f, 1.0f}, 1.0f);
    const PropsNode* list = definition.FindChild(String("anchors"));
    if (list == nullptr)
        return;
    ForEachEntry(*list, [&](auto* entry) {
        const std::int32_t slot = ParseEdgeName(entry->key);
        const PropsNode& anchor = *entry->value;
        Anchor& a = anchors[slot];
        // Each listed slot starts from defaults, so a missing target, align or offset leaves null,
        // 0 or (0, 0) rather than an older value.
        a = Anchor();
        if (const PropsNode* target = anchor.FindChild(String(targetKey)))
            a.target = resolve(target->value, slot);
        if (const PropsNode* align = anchor.FindChild(String("align")))
            a.align = ParseEdgeName(align->value);
        a.offset = ReadPair(anchor.FindChild(String("offset")), {0.0f, 0.0f}, 0.0f);
    });
}

void LayoutDefinition::ApplyTo(LayoutElement& element) const
{
    element.SetWidthPair(width.b, width.k);
    element.SetHeightPair(height.b, height.k);
    // Slots X1 to Y2 each take their own target, align and offset.
    for (std::int32_t slot = AnchorX1; slot <= AnchorY2; ++slot)
        element.SetAnchor(slot, anchors[slot].target, anchors[slot].align, anchors[slot].offset.b,
                          anchors[slot].offset.k);
    const Anchor& w1 = anchors[AnchorW1];
    const Anchor& w2 = anchors[AnchorW2];
    element.SetWidthAnchors(w1.target, w1.align, w2.target, w2.align, w1.offset.b, w1.offset.k);
    const Anchor& h1 = anchors[AnchorH1];
    const Anchor& h2 = anchors[AnchorH2];
    element.SetHeightAnchors(h1.target, h1.align, h2.target, h2.align, h1.offset.b, h1.offset.k);
}
