// The saver shell in full screen on the real Windows, Direct3D 9 and
// DirectInput 8 stand-ins (offscreen): the device made from the settings, the
// gamma ramp, the frame loop with its clear colour, the keep-alive's key that
// never ends the run, a key that does, and the cursor hidden for the run only.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "d3d9_testing.h"
#include "gui/MarkupNode.h"
#include "gui/TextBox.h"
#include "platform/d3d9/in_process_library.h"
#include "platform/dinput8/in_process_library.h"
#include "saver/FakeClock.h"
#include "saver/SaverApplication.h"
#include "saver/ShellRules.h"
#include "win32_testing.h"
#include "windows.h"

namespace
{

// The display counter of the cursor: below 0 it is hidden.
int CursorCount()
{
    const int count = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    return count;
}

// A saver whose scene hooks let a test act from inside the loop.
class ScriptedSaver : public SaverApplication
{
public:
    // Called once per loop iteration, before the frame is drawn.
    std::function<void(ScriptedSaver&)> onIteration;
    int iterations = 0;
    int f3KeyDowns = 0;
    int contentDraws = 0;
    // The centre of the back buffer as B, G, R, read inside each frame.
    std::vector<int> centre;

    void Stop() { SetQuit(); }
    // The characters the frame-rate box holds.
    std::string FrameRateText()
    {
        std::string text;
        for (const MarkupNode* node = frameRateBox_->Document().Next(); node != nullptr; node = node->Next())
        {
            for (std::int32_t i = 0; node->IsText() && i < node->TextLength(); ++i)
            {
                text += static_cast<char>(node->CharAt(i));
            }
        }
        return text;
    }
    void SetExitOnMouseMove(bool exit) { settings_.ExitOnMM = exit; }
    void SetLoadedAgo(std::int64_t ms)
    {
        sinceLoaded_.SetStartTime(Clock::Now() - static_cast<std::uint64_t>(ms));
    }

    LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_KEYDOWN && wParam == VK_F3)
        {
            ++f3KeyDowns;
        }
        return SaverApplication::MsgProc(window, message, wParam, lParam);
    }

protected:
    bool UpdateScene() override
    {
        ++iterations;
        if (onIteration)
        {
            onIteration(*this);
        }
        return true;
    }
    bool RenderSceneContent() override
    {
        ++contentDraws;
        UINT width = 0;
        UINT height = 0;
        const std::vector<std::uint8_t> pixels =
            varnholm::testing::ReadBackBuffer(GetDevice(), width, height);
        if (!pixels.empty())
        {
            const std::size_t at = (static_cast<std::size_t>(height / 2) * width + width / 2) * 4;
            centre = {pixels[at], pixels[at + 1], pixels[at + 2]};
        }
        return true;
    }
};

class SaverShellTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        varnholm::d3d9::RegisterInProcessLibrary();
        varnholm::dinput8::RegisterInProcessLibrary();
    }
    void SetUp() override
    {
        char pattern[] = "/tmp/varnholm-shell-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        registry_ = std::make_unique<varnholm::testing::ScopedRegistry>(folder_ + "/registry");
    }
    void TearDown() override
    {
        registry_.reset();
        std::filesystem::remove_all(folder_);
    }

private:
    std::string folder_;
    std::unique_ptr<varnholm::testing::ScopedRegistry> registry_;
};

void PressAndRelease(BYTE key)
{
    keybd_event(key, 0, 0, 0);
    keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
}

TEST_F(SaverShellTest, FullScreenFramesOfTheClearColourUntilAKeyOtherThanTheKeepAlivesOne)
{
    Settings stored;
    stored.Gamma = 100;
    ASSERT_TRUE(stored.Save());

    ScriptedSaver saver;
    ASSERT_TRUE(saver.Create(GetModuleHandleA(nullptr), SaverModeFullScreen, 0));
    ASSERT_NE(CurrentDevice, nullptr);
    EXPECT_FALSE(saver.IsWindowed());
    EXPECT_EQ(saver.GetCurrentSettings().displayMode.Width, saver.GetDesktopMode().Width);
    EXPECT_LT(CursorCount(), 0) << "the cursor shows during the run";

    // The ramp of the stored gamma went to the device with its creation.
    D3DGAMMARAMP ramp{};
    CurrentDevice->GetGammaRamp(0, &ramp);
    const GammaChannel expected = BuildGammaChannel(100);
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        ASSERT_EQ(ramp.red[i], expected[i]) << i;
        ASSERT_EQ(ramp.green[i], expected[i]) << i;
        ASSERT_EQ(ramp.blue[i], expected[i]) << i;
    }

    constexpr int kKeepAliveAt = 2;
    constexpr int kEscapeAt = 20;
    constexpr int kGiveUpAt = 2000;
    int f3KeyDownsBeforeEscape = -1;
    saver.onIteration = [&](ScriptedSaver& s)
    {
        if (s.iterations == kKeepAliveAt)
        {
            KeepAlive::PressKey();
        }
        else if (s.iterations == kEscapeAt)
        {
            f3KeyDownsBeforeEscape = s.f3KeyDowns;
            PressAndRelease(VK_ESCAPE);
        }
        else if (s.iterations == kGiveUpAt)
        {
            s.Stop();
        }
    };
    EXPECT_EQ(saver.Run(), 1);

    // Both injected F3 presses reached the window and ended nothing; Escape did.
    EXPECT_EQ(f3KeyDownsBeforeEscape, 2);
    EXPECT_GE(saver.iterations, kEscapeAt);
    EXPECT_LT(saver.iterations, kEscapeAt + 5);
    // The media's night: the clear colour (BgColor 120, 120, 150) under the
    // sky box, both lit and bluish, nothing of the bare shell's dark red.
    ASSERT_EQ(saver.centre.size(), 3u);
    EXPECT_GT(saver.centre[0], 80);
    EXPECT_GT(saver.centre[0], saver.centre[2] + 10);
    EXPECT_EQ(CursorCount(), 0) << "the cursor stays hidden after the run";
    EXPECT_FALSE(IsWindow(saver.Window()));
    keybd_event(VK_F3, 0, KEYEVENTF_KEYUP, 0);
}

TEST_F(SaverShellTest, WhileTheDeviceCannotBeResetFramesDrawNothingAndAKeyStillEndsTheRun)
{
    ScriptedSaver saver;
    ASSERT_TRUE(saver.Create(GetModuleHandleA(nullptr), SaverModeFullScreen, 0));
    ASSERT_NE(CurrentDevice, nullptr);
    IDirect3DDevice9* device = CurrentDevice;
    int drawsWhileBroken = -1;
    saver.onIteration = [&](ScriptedSaver& s)
    {
        if (s.iterations == 2)
        {
            varnholm::testing::LoseDevice(device);
            varnholm::testing::MakeDeviceResettable(device);
            varnholm::testing::FailDeviceResets(device, true);
            s.contentDraws = 0;
        }
        else if (s.iterations == 12)
        {
            drawsWhileBroken = s.contentDraws;
            EXPECT_FALSE(s.RenderFrame());
            PressAndRelease(VK_RETURN);
        }
        else if (s.iterations == 2000)
        {
            s.Stop();
        }
    };
    EXPECT_EQ(saver.Run(), 1);
    EXPECT_EQ(drawsWhileBroken, 0);
    EXPECT_LT(saver.iterations, 20);
    varnholm::testing::FailDeviceResets(device, false);
}

TEST_F(SaverShellTest, TheFrameRateTextIsFirstWrittenASecondAfterTheRunStarts)
{
    Settings stored;
    stored.ShowFps = true;
    ASSERT_TRUE(stored.Save());
    ScriptedSaver saver;
    ASSERT_TRUE(saver.Create(GetModuleHandleA(nullptr), SaverModeFullScreen, 0));

    // However long the start-up took since the application was made (five
    // seconds here), the run's first frame still shows the box's first text.
    const FakeClock clock(static_cast<std::uint32_t>(Clock::Now()) + 5000);
    std::vector<std::string> texts;
    saver.onIteration = [&](ScriptedSaver& s)
    {
        texts.push_back(s.FrameRateText());
        FakeClock::Advance(1000);
        if (s.iterations == 2)
        {
            s.Stop();
        }
    };
    EXPECT_EQ(saver.Run(), 1);
    // A second later: the one iteration of that second.
    EXPECT_EQ(texts, (std::vector<std::string>{"100", "1"}));
}

struct InputCase
{
    std::int32_t kind;
    bool exitOnMouseMove;
    Point from;
    Point to;
    std::int64_t loadedAgoMs;
    bool quits;
};

TEST_F(SaverShellTest, InputEventsThatEndTheRun)
{
    const InputCase cases[] = {
        {InputLeftButtonDown, false, {}, {}, 0, true},
        {InputRightButtonDown, false, {}, {}, 0, true},
        {InputLeftButtonUp, true, {}, {}, 5000, false},
        {InputKeyDown, true, {}, {}, 5000, false},
        {InputMouseMoved, true, {10, 10}, {12, 10}, 5000, true},
        {InputMouseMoved, true, {10, 10}, {12, 10}, 500, false},
        {InputMouseMoved, true, {10, 10}, {10, 10}, 5000, false},
        {InputMouseMoved, false, {10, 10}, {300, 200}, 5000, false},
        // The DirectInput mouse's own movement is not the window's.
        {InputMouseDeviceMoved, true, {10, 10}, {300, 200}, 5000, false},
    };
    for (const InputCase& c : cases)
    {
        ScriptedSaver saver;
        saver.SetExitOnMouseMove(c.exitOnMouseMove);
        saver.SetLoadedAgo(c.loadedAgoMs);
        InputEvent event;
        event.kind = c.kind;
        event.previousPosition = c.from;
        event.position = c.to;
        saver.OnInputEvent(event);
        EXPECT_EQ(saver.IsQuitting(), c.quits) << "kind " << c.kind << " after " << c.loadedAgoMs << " ms";
    }
}

}  // namespace
