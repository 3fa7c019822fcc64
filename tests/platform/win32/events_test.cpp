/*
 * Tests event objects from CreateEventA and the waits on them. Auto-reset events are cleared by a
 * successful wait, while manual-reset ones stay set until ResetEvent. Waits on one or many events
 * are tried with zero, finite and infinite timeouts. Bad arguments and closed handles must fail.
 * The fixture's Make keeps every handle it creates so TearDown closes them all.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "winbase.h"

namespace
{

// Events made here are closed when the test ends, as a kernel would at exit.
class EventsTest : public ::testing::Test
{
protected:
    // By default the event is auto-reset and unsignalled.
    HANDLE Make(bool manualReset = false, bool signalled = false)
    {
        HANDLE event = CreateEventA(nullptr, manualReset, signalled, nullptr);
        made_.push_back(event);
        return event;
    }
    void TearDown() override
    {
        for (HANDLE event : made_)
        {
            CloseHandle(event);
        }
    }

private:
    std::vector<HANDLE> made_;
};

TEST_F(EventsTest, ZeroWaitReturnsLowestSignalledAndResetsOnlyIt)
{
    HANDLE events[3] = {Make(), Make(), Make()};
    ASSERT_TRUE(SetEvent(events[1]));
    ASSERT_TRUE(SetEvent(events[2]));

    // Index 1 wins as the lowest signalled, and only it is cleared. So the next wait returns 2,
    // and the third finds nothing signalled.
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);
}

TEST_F(EventsTest, ManualResetEventStaysSignalledUntilReset)
{
    HANDLE event = Make(true, true);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

TEST_F(EventsTest, WaitAllNeedsEveryEventAndResetsThemAll)
{
    HANDLE events[2] = {Make(), Make()};
    SetEvent(events[0]);
    // With wait-all, one signalled event is not enough. Once both are signalled the wait succeeds
    // and clears both, so a wait-any after it times out.
    EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 0), WAIT_TIMEOUT);
    SetEvent(events[1]);
    EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_TIMEOUT);
}

TEST_F(EventsTest, BadArgumentsFailTheWait)
{
    HANDLE good = Make();
    HANDLE closed = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(closed));
    HANDLE mixed[2] = {good, closed};

    // A zero count, a null array, a count above MAXIMUM_WAIT_OBJECTS, or a closed handle among
    // valid ones each fail the whole wait.
    EXPECT_EQ(WaitForMultipleObjects(0, mixed, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(1, nullptr, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, mixed, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(2, mixed, FALSE, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(closed));
    EXPECT_FALSE(ResetEvent(closed));
    // A handle already closed cannot be closed again.
    EXPECT_FALSE(CloseHandle(closed));
}

TEST_F(EventsTest, TimedWaitEndsAtTimeoutOrWhenAnotherThreadSignals)
{
    HANDLE event = Make();
    EXPECT_EQ(WaitForSingleObject(event, 20), WAIT_TIMEOUT);

    // The thread signals after 20 ms. The join keeps it from running past TearDown, which closes
    // the event.
    std::thread signaller(
        [event]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            SetEvent(event);
        });
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    signaller.join();
}

}  // namespace
