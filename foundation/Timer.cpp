#include "foundation/Timer.h"

#include <functional>

#include "foundation/Clock.h"

int TimerOrder::Compare(const Timer* a, const Timer* b)
{
    if (a->fired_ != b->fired_)
    {
        return a->fired_ ? -1 : 1;
    }
    const auto dueA = static_cast<std::int64_t>(a->due_);
    const auto dueB = static_cast<std::int64_t>(b->due_);
    if (dueA != dueB)
    {
        return dueA < dueB ? -1 : 1;
    }
    if (a == b)
    {
        return 0;
    }
    return std::less<const Timer*>()(a, b) ? -1 : 1;
}

Timer::Timer()
{
    Restart(false);
}

Timer::~Timer()
{
    LeaveSet();
}

void Timer::LeaveSet()
{
    if (set_ != nullptr)
    {
        set_->Remove(this);
        set_ = nullptr;
    }
}

void Timer::SetInterval(std::int64_t interval)
{
    interval_ = interval;
    if (set_ != nullptr)
    {
        set_->Remove(this);
        due_ = start_ + static_cast<std::uint64_t>(interval_);
        set_->Insert(this);
    }
}

bool Timer::FireIfDue()
{
    const std::uint64_t now = Clock::Now();
    if (static_cast<std::int64_t>(now) < static_cast<std::int64_t>(due_))
    {
        return false;
    }
    // The next period counts from the fire time, so a timer with an interval
    // waits that long again instead of firing on every run.
    if (set_ != nullptr)
    {
        set_->Remove(this);
    }
    fired_ = true;
    start_ = now;
    due_ = start_ + static_cast<std::uint64_t>(interval_);
    if (set_ != nullptr)
    {
        set_->Insert(this);
    }
    if (repeatCount_ > 0)
    {
        --repeatCount_;
    }
    // The callback may delete this timer: nothing may touch it afterwards.
    if (Callback* callback = callback_.get())
    {
        callback->Invoke();
    }
    return true;
}

void Timer::Restart(bool deferred)
{
    TimerSet* set = set_;
    if (set != nullptr)
    {
        set->Remove(this);
    }
    start_ = Clock::Now();
    due_ = start_ + static_cast<std::uint64_t>(interval_);
    if (set != nullptr)
    {
        set->Attach(this, deferred);
    }
}

TimerSet::~TimerSet()
{
    Map::Node* entry = timers_.first;
    for (int i = 0; i < timers_.count; ++i, entry = entry->next)
    {
        entry->key->set_ = nullptr;
    }
    timers_.Clear();
}

void TimerSet::Attach(Timer* timer, bool deferred)
{
    if (timer->set_ != nullptr && timer->set_ != this)
    {
        timer->LeaveSet();
    }
    if (timers_.Contains(timer))
    {
        timer->set_ = this;
        return;
    }
    timer->set_ = this;
    if (running_ && deferred)
    {
        timer->fired_ = true;
    }
    Insert(timer);
}

Timer* TimerSet::AddTimer(std::unique_ptr<Callback> callback, std::int32_t interval, bool deferred,
                          std::int32_t repeatCount)
{
    auto* timer = new Timer();
    timer->SetCallback(std::move(callback));
    timer->interval_ = interval;
    timer->repeatCount_ = repeatCount;
    timer->ownedBySet_ = true;
    timer->set_ = this;
    timer->Restart(deferred);
    return timer;
}

void TimerSet::Run()
{
    running_ = true;
    ++runSerial_;

    // Firing phase: the unfired timers in due order until one is not due.
    // Timers fired in this run (and deferred ones) sit in front, so the walk
    // meets only fresh timers; walkNext_ survives timers leaving the set.
    Timer* timer = FirstUnfired();
    while (timer != nullptr)
    {
        walkNext_ = Successor(timer);
        if (timer->repeatCount_ == 0)
        {
            Remove(timer);
            timer->set_ = nullptr;
            if (timer->ownedBySet_)
            {
                delete timer;
            }
        }
        else if (timer->lastRun_ != runSerial_)
        {
            // Once per run: a callback that restarts its own timer without
            // deferring must not make the walk meet it again and again.
            timer->lastRun_ = runSerial_;
            if (!timer->FireIfDue())
            {
                break;
            }
        }
        timer = walkNext_;
        if (timer != nullptr && timer->fired_)
        {
            break;
        }
    }
    walkNext_ = nullptr;

    // Rescheduling phase: every fired timer rejoins the unfired ones.
    while (timers_.count > 0 && timers_.first->key->fired_)
    {
        Timer* fired = timers_.first->key;
        Remove(fired);
        fired->fired_ = false;
        fired->due_ = fired->start_ + static_cast<std::uint64_t>(fired->interval_);
        Insert(fired);
    }

    running_ = false;
}

void TimerSet::Insert(Timer* timer)
{
    if (!timers_.Contains(timer))
    {
        timers_.Insert(timer);
    }
}

void TimerSet::Remove(Timer* timer)
{
    if (timer == walkNext_)
    {
        walkNext_ = Successor(timer);
    }
    timers_.Erase(timer);
}

Timer* TimerSet::FirstUnfired() const
{
    Map::Node* entry = timers_.first;
    for (int i = 0; i < timers_.count; ++i, entry = entry->next)
    {
        if (!entry->key->fired_)
        {
            return entry->key;
        }
    }
    return nullptr;
}

Timer* TimerSet::Successor(Timer* timer) const
{
    const Map::Node* entry = timers_.Find(timer);
    if (entry == nullptr || entry->next == timers_.first)
    {
        return nullptr;
    }
    return entry->next->key;
}
