#pragma once
// The saver shell's rules that need no window: which messages and inputs end
// the screensaver, the frame-rate counter, the keep-alive and the gamma ramp.

#include <array>
#include <cstdint>

#include "foundation/Clock.h"
#include "windows.h"

// What the saver window does with a message before (or instead of) the
// application's default handling.
struct ShellMessageOutcome
{
    bool SetsQuit = false;  // the message ends the screensaver
    bool PassesOn = true;   // handed on to the default handling
    LRESULT Result = 0;     // the window procedure's answer when not passed on
};

ShellMessageOutcome ClassifyShellMessage(UINT message, WPARAM wParam);

// F2, F3 (the keep-alive's own key) and F6 never end the screensaver; every other key does.
bool KeyEndsSaver(WPARAM virtualKey);

// A mouse move ends the screensaver only when that setting is on, the pointer
// really moved and the scene has been loaded for more than a second.
bool MouseMoveEndsSaver(bool exitOnMouseMove, POINT position, POINT previous, std::int64_t msSinceLoaded);

// Counts loop iterations and derives the frame rate from them.
class FrameRateCounter
{
public:
    // Starts counting from this instant.
    void Start(std::uint64_t now);
    // One loop iteration at this instant.
    void Tick(std::uint64_t now);
    std::uint32_t FrameRate() const { return frameRate_; }

private:
    std::uint64_t mark_ = 0;
    std::uint32_t frameCount_ = 0;
    std::uint32_t frameRate_ = 0;
};

// Keeps the desktop from starting a screensaver of its own by pressing F3
// inside this program every 30 seconds.
class KeepAlive
{
public:
    static constexpr std::int64_t IntervalMs = 30000;

    // True once 30 s have passed since the start or the last time it was due.
    bool IsDue() { return stopwatch_.IntervalPassed(IntervalMs); }
    // Injects the key-downs of F3 into this program's own queue.
    static void PressKey();

private:
    Stopwatch stopwatch_;
};

// One channel of the gamma ramp: entry i = gamma x 200 + i x 256, clamped to 0..65535.
using GammaChannel = std::array<WORD, 256>;
GammaChannel BuildGammaChannel(std::int32_t gamma);
