/*
 * Implements event objects and waits on them, using one mutex and one condition variable. Each
 * handle is the address of a heap EventObject owned by one map in a static table. CreateEventA
 * inserts into the map, CloseEvent erases from it, and SetEvent and ResetEvent flip the flag under
 * the lock. A wait looks up every handle once and then loops: TryWait decides the outcome, and
 * otherwise the thread sleeps on the shared condition variable, which SetEvent and CloseEvent
 * notify. An auto-reset event is cleared by the wait that consumes it.
 */
#include "event_table.h"
#include "winbase.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace varnholm::win32
{
namespace
{

struct EventObject
{
    bool manualReset = false;
    bool signalled = false;
};

// Every event lives in one table guarded by one lock, so that a waiter sees a
// consistent set of states and a signal from another thread wakes it.
struct EventTable
{
    std::mutex lock;
    std::condition_variable changed;
    // Keys are the objects' own addresses, and erasing an entry frees its object.
    std::unordered_map<HANDLE, std::unique_ptr<EventObject>> events;
};

EventTable& Table()
{
    static EventTable table;
    return table;
}

EventObject* Find(EventTable& table, HANDLE handle)
{
    const auto found = table.events.find(handle);
    return found == table.events.end() ? nullptr : found->second.get();
}

// Decides a wait over the given events; -1 while it must go on waiting.
long long TryWait(EventObject* const* objects, DWORD count, bool waitAll)
{
    // Wait-all is all or nothing: auto-reset events are cleared only after every event has been
    // found signalled. A partial match therefore consumes none of them.
    if (waitAll)
    {
        for (DWORD i = 0; i < count; ++i)
        {
            if (!objects[i]->signalled)
            {
                return -1;
            }
        }
        for (DWORD i = 0; i < count; ++i)
        {
            if (!objects[i]->manualReset)
            {
                objects[i]->signalled = false;
            }
        }
        return WAIT_OBJECT_0;
    }
    // Wait-any takes the lowest signalled index and consumes only that event. For example, if
    // events 1 and 3 are signalled, the result is WAIT_OBJECT_0 + 1.
    for (DWORD i = 0; i < count; ++i)
    {
        if (objects[i]->signalled)
        {
            if (!objects[i]->manualReset)
            {
                objects[i]->signalled = false;
            }
            return WAIT_OBJECT_0 + i;
        }
    }
    return -1;
}

}  // namespace

bool IsEvent(HANDLE handle)
{
    auto& table = Table();
    std::lock_guard guard(table.lock);
    return Find(table, handle) != nullptr;
}

bool CloseEvent(HANDLE handle)
{
    auto& table = Table();
    bool closed = false;
    {
        std::lock_guard guard(table.lock);
        closed = table.events.erase(handle) == 1;
    }
    // Notified after the lock is released, so sleeping waiters recheck their handles and fail
    // instead of waiting on an erased event.
    table.changed.notify_all();
    return closed;
}

}  // namespace varnholm::win32

using namespace varnholm::win32;

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR)
{
    auto event = std::make_unique<EventObject>();
    event->manualReset = manualReset != FALSE;
    event->signalled = initialState != FALSE;
    HANDLE handle = event.get();
    auto& table = Table();
    std::lock_guard guard(table.lock);
    table.events.emplace(handle, std::move(event));
    return handle;
}

BOOL SetEvent(HANDLE handle)
{
    auto& table = Table();
    {
        std::lock_guard guard(table.lock);
        EventObject* event = Find(table, handle);
        if (!event)
        {
            return FALSE;
        }
        event->signalled = true;
    }
    table.changed.notify_all();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle)
{
    auto& table = Table();
    std::lock_guard guard(table.lock);
    EventObject* event = Find(table, handle);
    if (!event)
    {
        return FALSE;
    }
    // There is no notify here, because clearing a flag cannot complete any wait.
    event->signalled = false;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    // The count may not exceed MAXIMUM_WAIT_OBJECTS, the size of the fixed array below. Any
    // unknown handle fails the whole wait before any event is consumed.
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles)
    {
        return WAIT_FAILED;
    }
    auto& table = Table();
    std::unique_lock guard(table.lock);
    EventObject* objects[MAXIMUM_WAIT_OBJECTS];
    for (DWORD i = 0; i < count; ++i)
    {
        objects[i] = Find(table, handles[i]);
        if (!objects[i])
        {
            return WAIT_FAILED;
        }
    }
    // The deadline is computed once, so wake-ups that change nothing do not stretch the timeout.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;)
    {
        const long long result = TryWait(objects, count, waitAll != FALSE);
        if (result >= 0)
        {
            return static_cast<DWORD>(result);
        }
        // A zero timeout makes a poll: one TryWait, then WAIT_TIMEOUT.
        if (milliseconds != INFINITE && std::chrono::steady_clock::now() >= deadline)
        {
            return WAIT_TIMEOUT;
        }
        if (milliseconds == INFINITE)
        {
            table.changed.wait(guard);
        }
        else
        {
            table.changed.wait_until(guard, deadline);
        }
        // An event may have been closed while this thread slept.
        for (DWORD i = 0; i < count; ++i)
        {
            // Find returns null for an erased handle, which cannot equal the saved non-null
            // pointer, so the wait fails without reading the object.
            if (Find(table, handles[i]) != objects[i])
            {
                return WAIT_FAILED;
            }
        }
    }
}
