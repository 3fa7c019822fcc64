/*
 * Gives the process one millisecond clock with a replaceable time source and a freeze switch. Now
 * returns the frozen instant while frozen. Stopwatch stores a start from Clock::Now and measures
 * from it, so freezing or swapping the source affects every stopwatch too.
 */
#include "foundation/Clock.h"

#include "mmsystem.h"

namespace
{

std::uint32_t MultimediaTimer()
{
    return timeGetTime();
}

}  // namespace

Clock::TimeSource Clock::source_ = &MultimediaTimer;
bool Clock::frozen_ = false;
std::uint64_t Clock::frozenTime_ = 0;

std::uint64_t Clock::Now()
{
    return frozen_ ? frozenTime_ : static_cast<std::uint64_t>(source_());
}

void Clock::SetFrozen(bool freeze)
{
    if (freeze)
    {
        // A repeated freeze keeps the first frozen instant.
        if (!frozen_)
        {
            frozenTime_ = static_cast<std::uint64_t>(source_());
        }
        frozen_ = true;
    }
    else
    {
        frozen_ = false;
    }
}

Clock::TimeSource Clock::SetTimeSource(TimeSource source)
{
    const TimeSource previous = source_;
    // Null puts the multimedia timer back, so source_ is never null.
    source_ = source != nullptr ? source : &MultimediaTimer;
    return previous;
}

Stopwatch::Stopwatch() : start_(Clock::Now()) {}

std::int64_t Stopwatch::Elapsed() const
{
    // The unsigned difference cast to signed is negative when now is before start_.
    return static_cast<std::int64_t>(Clock::Now() - start_);
}

std::uint64_t Stopwatch::Restart()
{
    start_ = Clock::Now();
    return start_;
}

bool Stopwatch::IntervalPassed(std::int64_t interval)
{
    const std::uint64_t now = Clock::Now();
    const auto forward = static_cast<std::int64_t>(now - start_);
    // Both directions are checked: start 1000, now 900 and interval 50 give a backward gap of 100,
    // so the stopwatch restarts at 900.
    const auto backward = static_cast<std::int64_t>(start_ - now);
    if (forward >= interval || backward >= interval)
    {
        start_ = now;
        return true;
    }
    return false;
}
