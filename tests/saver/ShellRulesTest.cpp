/*
 * Checks the saver shell's rules: how each window message and system command is classified, which
 * keys and mouse moves end the saver, the frame-rate count, the thirty-second keep-alive driven by
 * FakeClock, and the gamma ramp built from the gamma setting.
 */
#include "saver/ShellRules.h"

#include <gtest/gtest.h>

#include "saver/FakeClock.h"

namespace
{

struct MessageCase
{
    UINT message;
    WPARAM wParam;
    bool setsQuit;
    bool passesOn;
    LRESULT result;
};

TEST(ShellRulesTest, MessagesAndSystemCommands)
{
    // Escape both sets quit and passes on, while SC_SCREENSAVE neither quits nor passes on.
    const MessageCase cases[] = {
        {WM_DESTROY, 0, true, false, 1},
        {WM_CLOSE, 0, true, false, 1},
        {WM_QUIT, 0, true, false, 1},
        {WM_SYSCOMMAND, SC_NEXTWINDOW, true, false, 1},
        {WM_SYSCOMMAND, SC_PREVWINDOW, true, false, 1},
        {WM_SYSCOMMAND, SC_CLOSE, true, false, 1},
        {WM_SYSCOMMAND, SC_SCREENSAVE, false, false, 0},
        {WM_SYSCOMMAND, SC_MONITORPOWER, false, true, 0},
        {WM_SYSCOMMAND, SC_KEYMENU, false, true, 0},
        {WM_KEYDOWN, VK_ESCAPE, true, true, 0},
        {WM_KEYDOWN, VK_F3, false, true, 0},
        {WM_PAINT, 0, false, true, 0},
        {WM_USER, 0, false, true, 0},
        {WM_TIMER, 1, false, true, 0},
        {WM_MOUSEMOVE, 0, false, true, 0},
    };
    for (const MessageCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << "message 0x" << std::hex << c.message << " wParam 0x" << c.wParam);
        const ShellMessageOutcome outcome = ClassifyShellMessage(c.message, c.wParam);
        EXPECT_EQ(outcome.SetsQuit, c.setsQuit);
        EXPECT_EQ(outcome.PassesOn, c.passesOn);
        // Result is compared only for messages the shell answers itself.
        if (!c.passesOn)
        {
            EXPECT_EQ(outcome.Result, c.result);
        }
    }
}

TEST(ShellRulesTest, OnlyF2F3AndF6KeepTheSaverRunning)
{
    // Every key from 1 to 255 ends the saver except F2, F3 and F6.
    for (WPARAM key = 1; key < 256; ++key)
    {
        const bool keeps = key == VK_F2 || key == VK_F3 || key == VK_F6;
        EXPECT_EQ(KeyEndsSaver(key), !keeps) << "virtual key " << key;
    }
    EXPECT_TRUE(KeyEndsSaver(VK_F4));
    EXPECT_TRUE(KeyEndsSaver(VK_LEFT));
}

struct MoveCase
{
    bool exitOnMouseMove;
    POINT position;
    POINT previous;
    std::int64_t msSinceLoaded;
    bool ends;
};

TEST(ShellRulesTest, MouseMoves)
{
    // A move ends the saver only with the option on, a real change of position, and more than 1000
    // ms since loading: 1000 ms does not end it, 1001 does.
    const MoveCase cases[] = {
        {true, {10, 10}, {11, 10}, 1001, true},
        {true, {10, 10}, {10, 12}, 5000, true},
        {true, {10, 10}, {11, 10}, 1000, false},  // the first second after loading
        {true, {10, 10}, {11, 10}, 0, false},
        {true, {10, 10}, {10, 10}, 5000, false},  // no real movement
        {false, {10, 10}, {300, 200}, 5000, false},
    };
    for (const MoveCase& c : cases)
    {
        EXPECT_EQ(MouseMoveEndsSaver(c.exitOnMouseMove, c.position, c.previous, c.msSinceLoaded), c.ends)
            << "exit " << c.exitOnMouseMove << " at " << c.msSinceLoaded << " ms";
    }
}

TEST(ShellRulesTest, FrameRateCountsIterationsPerSecond)
{
    FrameRateCounter counter;
    counter.Start(5000);
    counter.Tick(5000);  // no time passed yet: no rate
    EXPECT_EQ(counter.FrameRate(), 0u);
    // The tick at 5000 and these 49 make 50 iterations over 490 ms, which integer division turns
    // into 50000 / 490 = 102.
    for (int i = 1; i <= 49; ++i)
    {
        counter.Tick(5000 + static_cast<std::uint64_t>(i) * 10);
    }
    // 50 iterations in 490 ms.
    EXPECT_EQ(counter.FrameRate(), 50u * 1000u / 490u);
    counter.Tick(6000);  // a second passed: the rate is the count, counting starts again
    EXPECT_EQ(counter.FrameRate(), 50u);
    // The expected 2 fits one counted iteration in the 500 ms since the restart: 1 x 1000 / 500.
    counter.Tick(6500);
    EXPECT_EQ(counter.FrameRate(), 2u);
}

TEST(ShellRulesTest, KeepAliveIsDueEveryThirtySeconds)
{
    // The 30 s count starts at 100000, the time when keepAlive is made, so it falls due at 130000
    // and not at 129999.
    const FakeClock clock(100000);
    KeepAlive keepAlive;
    clock.Set(129999);
    EXPECT_FALSE(keepAlive.IsDue());
    clock.Set(130000);
    EXPECT_TRUE(keepAlive.IsDue());
    // Due only once per period; the next time is 160000.
    EXPECT_FALSE(keepAlive.IsDue());
    clock.Set(159999);
    EXPECT_FALSE(keepAlive.IsDue());
    clock.Set(160000);
    EXPECT_TRUE(keepAlive.IsDue());
}

TEST(ShellRulesTest, GammaRamp)
{
    const GammaChannel identity = BuildGammaChannel(0);
    for (std::size_t i = 0; i < identity.size(); ++i)
    {
        // Gamma 0 gives i x 256, so the top entry is 65280, not 65535.
        EXPECT_EQ(identity[i], i * 256) << i;
    }
    EXPECT_EQ(identity[255], 65280);

    const GammaChannel bright = BuildGammaChannel(100);
    // Gamma 100 adds 20000: entry 177 is 20000 + 45312 = 65312, while 178 would be 65568 and is
    // clamped to 65535.
    EXPECT_EQ(bright[0], 20000);
    EXPECT_EQ(bright[177], 20000 + 177 * 256);
    for (std::size_t i = 178; i < bright.size(); ++i)
    {
        EXPECT_EQ(bright[i], 65535) << i;
    }

    const GammaChannel dark = BuildGammaChannel(-100);
    EXPECT_EQ(dark[0], 0);
    EXPECT_EQ(dark[78], 0);  // -20000 + 78 x 256 is still below zero
    // Gamma -100 subtracts 20000 and clamps at 0: 79 x 256 = 20224 gives 224.
    EXPECT_EQ(dark[79], 224);
    EXPECT_EQ(dark[255], 65280 - 20000);
}

}  // namespace
