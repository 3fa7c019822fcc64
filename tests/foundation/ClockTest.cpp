// The clock against a fake millisecond source, stopwatches, event generators
// and timer sets.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/EventGenerator.h"
#include "foundation/Timer.h"

namespace
{

// The only time Clock sees once FakeTime is installed. Advance moves it forward.
std::uint32_t fakeMilliseconds = 0;
std::uint32_t FakeTime()
{
    return fakeMilliseconds;
}

class ClockTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A start of 100000 lets expectations read as offsets. SetTimeSource hands back the old
        // source, which TearDown reinstalls. Unfreezing here clears any freeze a failed test left
        // behind.
        fakeMilliseconds = 100000;
        previous_ = Clock::SetTimeSource(&FakeTime);
        Clock::SetFrozen(false);
    }
    void TearDown() override
    {
        Clock::SetFrozen(false);
        Clock::SetTimeSource(previous_);
    }
    static void Advance(std::uint32_t ms) { fakeMilliseconds += ms; }

private:
    Clock::TimeSource previous_ = nullptr;
};

std::vector<std::uint64_t> Values(const List<std::uint64_t>& list)
{
    std::vector<std::uint64_t> values;
    const List<std::uint64_t>::Node* node = list.First();
    // Follows next exactly Count times from First, without looking for a null end.
    for (int i = 0; i < list.Count(); ++i, node = node->next)
    {
        values.push_back(node->value);
    }
    return values;
}

TEST_F(ClockTest, NowFollowsTheSourceUntilFrozen)
{
    EXPECT_EQ(100000u, Clock::Now());
    Advance(5);
    EXPECT_EQ(100005u, Clock::Now());
    Clock::SetFrozen(true);
    Advance(10);
    // The frozen time stays at 100005. Unfreezing shows the source moved on the whole time,
    // reaching 100025.
    Clock::SetFrozen(true);  // a second freeze keeps the first frozen time
    Advance(10);
    EXPECT_EQ(100005u, Clock::Now());
    EXPECT_TRUE(Clock::IsFrozen());
    Clock::SetFrozen(false);
    EXPECT_EQ(100025u, Clock::Now());
}

TEST_F(ClockTest, NowIsTheZeroExtendedCount)
{
    fakeMilliseconds = 0xFFFFFFF0u;
    // A count near the 32-bit limit comes back unchanged, with no sign extension.
    EXPECT_EQ(0xFFFFFFF0ull, Clock::Now());
}

TEST_F(ClockTest, RealSourceMovesForward)
{
    // A null source selects the real clock. TearDown still restores the fake one.
    Clock::SetTimeSource(nullptr);
    const std::uint64_t a = Clock::Now();
    const std::uint64_t b = Clock::Now();
    EXPECT_LE(a, b);
}

TEST_F(ClockTest, StopwatchElapsedAndRestart)
{
    Stopwatch watch;
    // A stopwatch starts at the current time when it is constructed.
    EXPECT_EQ(100000u, watch.GetStartTime());
    Advance(250);
    EXPECT_EQ(250, watch.Elapsed());
    EXPECT_EQ(100250u, watch.Restart());
    EXPECT_EQ(0, watch.Elapsed());
    watch.SetStartTime(100300);
    // A start after now gives a negative result: 100250 - 100300 = -50.
    EXPECT_EQ(-50, watch.Elapsed());
}

TEST_F(ClockTest, StopwatchIntervalPassed)
{
    Stopwatch watch;
    Advance(999);
    // 999 ms is short of the interval, so the start stays put. At 1000 ms the check passes and the
    // start becomes 101000.
    EXPECT_FALSE(watch.IntervalPassed(1000));
    EXPECT_EQ(100000u, watch.GetStartTime());
    Advance(1);
    EXPECT_TRUE(watch.IntervalPassed(1000));
    EXPECT_EQ(101000u, watch.GetStartTime());

    // A start 1000 ms in the future (the clock went back) also counts.
    watch.SetStartTime(Clock::Now() + 1000);
    // A start ahead of the clock also counts as passed, and the start is reset to now.
    EXPECT_TRUE(watch.IntervalPassed(1000));
    EXPECT_EQ(Clock::Now(), watch.GetStartTime());
}

// ---------------------------------------------------------------------------

TEST_F(ClockTest, EventGeneratorDoesNothingUntilStarted)
{
    EventGenerator generator;
    generator.SetIntervalShape(RandomValue::FromConstant(10));
    List<std::uint64_t> times;
    // Without Start, Update produces nothing, however large the maximum.
    generator.Update(times, 1000);
    EXPECT_EQ(0, times.Count());
    EXPECT_FALSE(generator.IsStarted());
}

TEST_F(ClockTest, EventGeneratorWithAConstantIntervalCatchesUp)
{
    EventGenerator generator;
    generator.SetIntervalShape(RandomValue::FromConstant(10));
    generator.Start();
    const std::uint64_t t = Clock::Now();
    List<std::uint64_t> times;
    // Events at t+10, t+20 and t+30 fall at or before t+35. The start moves to the last event,
    // t+30, and the leftover 5 ms waits for the next update.
    generator.Update(times, 1000, t + 35);
    EXPECT_EQ((std::vector<std::uint64_t>{t + 10, t + 20, t + 30}), Values(times));
    EXPECT_EQ(0.0f, generator.GetOffset());
    EXPECT_EQ(t + 30, generator.GetStartTime());
}

TEST_F(ClockTest, EventGeneratorDropsEventsBeyondTheMaximumButAdvances)
{
    EventGenerator generator;
    generator.SetIntervalShape(RandomValue::FromConstant(10));
    generator.Start();
    const std::uint64_t t = Clock::Now();
    List<std::uint64_t> times;
    // Only two events fit under the maximum of 2, yet the schedule still advances past the dropped
    // t+30, so the next update yields t+40 alone.
    generator.Update(times, 2, t + 35);
    EXPECT_EQ((std::vector<std::uint64_t>{t + 10, t + 20}), Values(times));
    EXPECT_EQ(t + 30, generator.GetStartTime());
    List<std::uint64_t> later;
    generator.Update(later, 10, t + 40);
    EXPECT_EQ((std::vector<std::uint64_t>{t + 40}), Values(later));
}

TEST_F(ClockTest, EventGeneratorWithHalfMillisecondIntervals)
{
    EventGenerator generator;
    generator.SetIntervalShape(RandomValue::FromConstant(0.5f));
    generator.Start();
    const std::uint64_t t = Clock::Now();
    List<std::uint64_t> times;
    // Each fractional time is cut down to a whole millisecond. t+2.5 still lands on t+2 ≤ now, and
    // the half millisecond stays behind as the offset.
    generator.Update(times, 1000, t + 2);
    // Offsets 0.5, 1.0, ..., 2.5: whole milliseconds repeat.
    EXPECT_EQ((std::vector<std::uint64_t>{t, t + 1, t + 1, t + 2, t + 2}), Values(times));
    EXPECT_EQ(t + 2, generator.GetStartTime());
    EXPECT_EQ(0.5f, generator.GetOffset());
}

TEST_F(ClockTest, EventGeneratorWithZeroIntervalNeverFires)
{
    EventGenerator generator;  // the default shape: the constant 0
    generator.Start();
    List<std::uint64_t> times;
    for (int i = 0; i < 3; ++i)
    {
        Advance(100);
        generator.Update(times, 1000);
        // A zero interval reports -1 as its next interval and produces no events.
        EXPECT_EQ(-1.0f, generator.GetNextInterval());
    }
    EXPECT_EQ(0, times.Count());
}

TEST_F(ClockTest, EventGeneratorIgnoresNegativeIntervals)
{
    EventGenerator generator;
    generator.SetIntervalShape(RandomValue::FromConstant(-5));
    generator.Start();
    List<std::uint64_t> times;
    Advance(100);
    generator.Update(times, 1000);  // must return rather than loop backwards
    EXPECT_EQ(0, times.Count());
}

TEST_F(ClockTest, EventGeneratorBoundsTheCatchUpAfterALongJump)
{
    EventGenerator generator;
    generator.SetIntervalShape(RandomValue::FromConstant(0.25f));
    generator.Start();
    List<std::uint64_t> times;
    // 100 * 24 * 3600 * 1000 / 100 = 86,400,000 ms. At 0.25 ms per event that is far more than the
    // 1000 the list is allowed to take.
    Advance(100u * 24 * 3600 * 1000 / 100);  // a day of quarter milliseconds
    generator.Update(times, 1000);
    EXPECT_EQ(1000, times.Count());
    EXPECT_LE(generator.GetStartTime(), Clock::Now());
    // The schedule carries on from where it gave up.
    List<std::uint64_t> next;
    Advance(1);
    generator.Update(next, 1000);
    EXPECT_GT(next.Count(), 0);
}

TEST_F(ClockTest, EventGeneratorSamplesRandomIntervalsInOrder)
{
    // Seeding rand makes the sampled intervals repeat from run to run.
    std::srand(7);
    EventGenerator generator;
    generator.SetIntervalShape(RandomValue::FromTwoPoints(5, 1, 15, 1));
    generator.Start();
    const std::uint64_t t = Clock::Now();
    List<std::uint64_t> times;
    generator.Update(times, 1000, t + 1000);
    const std::vector<std::uint64_t> values = Values(times);
    // Intervals between 5 and 15 ms over 1000 ms give between about 66 and 200 events. Cutting to
    // whole milliseconds widens each gap to between 4 and 16.
    ASSERT_GE(values.size(), 66u);
    ASSERT_LE(values.size(), 200u);
    std::uint64_t previous = t;
    for (std::uint64_t value : values)
    {
        EXPECT_GE(value - previous, 4u);
        EXPECT_LE(value - previous, 16u);
        previous = value;
    }
}

// ---------------------------------------------------------------------------

struct FireLog
{
    std::vector<int> fired;
};

class RecordingCallback : public Callback
{
public:
    RecordingCallback(FireLog& log, int id) : log_(log), id_(id) {}
    void Invoke() override { log_.fired.push_back(id_); }

private:
    FireLog& log_;
    int id_;
};

std::unique_ptr<Callback> Record(FireLog& log, int id)
{
    return std::make_unique<RecordingCallback>(log, id);
}

// Runs an action once, then records.
class ActionCallback : public Callback
{
public:
    ActionCallback(FireLog& log, int id, std::function<void()> action)
        : log_(log), id_(id), action_(std::move(action))
    {
    }
    void Invoke() override
    {
        log_.fired.push_back(id_);
        // The action is moved out and the member cleared before the call, because the action may
        // delete this object. Nothing touches a member after it runs.
        auto action = std::move(action_);
        action_ = nullptr;
        if (action)
        {
            action();  // may delete this callback
        }
    }

private:
    FireLog& log_;
    int id_;
    std::function<void()> action_;
};

TEST_F(ClockTest, TimerSetFiresDueTimersInDueOrder)
{
    FireLog log;
    TimerSet set;
    // With a repeat count of -1 the timers keep firing run after run in these cases.
    Timer* late = set.AddTimer(Record(log, 50), 50, false, -1);
    Timer* early = set.AddTimer(Record(log, 5), 5, false, -1);
    Timer* middle = set.AddTimer(Record(log, 10), 10, false, -1);
    Advance(20);
    set.Run();
    // At +20 only the 5 and 10 ms timers are due. They fire in due order, not in the order they
    // were added.
    EXPECT_EQ((std::vector<int>{5, 10}), log.fired);
    EXPECT_EQ(3, set.Count());
    for (Timer* timer : {late, early, middle})
    {
        EXPECT_FALSE(timer->HasFired());
        EXPECT_EQ(&set, timer->GetSet());
    }
    // The next periods count from the fire time.
    EXPECT_EQ(Clock::Now() + 5, early->GetDueTime());
    EXPECT_EQ(Clock::Now() + 10, middle->GetDueTime());
    // Deleting a timer takes it out of its set, which brings the count to 0.
    delete late;
    delete early;
    delete middle;
    EXPECT_EQ(0, set.Count());
}

TEST_F(ClockTest, ZeroIntervalTimersFireOnEveryRun)
{
    FireLog log;
    TimerSet set;
    std::unique_ptr<Timer> timer(set.AddTimer(Record(log, 1), 0, false, -1));
    // A zero interval is due on every run, even when no time has passed.
    set.Run();
    set.Run();
    Advance(1);
    set.Run();
    EXPECT_EQ((std::vector<int>{1, 1, 1}), log.fired);
}

TEST_F(ClockTest, RepeatCountFiresThatOftenThenTheRunDeletesTheTimer)
{
    FireLog log;
    TimerSet set;
    // Each fire lowers the repeat count. The first run after it reaches 0 deletes the set-owned
    // timer, so the test never deletes it.
    Timer* timer = set.AddTimer(Record(log, 2), 0, false, 2);
    set.Run();
    EXPECT_EQ(1, timer->GetRepeatCount());
    set.Run();
    EXPECT_EQ(0, timer->GetRepeatCount());
    EXPECT_EQ(1, set.Count());
    set.Run();  // deletes it (the sanitizer build catches a leak or a double free)
    EXPECT_EQ((std::vector<int>{2, 2}), log.fired);
    EXPECT_EQ(0, set.Count());
}

TEST_F(ClockTest, RepeatCountZeroNeverFires)
{
    FireLog log;
    TimerSet set;
    // A zero count removes and deletes the timer at the first run without firing it.
    set.AddTimer(Record(log, 3), 0, false, 0);
    set.Run();
    EXPECT_TRUE(log.fired.empty());
    EXPECT_EQ(0, set.Count());
}

TEST_F(ClockTest, UsedUpMemberTimerIsDetachedNotDeleted)
{
    FireLog log;
    TimerSet set;
    Timer member;
    member.SetCallback(Record(log, 4));
    member.SetRepeatCount(1);
    // A timer attached from outside is detached when used up, not deleted, as the null GetSet
    // below shows.
    set.Attach(&member, false);
    set.Run();
    set.Run();
    EXPECT_EQ((std::vector<int>{4}), log.fired);
    EXPECT_EQ(nullptr, member.GetSet());
    EXPECT_EQ(0, set.Count());
}

TEST_F(ClockTest, DeferredRestartInsideACallbackWaitsForTheNextRun)
{
    FireLog log;
    TimerSet set;
    Timer* timer = nullptr;
    timer =
        set.AddTimer(std::make_unique<ActionCallback>(log, 6, [&] { timer->Restart(true); }), 0, false, -1);
    set.Run();
    EXPECT_EQ((std::vector<int>{6}), log.fired);
    EXPECT_FALSE(timer->HasFired());
    set.Run();
    EXPECT_EQ((std::vector<int>{6, 6}), log.fired);
    delete timer;
}

TEST_F(ClockTest, ImmediateRestartInsideACallbackFiresAtMostOncePerRun)
{
    FireLog log;
    TimerSet set;
    Timer* timer = nullptr;
    auto restartForever = [&]
    {
        Advance(1);
        // The clock moves and the timer restarts at once, so it is due again immediately. Run
        // still fires it only once, which is what keeps the run finite.
        timer->Restart(false);
    };
    class Repeating : public Callback
    {
    public:
        Repeating(FireLog& log, std::function<void()> action) : log_(log), action_(std::move(action)) {}
        void Invoke() override
        {
            log_.fired.push_back(7);
            action_();
        }

    private:
        FireLog& log_;
        std::function<void()> action_;
    };
    timer = set.AddTimer(std::make_unique<Repeating>(log, restartForever), 0, false, -1);
    set.Run();
    EXPECT_EQ(1u, log.fired.size());
    set.Run();
    EXPECT_EQ(2u, log.fired.size());
    delete timer;
}

TEST_F(ClockTest, CallbacksMayDeleteTimersDuringARun)
{
    FireLog log;
    TimerSet set;
    Timer* first = nullptr;
    Timer* second = nullptr;
    Timer* third = nullptr;
    // The first timer deletes the second (the walk's next) and itself.
    first = set.AddTimer(std::make_unique<ActionCallback>(log, 1,
                                                          [&]
                                                          {
                                                              delete second;
                                                              delete first;
                                                          }),
                         0, false, -1);
    second = set.AddTimer(Record(log, 2), 1, false, -1);
    third = set.AddTimer(Record(log, 3), 2, false, -1);
    Advance(5);
    set.Run();
    EXPECT_EQ((std::vector<int>{1, 3}), log.fired);
    EXPECT_EQ(1, set.Count());
    delete third;
}

TEST_F(ClockTest, SetIntervalMovesTheDueTimeOfAnAttachedTimer)
{
    TimerSet set;
    // A timer with no callback can still be added.
    std::unique_ptr<Timer> timer(set.AddTimer(nullptr, 100, false, -1));
    const std::uint64_t start = timer->GetStartTime();
    timer->SetInterval(30);
    EXPECT_EQ(start + 30, timer->GetDueTime());

    Timer loose;  // out of a set the due time waits for a restart
    const std::uint64_t due = loose.GetDueTime();
    loose.SetInterval(40);
    EXPECT_EQ(due, loose.GetDueTime());
    loose.Restart(false);
    EXPECT_EQ(Clock::Now() + 40, loose.GetDueTime());
}

TEST_F(ClockTest, LooseTimerFiresWhenDueAndWaitsAnotherInterval)
{
    FireLog log;
    Timer timer;
    timer.SetCallback(Record(log, 8));
    timer.SetInterval(100);
    timer.Restart(false);
    Advance(99);
    // Fires at exactly 100 ms. It then waits a full interval before it is due again.
    EXPECT_FALSE(timer.FireIfDue());
    Advance(1);
    EXPECT_TRUE(timer.FireIfDue());
    EXPECT_FALSE(timer.FireIfDue());
    Advance(100);
    EXPECT_TRUE(timer.FireIfDue());
    EXPECT_EQ((std::vector<int>{8, 8}), log.fired);
}

TEST_F(ClockTest, DestroyingTheSetDetachesItsTimers)
{
    Timer member;
    {
        TimerSet set;
        set.Attach(&member, false);
        set.Attach(&member, false);  // already present: stays once
        EXPECT_EQ(1, set.Count());
    }
    // The set's destructor clears the stack timer's set pointer, so the timer can outlive the set.
    EXPECT_EQ(nullptr, member.GetSet());
}

}  // namespace
