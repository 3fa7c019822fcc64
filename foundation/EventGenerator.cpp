#include "foundation/EventGenerator.h"

#include <cmath>

#include "foundation/Clock.h"

namespace
{

// A float truncated toward zero, limited well inside the 64-bit range.
std::int64_t TruncateToInt64(float value)
{
    constexpr float kLimit = 4.0e18f;
    if (!(value > -kLimit))
    {
        return value != value ? 0 : -static_cast<std::int64_t>(kLimit);
    }
    if (value >= kLimit)
    {
        return static_cast<std::int64_t>(kLimit);
    }
    return static_cast<std::int64_t>(value);
}

// Past this offset float steps of a fraction of a millisecond would round
// away, so whole milliseconds move into the start while catching up.
constexpr float kRebaseOffset = 65536.0f;
// Events dropped in one update before the schedule gives up catching up
// (after the clock jumped far ahead, or with intervals too small to move the
// float offset) and starts again at now. This also bounds every update.
constexpr int kMaximumDroppedEvents = 100000;

bool IsNoInterval(float interval)
{
    return !(interval > 0.0f) || std::isinf(interval);
}

}  // namespace

void EventGenerator::Start()
{
    start_ = Clock::Now();
    offset_ = 0.0f;
    nextInterval_ = -1.0f;
}

void EventGenerator::Update(List<std::uint64_t>& times, int maximumCount, std::uint64_t now)
{
    if (start_ == kNotStarted)
    {
        return;
    }
    if (now == kNow)
    {
        now = Clock::Now();
    }
    if (IsUnusedWeight(nextInterval_))
    {
        nextInterval_ = shape_.Sample();
    }
    // A zero interval means no event now and a fresh draw next time. Negative,
    // infinite and NaN intervals are treated the same way: they would never
    // move the schedule forward (or never arrive).
    if (IsNoInterval(nextInterval_))
    {
        nextInterval_ = -1.0f;
        return;
    }
    const auto end = static_cast<std::int64_t>(now);
    int dropped = 0;
    while (static_cast<std::int64_t>(start_) + TruncateToInt64(offset_ + nextInterval_) <= end)
    {
        offset_ += nextInterval_;
        if (times.Count() < maximumCount)
        {
            times.Push(start_ + static_cast<std::uint64_t>(TruncateToInt64(offset_)));
        }
        else if (++dropped > kMaximumDroppedEvents)
        {
            start_ = now;
            offset_ = 0.0f;
            nextInterval_ = -1.0f;
            return;
        }
        nextInterval_ = shape_.Sample();
        // A zero draw is a second event at the same time; a negative or
        // unusable one stops the catch-up and is drawn again next time.
        if (nextInterval_ != 0.0f && IsNoInterval(nextInterval_))
        {
            nextInterval_ = -1.0f;
            break;
        }
        if (offset_ >= kRebaseOffset)
        {
            MoveWholeMillisecondsIntoStart();
        }
    }
    MoveWholeMillisecondsIntoStart();
}

void EventGenerator::MoveWholeMillisecondsIntoStart()
{
    const std::int64_t whole = TruncateToInt64(offset_);
    start_ = static_cast<std::uint64_t>(static_cast<std::int64_t>(start_) + whole);
    offset_ -= static_cast<float>(whole);
}
