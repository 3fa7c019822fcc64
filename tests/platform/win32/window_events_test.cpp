// Desktop events of one of our windows, handed to SDL as the window system
// would hand them, and the messages its window procedure hears for them:
// focus and activation in the order their events came, and WaitMessage
// ending for a click that activates the window.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <vector>

#include "platform/win32/pushed_events.h"
#include "platform/win32/window_access.h"
#include "windows.h"

namespace
{

struct Heard
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Heard&) const = default;
};
std::vector<Heard> heard;

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    heard.push_back({message, wParam, lParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

// The messages heard whose kind is among `kinds`, in order.
std::vector<Heard> HeardOf(std::initializer_list<UINT> kinds)
{
    std::vector<Heard> kept;
    for (const Heard& h : heard)
    {
        if (std::find(kinds.begin(), kinds.end(), h.message) != kinds.end())
            kept.push_back(h);
    }
    return kept;
}

std::ostream& operator<<(std::ostream& out, const Heard& h)
{
    return out << "{0x" << std::hex << h.message << std::dec << ", " << h.wParam << ", " << h.lParam << "}";
}

class WindowEventsTest : public testing::Test
{
protected:
    static constexpr char kClassName[] = "Window Events Test";

    static void SetUpTestSuite()
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.lpszClassName = kClassName;
        ASSERT_NE(RegisterClassA(&windowClass), 0);
    }
    void SetUp() override
    {
        window = CreateWindowExA(0, kClassName, "Events", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        windowId = SDL_GetWindowID(varnholm::win32::SdlWindowOf(window));
        ASSERT_NE(windowId, 0u);
        // What the window's making brought is not under test.
        PumpMessages();
        heard.clear();
    }
    void TearDown() override
    {
        if (window != nullptr)
            DestroyWindow(window);
    }

    HWND window = nullptr;
    Uint32 windowId = 0;
};

TEST_F(WindowEventsTest, AClickAfterAFocusLossLeavesTheWindowActiveWhetherLookedAtBetweenOrNot)
{
    // Windows tells the loss when it happens, so the window hears it before
    // the activation the click brings: active at the end.
    const std::vector<Heard> expected = {
        {WM_ACTIVATE, WA_INACTIVE, 0},     {WM_KILLFOCUS, 0, 0},
        {WM_ACTIVATE, WA_CLICKACTIVE, 0},  {WM_SETFOCUS, 0, 0},
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6)}, {WM_LBUTTONUP, 0, MAKELPARAM(5, 6)},
    };
    for (const bool pumpedBetween : {true, false})
    {
        heard.clear();
        ASSERT_NO_FATAL_FAILURE(PushFocusLost(windowId));
        if (pumpedBetween)
            PumpMessages();
        ASSERT_NO_FATAL_FAILURE(PushButton(windowId, SDL_BUTTON_LEFT, true, 5, 6));
        ASSERT_NO_FATAL_FAILURE(PushButton(windowId, SDL_BUTTON_LEFT, false, 5, 6));
        PumpMessages();
        EXPECT_EQ(HeardOf({WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_LBUTTONDOWN, WM_LBUTTONUP}), expected)
            << (pumpedBetween ? "looked at between the loss and the click" : "both in one look");
    }
}

TEST_F(WindowEventsTest, WaitMessageEndsForAClickThatActivatesTheWindow)
{
    // The side buttons bring the activation alone, no queued message.
    for (const Uint8 button : {Uint8{SDL_BUTTON_LEFT}, Uint8{SDL_BUTTON_X1}})
    {
        ASSERT_NO_FATAL_FAILURE(PushFocusLost(windowId));
        PumpMessages();
        heard.clear();
        // Only there to end the wait should the click not.
        const UINT_PTR safety = SetTimer(nullptr, 0, 60000, nullptr);
        ASSERT_NO_FATAL_FAILURE(PushButton(windowId, button, true, 5, 6));
        EXPECT_TRUE(WaitMessage());
        MSG msg{};
        EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE))
            << "button " << int(button) << ": the wait ended for the safety timer";
        EXPECT_EQ(HeardOf({WM_ACTIVATE}), (std::vector<Heard>{{WM_ACTIVATE, WA_CLICKACTIVE, 0}}))
            << "button " << int(button);
        EXPECT_TRUE(KillTimer(nullptr, safety));
        ASSERT_NO_FATAL_FAILURE(PushButton(windowId, button, false, 5, 6));
        PumpMessages();
    }
}

}  // namespace
