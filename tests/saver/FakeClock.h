#pragma once
// A millisecond clock that stands still until the test sets or moves it: the
// engine's clock while the object lives, the previous time source again
// after. One at a time: the time source is a plain function, so the time is
// shared by all objects.

#include <cstdint>

#include "foundation/Clock.h"

class FakeClock
{
public:
    explicit FakeClock(std::uint32_t now) : previous_(Clock::SetTimeSource(&Now)) { now_ = now; }
    ~FakeClock() { Clock::SetTimeSource(previous_); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    static void Set(std::uint32_t now) { now_ = now; }
    static void Advance(std::uint32_t ms) { now_ += ms; }
    static std::uint32_t Now() { return now_; }

private:
    static inline std::uint32_t now_ = 0;
    Clock::TimeSource previous_;
};
