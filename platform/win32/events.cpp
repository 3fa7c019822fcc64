// Event objects and waiting on them.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "kernel_objects.h"
#include "windows.h"

namespace
{

using varnholm::win32::FindKernelObject;
using varnholm::win32::KernelObject;

// One lock and one condition for every event: waits on several events at once
// need a common one, and the program waits on two.
std::mutex eventsMutex;
std::condition_variable eventsChanged;

// When manualReset is true an event stays signalled until ResetEvent; otherwise the wait that
// takes its signal clears it, so each SetEvent releases at most one waiter on that event.
class EventObject final : public KernelObject
{
public:
    EventObject(bool manualReset, bool signalled) : manualReset(manualReset), signalled(signalled) {}
    const bool manualReset;
    bool signalled;  // guarded by eventsMutex
};

// The index of the first signalled event (wait-any) or 0 when all are
// signalled (wait-all), consuming auto-reset signals; -1 when not satisfied.
int TrySatisfy(const std::vector<EventObject*>& events, bool waitAll)
{
    // Every event is checked before any signal is taken, so a wait-all that is not yet met
    // consumes nothing and leaves the signals for other waiters.
    if (waitAll)
    {
        for (EventObject* event : events)
        {
            if (!event->signalled)
            {
                return -1;
            }
        }
        for (EventObject* event : events)
        {
            if (!event->manualReset)
            {
                event->signalled = false;
            }
        }
        return 0;
    }
    // Wait-any takes the lowest signalled index and consumes only that event: with three
    // auto-reset events of which the second and third are set, it returns 1 and clears just the
    // second.
    for (std::size_t i = 0; i < events.size(); ++i)
    {
        if (events[i]->signalled)
        {
            if (!events[i]->manualReset)
            {
                events[i]->signalled = false;
            }
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    if (name != nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);  // named events are shared between processes: not supported
        return nullptr;
    }
    return varnholm::win32::AddKernelObject(
        std::make_unique<EventObject>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event)
{
    auto* object = FindKernelObject<EventObject>(event);
    if (object == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        // The flag changes under the lock, but the waiters are woken after it is released. All of
        // them are woken because they share one condition whatever events they wait on, and each
        // rechecks its own set.
        std::lock_guard lock(eventsMutex);
        object->signalled = true;
    }
    eventsChanged.notify_all();
    return TRUE;
}

BOOL ResetEvent(HANDLE event)
{
    auto* object = FindKernelObject<EventObject>(event);
    if (object == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Clearing a signal cannot satisfy any wait, so nobody is woken.
    std::lock_guard lock(eventsMutex);
    object->signalled = false;
    return TRUE;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // Every handle is resolved before the lock is taken; one that is not an event fails the whole
    // call before any signal is consumed.
    std::vector<EventObject*> events;
    for (DWORD i = 0; i < count; ++i)
    {
        auto* object = FindKernelObject<EventObject>(handles[i]);
        if (object == nullptr)
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        events.push_back(object);
    }
    std::unique_lock lock(eventsMutex);
    int index = TrySatisfy(events, waitAll != FALSE);
    // A zero timeout polls once. The predicate stores its result in index, so after the wait index
    // holds the satisfied position, or stays negative when the time ran out.
    if (index < 0 && milliseconds != 0)
    {
        auto satisfied = [&] { return (index = TrySatisfy(events, waitAll != FALSE)) >= 0; };
        if (milliseconds == INFINITE)
        {
            eventsChanged.wait(lock, satisfied);
        }
        else
        {
            eventsChanged.wait_for(lock, std::chrono::milliseconds(milliseconds), satisfied);
        }
    }
    // A satisfied second handle, for example, gives WAIT_OBJECT_0 + 1; a wait-all that succeeds
    // reports WAIT_OBJECT_0.
    return index < 0 ? WAIT_TIMEOUT : WAIT_OBJECT_0 + static_cast<DWORD>(index);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    // A wait-any on one handle, so the result is WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}
