#pragma once
// The one millisecond clock every timing in the engine reads, and the
// stopwatch built on it.

#include <cstdint>

// Milliseconds from the multimedia timer (a 32-bit count, zero-extended),
// which the program can freeze so that everything evaluated during one scene
// traversal sees the same instant. Process-wide state; no instances.
class Clock
{
public:
    // A source of 32-bit millisecond counts.
    using TimeSource = std::uint32_t (*)();

    Clock() = delete;

    // The frozen time while frozen, else the time source's count.
    static std::uint64_t Now();
    // freeze: keeps an already frozen time, else takes the current count;
    // unfreeze: Now follows the time source again.
    static void SetFrozen(bool freeze);
    static bool IsFrozen() { return frozen_; }

    // Replaces the time source (tests drive a fake one); null restores the
    // multimedia timer. Returns the previous source.
    static TimeSource SetTimeSource(TimeSource source);

private:
    static TimeSource source_;
    static bool frozen_;
    static std::uint64_t frozenTime_;
};

// Elapsed time since a start, and interval tests that restart it.
class Stopwatch
{
public:
    // Starts now.
    Stopwatch();

    void SetStartTime(std::uint64_t start) { start_ = start; }
    std::uint64_t GetStartTime() const { return start_; }
    // Clock::Now - start (negative when the clock went back).
    std::int64_t Elapsed() const;
    // Starts again now; returns the new start.
    std::uint64_t Restart();
    // True, restarting the stopwatch, when the clock has moved at least interval
    // ms away from the start in either direction; false changes nothing.
    bool IntervalPassed(std::int64_t interval);

private:
    std::uint64_t start_;
};
