/*
 * Decision helpers for the saver window that need no window of their own. ClassifyShellMessage
 * maps a message to quit, pass-on and result values and hands key-downs to KeyEndsSaver.
 * FrameRateCounter needs Start before its first Tick.
 */
#include "saver/ShellRules.h"

#include <algorithm>

ShellMessageOutcome ClassifyShellMessage(UINT message, WPARAM wParam)
{
    ShellMessageOutcome outcome;
    switch (message)
    {
        case WM_DESTROY:
        case WM_CLOSE:
        case WM_QUIT:
            outcome.SetsQuit = true;
            outcome.PassesOn = false;
            outcome.Result = 1;
            break;
        case WM_SYSCOMMAND:
            if (wParam == SC_NEXTWINDOW || wParam == SC_PREVWINDOW || wParam == SC_CLOSE)
            {
                outcome.SetsQuit = true;
                outcome.PassesOn = false;
                outcome.Result = 1;
            }
            else if (wParam == SC_SCREENSAVE)
            {
                outcome.PassesOn = false;
                outcome.Result = 0;
            }
            break;
        case WM_KEYDOWN:
            outcome.SetsQuit = KeyEndsSaver(wParam);
            break;
        default:
            break;
    }
    return outcome;
}

bool KeyEndsSaver(WPARAM virtualKey)
{
    return virtualKey != VK_F2 && virtualKey != VK_F3 && virtualKey != VK_F6;
}

bool MouseMoveEndsSaver(bool exitOnMouseMove, POINT position, POINT previous, std::int64_t msSinceLoaded)
{
    const bool moved = position.x != previous.x || position.y != previous.y;
    return exitOnMouseMove && moved && msSinceLoaded > 1000;
}

void FrameRateCounter::Start(std::uint64_t now)
{
    mark_ = now;
    frameCount_ = 0;
    frameRate_ = 0;
}

void FrameRateCounter::Tick(std::uint64_t now)
{
    const std::int64_t elapsed = static_cast<std::int64_t>(now - mark_);
    // Once a second has passed, the rate becomes the whole window's count, and counting restarts
    // from this instant.
    if (elapsed >= 1000)
    {
        frameRate_ = frameCount_;
        mark_ = now;
        frameCount_ = 0;
        return;
    }
    ++frameCount_;
    if (elapsed != 0)
    {
        // Between resets the rate is extrapolated: 15 ticks after 250 ms gives 15 * 1000 / 250 =
        // 60. At elapsed 0 the previous rate is kept, which avoids a division by zero.
        frameRate_ = static_cast<std::uint32_t>(static_cast<std::int64_t>(frameCount_) * 1000 / elapsed);
    }
}

void KeepAlive::PressKey()
{
    // Two F3 key-downs go out, one through each API, and no key-up follows. KeyEndsSaver ignores
    // F3, so these presses never end the saver.
    keybd_event(VK_F3, 0, 0, 0);
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = VK_F3;
    SendInput(1, &input, sizeof(INPUT));
}

GammaChannel BuildGammaChannel(std::int32_t gamma)
{
    GammaChannel channel{};
    for (int i = 0; i < static_cast<int>(channel.size()); ++i)
    {
        // Gamma 0 gives the ramp i * 256, up to 65280. Gamma 10 adds 2000 to every entry, and
        // entries past 65535 clamp. The 64-bit sum cannot overflow before the clamp.
        const std::int64_t value =
            static_cast<std::int64_t>(gamma) * 200 + static_cast<std::int64_t>(i) * 256;
        channel[static_cast<std::size_t>(i)] = static_cast<WORD>(std::clamp<std::int64_t>(value, 0, 65535));
    }
    return channel;
}
