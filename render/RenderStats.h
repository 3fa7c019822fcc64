#pragma once
// The one table of render statistics: the draw path adds per-frame counters
// ("tris", "nodes", "clipped", "occluded") to the current table while a frame
// is drawn, the effect manager records its load time in table 10, and the
// application reads them for its overlay and clears the current table.

#include <cstdint>

#include "foundation/PropertyNode.h"
#include "foundation/String.h"

class RenderStats
{
public:
    static constexpr std::int32_t kTableCount = 100;
    // The table that receives the effect manager's load time.
    static constexpr std::int32_t kLoadTimeTable = 10;

    // 100 empty tables, enabled, current table 0.
    RenderStats() = default;
    RenderStats(const RenderStats&) = delete;
    RenderStats& operator=(const RenderStats&) = delete;

    // The one instance the draw path records into.
    static RenderStats& Instance();

    // Counters are recorded only while enabled.
    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    // Table index (0 to 99, not checked).
    PropertyNode& Table(std::int32_t index) { return tables_[index]; }
    PropertyNode& Current() { return tables_[current_]; }
    std::int32_t GetCurrentIndex() const { return current_; }
    void SetCurrentIndex(std::int32_t index) { current_ = index; }

    // When enabled: reads the current table's integer counter (0 when absent), adds amount and
    // stores the sum. Keys are kept as constants by the callers, so nothing is allocated once
    // the counter exists.
    void Add(const String& key, std::int32_t amount);

private:
    bool enabled_ = true;
    PropertyNode tables_[kTableCount];
    std::int32_t current_ = 0;
};

// The statistics keys.
extern const String StatTriangles;  // "tris"
extern const String StatNodes;      // "nodes"
extern const String StatClipped;    // "clipped"
extern const String StatOccluded;   // "occluded"
extern const String StatEffectLoadTime;  // "effect_load_time"
