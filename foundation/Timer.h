#pragma once
// Timers that run a callback when due, and the set that runs them once per
// frame (the window manager's per-frame update ticks).

#include <cstdint>
#include <memory>

#include "foundation/Callback.h"
#include "foundation/OrderedMap.h"

class Timer;
class TimerSet;

// The set's key order: fired timers first, then the earlier due time, then the
// lower address. A timer's fired flag and due time only change while it is out
// of its set.
struct TimerOrder
{
    static int Compare(const Timer* a, const Timer* b);
};

class Timer
{
public:
    // No callback, no set, repeating forever, interval 0, started now.
    Timer();
    // Leaves its set and deletes its callback.
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Takes ownership of callback (null for none).
    void SetCallback(std::unique_ptr<Callback> callback) { callback_ = std::move(callback); }
    Callback* GetCallback() const { return callback_.get(); }

    // New period length; in a set the due time follows at once (start +
    // interval), out of one it does at the next restart.
    void SetInterval(std::int64_t interval);
    std::int64_t GetInterval() const { return interval_; }

    // Firings left: -1 forever, 0 used up.
    void SetRepeatCount(std::int32_t count) { repeatCount_ = count; }
    std::int32_t GetRepeatCount() const { return repeatCount_; }

    // False when Clock::Now is before the due time. Otherwise the timer fires:
    // it is flagged fired (moving to the front of its set), its next period
    // counts from now, a positive repeat count drops by one, and the callback
    // runs last (it may delete this timer). True.
    bool FireIfDue();
    // Starts a new period now and (re)joins its set; deferred during a run of
    // the set keeps it from firing again in that run.
    void Restart(bool deferred);

    TimerSet* GetSet() const { return set_; }
    std::uint64_t GetStartTime() const { return start_; }
    std::uint64_t GetDueTime() const { return due_; }
    bool HasFired() const { return fired_; }

private:
    friend class TimerSet;
    friend struct TimerOrder;

    void LeaveSet();

    std::unique_ptr<Callback> callback_;
    TimerSet* set_ = nullptr;
    std::uint64_t start_ = 0;
    std::int64_t interval_ = 0;
    std::uint64_t due_ = 0;
    std::int32_t repeatCount_ = -1;
    bool fired_ = false;
    bool ownedBySet_ = false;    // made by TimerSet::AddTimer
    std::uint64_t lastRun_ = 0;  // the set's run that last walked over it
};

// The timers of one owner, run once per frame. The set does not own the
// timers attached to it, except that a timer made by AddTimer is deleted by
// the run that finds its repeat count used up.
class TimerSet
{
public:
    TimerSet() = default;
    // Detaches every remaining timer (their set becomes null); deletes none.
    ~TimerSet();
    TimerSet(const TimerSet&) = delete;
    TimerSet& operator=(const TimerSet&) = delete;

    // Makes timer one of this set's; while the set runs, deferred flags it as
    // fired so that it waits for the next run.
    void Attach(Timer* timer, bool deferred);
    // A new timer in this set running callback (owned) every interval ms,
    // repeatCount times (-1 forever), started now. The caller may delete it;
    // otherwise the run that finds it used up does.
    Timer* AddTimer(std::unique_ptr<Callback> callback, std::int32_t interval, bool deferred,
                    std::int32_t repeatCount);
    // Fires every due timer once, in due order, then schedules their next
    // periods. Callbacks may add, restart, change or delete timers.
    void Run();

    int Count() const { return timers_.count; }
    bool IsRunning() const { return running_; }
    bool Contains(const Timer* timer) const { return timers_.Contains(const_cast<Timer*>(timer)); }

private:
    friend class Timer;
    using Map = OrderedMap<Timer*, NoValue, TimerOrder>;

    void Insert(Timer* timer);
    void Remove(Timer* timer);
    // The first timer that has not fired in this run, or null.
    Timer* FirstUnfired() const;
    Timer* Successor(Timer* timer) const;

    Map timers_{true};
    bool running_ = false;
    Timer* walkNext_ = nullptr;  // the run's next timer; kept valid when timers leave
    std::uint64_t runSerial_ = 0;
};
