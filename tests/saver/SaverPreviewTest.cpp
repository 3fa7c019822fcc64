// The preview run inside a host window made by the test on the X server, and
// the keep-alive's key, which never leaves the program.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdint>

#include "platform/win32/test_display.h"
#include "saver/SaverApplication.h"
#include "saver/ShellRules.h"
#include "windows.h"

namespace
{

using SteadyClock = std::chrono::steady_clock;

// The longest interval a window timer takes: about 24 days.
constexpr UINT LongestTimer = 0x7FFFFFFF;
constexpr UINT_PTR StartTimerId = 1;

// A preview saver that can take its host away right after asking for its
// start-up timer, and notes the timer messages it gets and whether the
// full-screen loop ever ran.
class PreviewSaver : public SaverApplication
{
public:
    Display* display = nullptr;
    ::Window hostToDestroy = 0;
    int timerMessages = 0;
    int fullscreenIterations = 0;

    LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        timerMessages += message == WM_TIMER ? 1 : 0;
        const LRESULT result = SaverApplication::MsgProc(window, message, wParam, lParam);
        if (message == WM_USER && hostToDestroy != 0)
        {
            // The start-up timer is put out of reach: however slowly the
            // program runs, only the host's going can end the wait now.
            SetTimer(window, StartTimerId, LongestTimer, nullptr);
            XDestroyWindow(display, hostToDestroy);
            XSync(display, False);
            hostToDestroy = 0;
        }
        return result;
    }

protected:
    // Runs only in the full-screen loop; ends it at once so that a failing
    // test cannot spin for ever.
    void UpdateInput() override
    {
        ++fullscreenIterations;
        SetQuit();
    }
};

class SaverPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display_ = test_display::OpenX();
        if (display_ == nullptr)
        {
            GTEST_SKIP() << "needs an X server";
        }
        host_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 152, 112, 0, 0, 0);
        XMapWindow(display_, host_);
        XSync(display_, False);
    }
    void TearDown() override
    {
        if (display_ != nullptr)
        {
            XCloseDisplay(display_);
        }
    }

    int32_t HostParameter() const { return static_cast<int32_t>(host_); }

    Display* display_ = nullptr;
    Window host_ = 0;
};

TEST_F(SaverPreviewTest, AHostGoneBeforeTheStartTimerEndsTheRun)
{
    PreviewSaver saver;
    saver.display = display_;
    saver.hostToDestroy = host_;
    // A wait that missed the host's going would last as long as the timer;
    // this one ends, without the timer, the preview window gone with its host.
    ASSERT_TRUE(saver.Create(GetModuleHandleA(nullptr), SaverModePreview, HostParameter()));
    EXPECT_EQ(saver.timerMessages, 0);
    EXPECT_FALSE(IsWindow(saver.Window()));
    // The run has no window to wait on: it ends at once.
    EXPECT_EQ(saver.Run(), 1);
    EXPECT_EQ(saver.timerMessages, 0);
    EXPECT_EQ(saver.fullscreenIterations, 0);
    EXPECT_EQ(saver.GetDevice(), nullptr);
}

TEST_F(SaverPreviewTest, AMessageLoopEndedWithoutTheQuitFlagNeverGoesOnToFullScreen)
{
    PreviewSaver saver;
    saver.display = display_;
    ASSERT_TRUE(saver.Create(GetModuleHandleA(nullptr), SaverModePreview, HostParameter()));
    HWND preview = saver.Window();
    ASSERT_TRUE(IsWindow(preview));
    RECT area{};
    ASSERT_TRUE(GetClientRect(preview, &area));
    EXPECT_EQ(area.right, 152);
    EXPECT_EQ(area.bottom, 112);

    PostQuitMessage(0);
    EXPECT_EQ(saver.Run(), 1);
    EXPECT_EQ(saver.fullscreenIterations, 0);
    EXPECT_EQ(saver.GetDevice(), nullptr);
    EXPECT_FALSE(IsWindow(preview));
    XDestroyWindow(display_, host_);
}

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(SaverPreviewTest, TheKeepAlivesKeyStaysInsideTheProgram)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &PlainWindowProc;
    windowClass.lpszClassName = "Keep Alive Test";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    HWND window = CreateWindowExA(0, "Keep Alive Test", "Keep alive", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);

    KeepAlive::PressKey();

    // Only key messages are taken: a window's WM_PAINT stays in the queue
    // until the window is painted, so a loop that takes every message without
    // dispatching it would never see the queue run dry.
    int f3Downs = 0;
    const auto deadline = SteadyClock::now() + std::chrono::seconds(2);
    MSG message{};
    while (f3Downs < 2 && SteadyClock::now() < deadline)
    {
        if (PeekMessageA(&message, window, WM_KEYDOWN, WM_KEYUP, PM_REMOVE))
        {
            f3Downs += message.message == WM_KEYDOWN && message.wParam == VK_F3 && message.hwnd == window;
        }
    }
    EXPECT_EQ(f3Downs, 2);

    // Nothing reached the X server: F3 is not held down there (the keep-alive
    // sends no key-up, so a key that had left the program would stay down for
    // every other one).
    char keys[32] = {};
    XQueryKeymap(display_, keys);
    const KeyCode f3 = XKeysymToKeycode(display_, XK_F3);
    EXPECT_EQ(keys[f3 / 8] & (1 << (f3 % 8)), 0);

    keybd_event(VK_F3, 0, KEYEVENTF_KEYUP, 0);
    DestroyWindow(window);
    UnregisterClassA("Keep Alive Test", nullptr);
    XDestroyWindow(display_, host_);
}

}  // namespace
