// The message queue without any window: thread messages, quit, timers and
// injected keys.

#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/event_translation.h"
#include "windows.h"

namespace
{

// Empties this thread's queue so that messages left by an earlier test cannot change the order a
// test expects.
void Drain()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
    }
}

TEST(MessageQueue, PostedMessagesComeInOrderAndQuitComesLast)
{
    Drain();
    // The quit request is made first but must come out last: it is handed over only once no other
    // message is waiting.
    PostQuitMessage(7);
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER, 1, 2));
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 1, 3, 4));
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER) << "peeking leaves it";
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_USER);
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(msg.lParam, 2);
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_USER + 1);
    // GetMessageA returns FALSE for WM_QUIT and carries the exit code in wParam.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(MessageQueue, RangeFiltersSkipButWmQuitAlwaysPasses)
{
    Drain();
    PostMessageA(nullptr, WM_USER, 0, 0);
    PostMessageA(nullptr, WM_APP, 0, 0);
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_APP);
    PostQuitMessage(0);
    // The filter admits only WM_TIMER, yet the quit request passes while WM_USER stays queued
    // until Drain removes it.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    Drain();
}

TEST(MessageQueue, InvalidWindowsAreRefused)
{
    Drain();
    const auto bogus = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x12345));
    MSG msg{};
    // GetMessageA has three outcomes, and -1 marks an invalid window as distinct from FALSE for a
    // quit.
    EXPECT_EQ(GetMessageA(&msg, bogus, 0, 0), -1);
    EXPECT_FALSE(PeekMessageA(&msg, bogus, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PostMessageA(bogus, WM_USER, 0, 0));
    EXPECT_EQ(SendMessageA(bogus, WM_USER, 0, 0), 0);
    EXPECT_EQ(SetTimer(bogus, 1, 100, nullptr), 0u);
    EXPECT_FALSE(DestroyWindow(bogus));
    EXPECT_FALSE(IsWindow(bogus));
    RECT rect{};
    EXPECT_FALSE(GetWindowRect(nullptr, &rect));
}

int timerCalls = 0;
void CountTimer(HWND, UINT message, UINT_PTR, DWORD)
{
    EXPECT_EQ(message, WM_TIMER);
    ++timerCalls;
}

TEST(MessageQueue, ThreadTimersArriveWhenDueAndStopWhenKilled)
{
    Drain();
    // Taken before the timer is set, so that a pause between the two only
    // makes the wait look longer.
    const DWORD beforeSet = timeGetTime();
    const UINT_PTR id = SetTimer(nullptr, 0, 30, CountTimer);
    ASSERT_NE(id, 0u);
    MSG msg{};
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    // Unsigned subtraction gives the right elapsed time even if the millisecond clock wraps
    // between the two readings.
    EXPECT_GE(msg.time - beforeSet, 30u) << "the timer message came before it was due";
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, id);
    timerCalls = 0;
    // A timer message that names a callback is delivered to that callback, not to a window
    // procedure, and exactly once.
    DispatchMessageA(&msg);
    EXPECT_EQ(timerCalls, 1);
    EXPECT_TRUE(KillTimer(nullptr, id));
    // The first kill removed the id, so killing it again fails.
    EXPECT_FALSE(KillTimer(nullptr, id));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(MessageQueue, WaitMessageWaitsForAMessageNotYetSeen)
{
    Drain();
    // A message left in the queue after a look is no new one: the wait lasts
    // until the timer is due.
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER, 0, 0));
    MSG msg{};
    // This failed look still counts as having seen the queued WM_USER message, which is what makes
    // WaitMessage below ignore it.
    ASSERT_FALSE(PeekMessageA(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE));
    const UINT_PTR timer = SetTimer(nullptr, 0, 40, nullptr);
    EXPECT_TRUE(WaitMessage());
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE))
        << "the wait ended before the timer was due, for a message seen before";
    EXPECT_TRUE(KillTimer(nullptr, timer));
    Drain();

    // Posted since the last look: the wait ends for it, long before the
    // safety timer of a minute is due.
    const UINT_PTR safety = SetTimer(nullptr, 0, 60000, nullptr);
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 1, 0, 0));
    EXPECT_TRUE(WaitMessage());
    // The minute-long safety timer is not due yet, so the wait ended for the posted message.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1u);

    // So does a quit request (which passes every filter, so it is looked for last).
    PostQuitMessage(3);
    EXPECT_TRUE(WaitMessage());
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    EXPECT_TRUE(KillTimer(nullptr, safety));
}

TEST(MessageQueue, InjectedKeysReachTheInputStreamEvenWithoutAWindow)
{
    Drain();
    std::vector<varnholm::win32::InputRecord> records;
    const int subscription = varnholm::win32::SubscribeInput(
        [&records](const varnholm::win32::InputRecord& record) { records.push_back(record); });
    keybd_event(VK_F3, 0, 0, 0);
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = VK_F3;
    EXPECT_EQ(SendInput(1, &input, sizeof(INPUT)), 1u);
    keybd_event(VK_F3, 0, KEYEVENTF_KEYUP, 0);
    varnholm::win32::UnsubscribeInput(subscription);
    keybd_event(VK_F3, 0, 0, 0);  // after unsubscribing: not seen
    keybd_event(VK_F3, 0, KEYEVENTF_KEYUP, 0);

    // Three records: the keybd_event press, the SendInput press (flags 0 mean key down) and the
    // keybd_event release. The two events after unsubscribing are not recorded.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].message.message, WM_KEYDOWN);
    EXPECT_EQ(records[0].message.wParam, VK_F3);
    // Bits 16 to 23 of lParam hold the scan code.
    EXPECT_EQ((static_cast<DWORD>(records[0].message.lParam) >> 16) & 0xFF, 0x3Du) << "F3's scan code";
    // Bit 30 holds the key's previous state: 0 on the first press, 1 on a repeat press with no
    // release between.
    EXPECT_EQ(static_cast<DWORD>(records[0].message.lParam) >> 30, 0u);
    EXPECT_EQ(static_cast<DWORD>(records[1].message.lParam) >> 30, 1u) << "second press without release";
    EXPECT_EQ(records[2].message.message, WM_KEYUP);
    MSG msg{};
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "no window: nothing is queued";
}

TEST(MessageQueue, SendInputRefusesWhatItCannotInject)
{
    INPUT inputs[2]{};
    inputs[0].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = VK_F2;
    inputs[1].type = INPUT_MOUSE;
    // A size that does not match INPUT rejects the whole call, so nothing is injected.
    EXPECT_EQ(SendInput(2, inputs, sizeof(INPUT) - 1), 0u);
    // Only one of the two entries is counted: the keyboard one. The mouse entry, which carries no
    // flags, is not injected.
    EXPECT_EQ(SendInput(2, inputs, sizeof(INPUT)), 1u);
    // Releases F2 so that no later test starts with the key held down.
    inputs[0].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(1, inputs, sizeof(INPUT));
}

}  // namespace
