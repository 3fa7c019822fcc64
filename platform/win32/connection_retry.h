#pragma once
// Connections to the X server fail now and then for a moment: a server that
// is not started with -noreset resets itself whenever its last client leaves,
// and the connections that arrive during the reset are dropped (the client
// sees its connection reset, or EAGAIN). Every connection is therefore tried
// again after short, growing pauses before it counts as failed. The rule is
// header only, so that the tests' own connections use it too.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace varnholm::win32
{

// The pauses between attempts: about 2.5 s in all, far more than a reset takes.
inline constexpr std::array<std::chrono::milliseconds, 7> ConnectionRetryPauses{
    std::chrono::milliseconds(25),  std::chrono::milliseconds(50),  std::chrono::milliseconds(100),
    std::chrono::milliseconds(200), std::chrono::milliseconds(400), std::chrono::milliseconds(800),
    std::chrono::milliseconds(1000)};

// Calls `attempt` (-> bool) until it succeeds, calling `pause` with each
// pause between two attempts. False when every attempt failed.
template <typename Attempt, typename Pause>
bool RetryConnection(Attempt attempt, Pause pause)
{
    if (attempt())
    {
        return true;
    }
    for (const std::chrono::milliseconds wait : ConnectionRetryPauses)
    {
        pause(wait);
        if (attempt())
        {
            return true;
        }
    }
    return false;
}

template <typename Attempt>
bool RetryConnection(Attempt attempt)
{
    return RetryConnection(attempt,
                           [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); });
}

// The rule for one kind of connection, remembering how its last call ended.
// After a whole round of attempts failed, each later call tries once, without
// pausing, until one succeeds; a success brings the whole round back for the
// next failure. A server out of reach at start is thus not taken for gone
// for the whole process, yet it costs one round, not one round per call
// (a host's window looked at every frame, each start of GTK or Direct3D).
class ConnectionRetry
{
public:
    // Connects through `attempt` (-> bool), calling `pause` with each pause
    // between two attempts; false when no attempt succeeded.
    template <typename Attempt, typename Pause>
    bool Connect(Attempt attempt, Pause pause)
    {
        const bool connected = outOfReach_ ? attempt() : RetryConnection(attempt, pause);
        outOfReach_ = !connected;
        return connected;
    }

    // The same, pausing as the process does (PauseBeforeNextAttempt).
    template <typename Attempt>
    bool Connect(Attempt attempt);

private:
    // A whole round failed, and no attempt has succeeded since.
    std::atomic<bool> outOfReach_ = false;
};

// Waits before the next attempt of a connection: sleeps for `wait`, or does
// what the test seam set instead (seams.h, SetConnectionPause).
void PauseBeforeNextAttempt(std::chrono::milliseconds wait);

template <typename Attempt>
bool ConnectionRetry::Connect(Attempt attempt)
{
    return Connect(attempt, PauseBeforeNextAttempt);
}

// Whether an X display is named (the name given, else DISPLAY): only then can
// a failed connection be a passing one worth trying again.
inline bool XDisplayNamed(const char* name = nullptr)
{
    if (name == nullptr)
    {
        name = std::getenv("DISPLAY");
    }
    return name != nullptr && name[0] != '\0';
}

}  // namespace varnholm::win32
