#include "render/RenderStats.h"

const String StatTriangles("tris");
const String StatNodes("nodes");
const String StatClipped("clipped");
const String StatOccluded("occluded");
const String StatEffectLoadTime("effect_load_time");

RenderStats& RenderStats::Instance()
{
    static RenderStats stats;
    return stats;
}

void RenderStats::Add(const String& key, std::int32_t amount)
{
    if (!enabled_)
        return;
    PropertyNode* counter = Current().FindChild(key);
    if (counter == nullptr)
    {
        Current().SetChildValue(key, amount);
        return;
    }
    // A value of another type reads as 0, as an absent one does.
    std::int32_t value = 0;
    counter->Value().Get(value);
    // Wraps instead of overflowing.
    counter->SetValue(static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(amount)));
}
