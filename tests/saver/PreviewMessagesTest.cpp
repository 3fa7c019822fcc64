/*
 * Tests the two preview message pumps, WaitForPreviewTimer and RunPreviewMessages, against a real
 * window whose procedure, PreviewProc, shares state with the tests through three file-scope flags.
 * SetUp creates the window and resets the flags; each test then posts messages and runs a pump,
 * and TearDown destroys what is left and drains the queue. The checks are that each pump returns
 * on its condition or once the window is gone, and that a message taken after the quit flag is set
 * is not dispatched.
 */
#include "saver/PreviewMessages.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{

bool waiting = false;
bool quitFlag = false;
bool dispatchedAfterClose = false;
// A private message posted behind WM_CLOSE, to show whether the pump still dispatches after the
// flag is set.
constexpr UINT AfterClose = WM_USER + 10;

// The preview window's handling that the pumps rely on: WM_USER arms the
// timer, WM_TIMER ends the wait, WM_CLOSE sets the quit flag.
LRESULT CALLBACK PreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
        case WM_USER:
            // Timer 1 fires after 500 ms; the wait test accepts anything from 400 ms.
            SetTimer(window, 1, 500, nullptr);
            break;
        case WM_TIMER:
            waiting = false;
            KillTimer(window, 1);
            break;
        case WM_CLOSE:
            // WM_CLOSE returns before DefWindowProcA, so the window is not destroyed and only the
            // flag records the close.
            quitFlag = true;
            return 1;
        case AfterClose:
            dispatchedAfterClose = true;
            break;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class PreviewMessagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The class is registered once per process, because a second RegisterClassA of the same
        // name fails.
        static bool registered = false;
        if (!registered)
        {
            WNDCLASSA windowClass{};
            windowClass.lpfnWndProc = &PreviewProc;
            windowClass.hInstance = GetModuleHandleA(nullptr);
            windowClass.lpszClassName = "Preview Test";
            ASSERT_NE(RegisterClassA(&windowClass), 0);
            registered = true;
        }
        window_ = CreateWindowExA(0, "Preview Test", "Preview", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window_, nullptr) << "error " << GetLastError();
        waiting = true;
        quitFlag = false;
        dispatchedAfterClose = false;
    }
    void TearDown() override
    {
        if (window_ != nullptr && IsWindow(window_))
        {
            DestroyWindow(window_);
        }
        MSG message{};
        // Drains anything still posted, so a message from one test never reaches the next test's
        // window.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        {
        }
    }

    HWND window_ = nullptr;
};

TEST_F(PreviewMessagesTest, WaitEndsWhenTheTimerFires)
{
    const auto start = std::chrono::steady_clock::now();
    PostMessageA(window_, WM_USER, 0, 0);
    WaitForPreviewTimer(window_, waiting);
    EXPECT_FALSE(waiting);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
}

TEST_F(PreviewMessagesTest, WaitEndsWhenTheWindowWentAway)
{
    PostMessageA(window_, WM_USER, 0, 0);
    // The window goes away before its timer message can arrive, so the pump must return without
    // the wait ending.
    DestroyWindow(window_);
    WaitForPreviewTimer(window_,
                        waiting);  // would spin for ever on the failed GetMessageA
    EXPECT_TRUE(waiting);
}

TEST_F(PreviewMessagesTest, RunEndsOnTheQuitFlagOrAMissingWindow)
{
    PostMessageA(window_, WM_CLOSE, 0, 0);
    PostMessageA(window_, AfterClose, 0, 0);
    RunPreviewMessages(window_, [] { return quitFlag; });
    EXPECT_TRUE(quitFlag);
    EXPECT_FALSE(dispatchedAfterClose);  // taken from the queue once the flag was
                                         // set, never dispatched

    quitFlag = false;
    DestroyWindow(window_);
    RunPreviewMessages(window_, [] { return quitFlag; });  // returns although the flag is clear
    EXPECT_FALSE(quitFlag);
}

}  // namespace
