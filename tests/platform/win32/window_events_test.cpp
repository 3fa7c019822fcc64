// Desktop events of one of our windows, handed to SDL as the window system
// would hand them, and the messages its window procedure hears for them:
// focus and activation in the order their events came, the program's own
// size changes told apart from a user's, and WaitMessage ending for a click
// that activates the window.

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
        // OpenGL stays loaded for the process, as the program's Direct3D
        // keeps it: SDL would unload the driver with the last OpenGL window,
        // and what the driver keeps for its life would count as leaked.
        static const bool openGlKept = SDL_GL_LoadLibrary(nullptr) == 0;
        ASSERT_TRUE(openGlKept) << SDL_GetError();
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
        {WM_ACTIVATE, WA_INACTIVE, 0},
        {WM_KILLFOCUS, 0, 0},
        {WM_ACTIVATE, WA_CLICKACTIVE, 0},
        {WM_SETFOCUS, 0, 0},
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6)},
        {WM_LBUTTONUP, 0, MAKELPARAM(5, 6)},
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

// One step of a size case: the program's SetWindowPos, a size the desktop
// gives the window (as a user's dragging does) or only reports, or a look at
// the messages.
struct SizeStep
{
    enum Kind
    {
        ProgramSize,
        ProgramSizeAnsweredLate,  // the program asks for a size that a window manager reports later
        ProgramMove,
        UserSize,
        UserReport,
        Look
    } kind;
    int a = 0;
    int b = 0;
};

TEST_F(WindowEventsTest, OnlyAUsersSizeEndsASizeLoop)
{
    using S = SizeStep;
    const Heard exit{WM_EXITSIZEMOVE, 0, 0};
    const auto size = [](int width, int height) {
        return Heard{WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height)};
    };
    const struct
    {
        const char* name;
        std::vector<SizeStep> steps;
        std::vector<Heard> expected;
    } cases[] = {
        {"the program's size", {{S::ProgramSize, 640, 480}, {S::Look}}, {size(640, 480)}},
        {"a user's size", {{S::UserSize, 320, 200}, {S::Look}}, {size(320, 200), exit}},
        {"a user's size, then the program moves the window",
         {{S::UserSize, 320, 200}, {S::ProgramMove, 10, 20}, {S::Look}},
         {size(320, 200), exit}},
        {"a user's size, then the program sizes the window",
         {{S::UserSize, 320, 200}, {S::ProgramSize, 640, 480}, {S::Look}},
         {size(640, 480)}},
        {"the program's sizes and moves, then a user's size back to one of them",
         {{S::ProgramSize, 640, 480},
          {S::ProgramMove, 10, 20},
          {S::ProgramSize, 800, 600},
          {S::ProgramMove, 30, 40},
          {S::Look},
          {S::UserSize, 640, 480},
          {S::Look}},
         {size(800, 600), size(640, 480), exit}},
        // Looking at the waiting reports at each move would take the user's
        // for the program's, and keep both of the program's once reported.
        {"a user's report after the program's size, two moves, then a user's size back",
         {{S::ProgramSize, 640, 480},
          {S::UserReport, 320, 200},
          {S::ProgramMove, 10, 20},
          {S::ProgramMove, 30, 40},
          {S::Look},
          {S::UserReport, 640, 480},
          {S::Look}},
         {size(640, 480), size(320, 200), exit, size(640, 480), exit}},
        {"the program's size reported after its call, once",
         {{S::ProgramSizeAnsweredLate, 1280, 1024},
          {S::Look},
          {S::UserReport, 1280, 1024},
          {S::Look},
          {S::UserReport, 320, 200},
          {S::UserReport, 1280, 1024},
          {S::Look}},
         {size(1280, 1024), size(320, 200), exit, size(1280, 1024), exit}},
        {"the program's size reported while its call ran is not waited for again",
         {{S::ProgramSize, 640, 480}, {S::Look}, {S::UserReport, 640, 480}, {S::Look}},
         {size(640, 480), size(640, 480), exit}},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 400, 300, SWP_NOZORDER));
        PumpMessages();
        heard.clear();
        for (const SizeStep& step : c.steps)
        {
            switch (step.kind)
            {
                case S::ProgramSize:
                    SetWindowPos(window, nullptr, 0, 0, step.a, step.b, SWP_NOMOVE | SWP_NOZORDER);
                    break;
                case S::ProgramSizeAnsweredLate:
                {
                    const varnholm::win32::ProgramSizeChange own(varnholm::win32::SdlWindowOf(window),
                                                                 SIZE{step.a, step.b});
                    break;
                }
                case S::ProgramMove:
                    SetWindowPos(window, nullptr, step.a, step.b, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
                    break;
                case S::UserSize:
                    SDL_SetWindowSize(varnholm::win32::SdlWindowOf(window), step.a, step.b);
                    break;
                case S::UserReport:
                    ASSERT_NO_FATAL_FAILURE(
                        PushWindowEvent(windowId, SDL_WINDOWEVENT_SIZE_CHANGED, step.a, step.b));
                    break;
                case S::Look:
                    PumpMessages();
                    break;
            }
        }
        EXPECT_EQ(HeardOf({WM_SIZE, WM_EXITSIZEMOVE}), c.expected) << c.name;
    }
}

}  // namespace
