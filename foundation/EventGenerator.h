#pragma once
// Due times at random intervals: particle emitters schedule births with it.

#include <cstdint>

#include "foundation/List.h"
#include "foundation/RandomValue.h"

class EventGenerator
{
public:
    // "Use Clock::Now" for Update's now, and "not started" for the start.
    static constexpr std::uint64_t kNow = ~std::uint64_t{0};
    static constexpr std::uint64_t kNotStarted = ~std::uint64_t{0};

    // Not started; intervals of the constant 0 until the owner sets a shape.
    EventGenerator() = default;

    void SetIntervalShape(const RandomValue& shape) { shape_ = shape; }
    const RandomValue& GetIntervalShape() const { return shape_; }

    // Starts the schedule now.
    void Start();
    bool IsStarted() const { return start_ != kNotStarted; }

    // Appends to times the due times of the events that fell due up to now
    // (Clock::Now when now is kNow). Beyond maximumCount entries in times the
    // events are dropped, but the schedule still moves past them.
    void Update(List<std::uint64_t>& times, int maximumCount, std::uint64_t now = kNow);

    std::uint64_t GetStartTime() const { return start_; }
    float GetOffset() const { return offset_; }
    float GetNextInterval() const { return nextInterval_; }

private:
    void MoveWholeMillisecondsIntoStart();

    RandomValue shape_;
    std::uint64_t start_ = kNotStarted;
    float offset_ = 0.0f;         // time of the last event after start_
    float nextInterval_ = -1.0f;  // -1.0 = none drawn yet
};
