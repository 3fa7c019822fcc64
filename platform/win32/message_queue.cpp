// The message queue: GetMessageA/PeekMessageA in the order Windows keeps
// (posted and input messages, then the quit request, then paint requests,
// then due timers), timers, and the translated input stream.

#include "message_queue.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <thread>
#include <vector>

#include "window_table.h"

namespace varnholm::win32
{

namespace
{

// A per-thread Win32-style message queue. Posted and input messages wait in a deque, while
// TakeMessage builds the quit request, paint requests and due timers on demand, in that order of
// precedence. PumpSdlEvents drains SDL events through TranslateIntoQueue. Activation messages go
// straight to the window procedure, and the rest are queued by DeliverInput, which also updates
// key state and tells the input subscribers. GetMessageA, PeekMessageA and WaitMessage all pump
// before they take or test. The arrivals and arrivalsSeen counters let WaitMessage return only for
// messages newer than the last look.
struct Timer
{
    // Null for a thread timer, which then passes only a null or -1 window filter in TakeMessage.
    HWND window;
    UINT_PTR id;
    DWORD interval;
    // An absolute timeGetTime value, compared through Due so that the 32-bit clock may wrap.
    DWORD due;
    // Carried in the WM_TIMER lParam so DispatchMessageA can call it in place of the window
    // procedure.
    TIMERPROC proc;
};

struct Queue
{
    // Posted and input messages in arrival order; SendQueuedFocusMessages may pull focus messages
    // out of the middle early.
    std::deque<MSG> posted;
    // WM_QUIT is never stored in the deque: TakeMessage makes it from this flag and quitCode once
    // no posted message matches.
    bool quitRequested = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    // Thread timers take ids from here whatever id the caller asked for; window timers keep the
    // caller's id.
    UINT_PTR nextThreadTimerId = 1;
    InputContext input;
    // Indexed by virtual key; NoteKeyState sets and clears entries from every message the input
    // subscribers are told of.
    bool keyDown[256] = {};
    bool capsLock = false;
    // Messages that came into the queue, and how many of them GetMessageA or
    // PeekMessageA had seen when last called: WaitMessage waits for new ones.
    unsigned arrivals = 0;
    // Equal to arrivals after each GetMessageA or PeekMessageA call; any later EnqueueMessage,
    // DeliverInput, PostQuitMessage, paint request or activation makes them differ.
    unsigned arrivalsSeen = 0;
};

Queue& ThreadQueue()
{
    // Each thread has its own queue, so a message posted from a thread lands in that thread's
    // queue whatever window it names.
    thread_local Queue queue;
    return queue;
}

std::map<int, InputSubscriber>& Subscribers()
{
    // Shared by all threads and ordered by id, so subscribers are called in the order they
    // subscribed.
    static std::map<int, InputSubscriber> subscribers;
    return subscribers;
}

bool Due(DWORD now, DWORD due)
{
    // The signed difference survives wraparound: with now=5 and due=0xFFFFFFFB the difference is
    // 10, so the timer is due; swapped, it is -10 and not due.
    return static_cast<LONG>(now - due) >= 0;
}

bool MatchesWindow(HWND messageWindow, HWND filter)
{
    if (filter == nullptr)
    {
        return true;
    }
    // A filter of -1 selects only thread messages, those with no window.
    if (filter == reinterpret_cast<HWND>(static_cast<INT_PTR>(-1)))
    {
        return messageWindow == nullptr;
    }
    // A window filter also accepts messages for its descendants.
    return messageWindow != nullptr && IsSameOrDescendant(messageWindow, filter);
}

bool MatchesRange(UINT message, UINT min, UINT max)
{
    // The pair 0,0 disables range filtering; any other pair is an inclusive range.
    return (min == 0 && max == 0) || (message >= min && message <= max);
}

MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg{window, message, wParam, lParam, timeGetTime(), {}};
    GetCursorPos(&msg.pt);
    return msg;
}

void NoteKeyState(const WindowMessage& message)
{
    Queue& queue = ThreadQueue();
    const BYTE key = static_cast<BYTE>(message.wParam);
    if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN)
    {
        // Only a press while the key is up toggles, so auto-repeat downs leave Caps Lock alone.
        if (key == VK_CAPITAL && !queue.keyDown[key])
        {
            queue.capsLock = !queue.capsLock;
        }
        queue.keyDown[key] = true;
    }
    else if (message.message == WM_KEYUP || message.message == WM_SYSKEYUP)
    {
        queue.keyDown[key] = false;
    }
}

// Takes the next message that passes the filters, in Windows' order of
// precedence; false when there is none.
bool TakeMessage(MSG& out, HWND window, UINT min, UINT max, bool remove)
{
    Queue& queue = ThreadQueue();
    for (auto it = queue.posted.begin(); it != queue.posted.end();)
    {
        // Messages of windows destroyed meanwhile are dropped.
        if (it->hwnd != nullptr && FindWindowRecord(it->hwnd) == nullptr)
        {
            it = queue.posted.erase(it);
            continue;
        }
        if (MatchesWindow(it->hwnd, window) && MatchesRange(it->message, min, max))
        {
            out = *it;
            if (remove)
            {
                // Without removal the message stays at its place, so the next call returns it
                // again.
                queue.posted.erase(it);
            }
            return true;
        }
        ++it;
    }
    // WM_QUIT passes every filter.
    if (queue.quitRequested)
    {
        // The quit code travels in wParam, and WM_QUIT ignores both the window and the range
        // filter.
        out = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0);
        if (remove)
        {
            queue.quitRequested = false;
        }
        return true;
    }
    if (MatchesRange(WM_PAINT, min, max))
    {
        // The first visible window in AllWindows order that needs painting and passes the window
        // filter wins.
        for (HWND candidate : AllWindows())
        {
            WindowRecord* record = FindWindowRecord(candidate);
            if (record->needsPaint && (record->style & WS_VISIBLE) && MatchesWindow(candidate, window))
            {
                out = MakeMessage(candidate, WM_PAINT, 0, 0);
                return true;  // stays until the window is painted (BeginPaint or DefWindowProcA)
            }
        }
    }
    if (MatchesRange(WM_TIMER, min, max))
    {
        const DWORD now = timeGetTime();
        for (Timer& timer : queue.timers)
        {
            if (Due(now, timer.due) && MatchesWindow(timer.window, window))
            {
                out = MakeMessage(timer.window, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc));
                if (remove)
                {
                    // A removed timer is re-armed from now, not from its old due time: with
                    // interval 100, due 1000 and removal at 1130, it is next due at 1230, so a
                    // late timer does not fire in a burst. A peek leaves it due.
                    timer.due = now + timer.interval;
                }
                return true;
            }
        }
    }
    return false;
}

// Milliseconds until the next timer is due (capped), for waiting.
DWORD TimeToNextTimer(DWORD cap)
{
    const DWORD now = timeGetTime();
    DWORD wait = cap;
    for (const Timer& timer : ThreadQueue().timers)
    {
        const LONG left = static_cast<LONG>(timer.due - now);
        // An overdue timer counts as 0; with cap 50 and timers left at 30 and -5 ms, the result is
        // 0.
        wait = std::min<DWORD>(wait, left > 0 ? static_cast<DWORD>(left) : 0);
    }
    return wait;
}

InputContext ContextFor(HWND window)
{
    // Starts from the thread's tracked input state, then takes the client size and the record's
    // class, parent, focus and size state.
    InputContext context = ThreadQueue().input;
    RECT client{};
    if (window != nullptr && GetClientRect(window, &client))
    {
        context.clientWidth = client.right;
        context.clientHeight = client.bottom;
    }
    WindowRecord* record = FindWindowRecord(window);
    if (record != nullptr)
    {
        context.doubleClicks = (record->classStyle & CS_DBLCLKS) != 0;
        // Top level only when the window has neither a parent of ours nor a foreign one.
        context.topLevel = record->parent == nullptr && record->foreignParent == 0;
        context.focus = record->focus;
        context.programSizes = record->programSizes;
    }
    return context;
}

// Keeps the window table's view of the focus in step with the focus
// messages the window is given.
void NoteFocusMessage(HWND window, const WindowMessage& message)
{
    WindowRecord* record = FindWindowRecord(window);
    if (message.message == WM_SETFOCUS)
    {
        // The desktop focus is moved even when the window has no record.
        SetFocusWindow(window);
        if (record != nullptr)
        {
            record->focus = FocusTold::Gained;
        }
    }
    else if (message.message == WM_KILLFOCUS && record != nullptr)
    {
        record->focus = FocusTold::Lost;
    }
}

bool IsFocusMessage(UINT message)
{
    return message == WM_ACTIVATE || message == WM_SETFOCUS || message == WM_KILLFOCUS;
}

// Windows sends activation and focus messages at once, where this queue
// keeps them for their turn: the ones an earlier event (a focus loss) left
// queued for the window are handed to it now, in their order, so that they
// come before the activation a later click brings instead of undoing it.
// The input subscribers heard of them when they were queued.
void SendQueuedFocusMessages(HWND window)
{
    std::deque<MSG>& posted = ThreadQueue().posted;
    std::vector<MSG> focusMessages;
    for (auto it = posted.begin(); it != posted.end();)
    {
        if (it->hwnd == window && IsFocusMessage(it->message))
        {
            focusMessages.push_back(*it);
            it = posted.erase(it);
        }
        else
        {
            ++it;
        }
    }
    for (const MSG& msg : focusMessages)
    {
        CallWindow(window, msg.message, msg.wParam, msg.lParam);
    }
}

// The activation a click brings, sent to the window at once: the input
// devices hear of the focus first, the window procedure acquires them, and
// the desktop is asked to give the window the keyboard focus too. It counts
// as a message come in, so that WaitMessage returns for a click that brings
// no queued message of its own.
void SendActivation(HWND window, const TranslatedEvent& translated)
{
    // The first sent messages of a translation are delivered at once; none means no activation
    // happened.
    if (translated.sent == 0)
    {
        return;
    }
    SendQueuedFocusMessages(window);
    ++ThreadQueue().arrivals;
    for (int i = 0; i < translated.sent; ++i)
    {
        const WindowMessage& message = translated.messages[static_cast<std::size_t>(i)];
        NoteFocusMessage(window, message);
        NotifyInputSubscribers(window, message, translated.time, 0, 0);
        CallWindow(window, message.message, message.wParam, message.lParam);
    }
    WindowRecord* record = FindWindowRecord(window);
    if (record != nullptr && record->backend != nullptr)
    {
        // The backend is asked for the keyboard focus only after the window procedures have run.
        record->backend->TakeInputFocus();
    }
}

void TranslateIntoQueue(const SDL_Event& event)
{
    Uint32 sdlWindowId = 0;
    switch (event.type)
    {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            sdlWindowId = event.key.windowID;
            break;
        case SDL_MOUSEMOTION:
            sdlWindowId = event.motion.windowID;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            sdlWindowId = event.button.windowID;
            break;
        case SDL_MOUSEWHEEL:
            sdlWindowId = event.wheel.windowID;
            break;
        case SDL_WINDOWEVENT:
            sdlWindowId = event.window.windowID;
            break;
        default:
            return;
    }
    // A windowID of 0 names no window.
    HWND window = sdlWindowId != 0 ? WindowForSdlId(sdlWindowId) : nullptr;
    const bool keyboard = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
    if (window == nullptr && keyboard)
    {
        window = KeyboardTarget();  // a bare X server may report no focus window
    }
    const TranslatedEvent translated = TranslateSdlEvent(event, ContextFor(window));
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
    {
        if (WindowRecord* record = FindWindowRecord(window))
        {
            // Applied after translation, so TranslateSdlEvent saw the record's size state as it
            // was before this event.
            record->programSizes.Consume(event.window.data1, event.window.data2);
        }
    }
    // Updated even for events of no window of ours, so the tracked state follows all SDL input.
    UpdateInputContext(ThreadQueue().input, event);
    if (window == nullptr)
    {
        return;  // not one of our windows
    }
    SendActivation(window, translated);
    // The window may have gone while its procedure ran.
    if (FindWindowRecord(window) == nullptr)
    {
        return;
    }
    // The messages after the sent ones are queued rather than sent.
    for (int i = translated.sent; i < translated.count; ++i)
    {
        const WindowMessage& message = translated.messages[static_cast<std::size_t>(i)];
        NoteFocusMessage(window, message);
        if (message.message == WM_PAINT)
        {
            if (WindowRecord* record = FindWindowRecord(window))
            {
                record->needsPaint = true;
                // WM_PAINT is not queued: the flag lets TakeMessage make it, and the arrival count
                // wakes WaitMessage.
                ++ThreadQueue().arrivals;
            }
            continue;
        }
        else if (message.message == WM_MOUSEMOVE)
        {
            // Windows asks the window for its cursor before each move over it.
            EnqueueMessage(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        }
        DeliverInput(window, message, translated.time, translated.relativeX, translated.relativeY);
    }
}

}  // namespace

void EnqueueMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Queue& queue = ThreadQueue();
    queue.posted.push_back(MakeMessage(window, message, wParam, lParam));
    // Every queued message counts as an arrival for WaitMessage.
    ++queue.arrivals;
}

void DeliverInput(HWND window, const WindowMessage& message, DWORD time, int relativeX, int relativeY)
{
    if (window != nullptr)
    {
        MSG msg = MakeMessage(window, message.message, message.wParam, message.lParam);
        // Keeps the event's own time instead of the time of queuing.
        msg.time = time;
        Queue& queue = ThreadQueue();
        queue.posted.push_back(msg);
        ++queue.arrivals;
    }
    // Subscribers hear of input even with no target window, in which case nothing is queued.
    NotifyInputSubscribers(window, message, time, relativeX, relativeY);
}

void NotifyInputSubscribers(HWND window, const WindowMessage& message, DWORD time, int relativeX,
                            int relativeY)
{
    NoteKeyState(message);
    // Copy: a subscriber may subscribe or unsubscribe while being called.
    const auto subscribers = Subscribers();
    for (const auto& [id, subscriber] : subscribers)
    {
        subscriber(InputRecord{window, message, time, relativeX, relativeY});
    }
}

void PumpSdlEvents()
{
    // Foreign windows are polled even when SDL video was never started.
    PollForeignWindows();
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
    {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
    {
        TranslateIntoQueue(event);
    }
}

void DropWindowTimers(HWND window)
{
    auto& timers = ThreadQueue().timers;
    std::erase_if(timers, [window](const Timer& timer) { return timer.window == window; });
}

bool IsVirtualKeyDown(BYTE virtualKey)
{
    return ThreadQueue().keyDown[virtualKey];
}

bool TimerDue()
{
    // With no timers this returns the cap of 1, so TimerDue is false; 0 means some timer is at or
    // past its due time.
    return TimeToNextTimer(1) == 0;
}

void WaitForEvents(DWORD sliceMs)
{
    // No wait when a timer is already due; otherwise wait until the slice ends or the next timer
    // falls due, whichever is sooner.
    const DWORD wait = TimeToNextTimer(sliceMs);
    if (wait == 0)
    {
        return;
    }
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
    {
        SDL_WaitEventTimeout(nullptr, static_cast<int>(wait));
    }
    else
    {
        // Without SDL video, sleeps at most 10 ms so that callers that loop poll foreign windows
        // again soon.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<DWORD>(wait, 10)));
    }
}

int SubscribeInput(InputSubscriber subscriber)
{
    static int nextId = 1;
    // Ids start at 1 and are never reused.
    const int id = nextId++;
    Subscribers().emplace(id, std::move(subscriber));
    return id;
}

void UnsubscribeInput(int id)
{
    Subscribers().erase(id);
}

}  // namespace varnholm::win32

using namespace varnholm::win32;

namespace
{

bool InvalidFilterWindow(HWND window)
{
    // Null and -1 are always valid filters; any other handle must belong to a live window.
    return window != nullptr && window != reinterpret_cast<HWND>(static_cast<INT_PTR>(-1)) &&
           FindWindowRecord(window) == nullptr;
}

}  // namespace

BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax)
{
    if (msg == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    for (;;)
    {
        if (InvalidFilterWindow(window))
        {
            // Checked on every pass, so a filter window destroyed while waiting ends the wait with
            // -1.
            SetLastError(1400);  // ERROR_INVALID_WINDOW_HANDLE
            return -1;
        }
        PumpSdlEvents();
        const bool taken = TakeMessage(*msg, window, filterMin, filterMax, true);
        // Marks every arrival as seen, even when nothing passed the filters.
        ThreadQueue().arrivalsSeen = ThreadQueue().arrivals;
        if (taken)
        {
            // WM_QUIT yields FALSE so that the caller's message loop ends.
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        WaitForEvents(50);
    }
}

BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    // A null message pointer or a dead filter window just returns FALSE, with no error code set.
    if (msg == nullptr || InvalidFilterWindow(window))
    {
        return FALSE;
    }
    PumpSdlEvents();
    const bool taken = TakeMessage(*msg, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0);
    ThreadQueue().arrivalsSeen = ThreadQueue().arrivals;
    return taken ? TRUE : FALSE;
}

BOOL WaitMessage()
{
    // Returns for messages that came after GetMessageA or PeekMessageA last
    // looked, not for those they left in the queue.
    for (;;)
    {
        PumpSdlEvents();
        const Queue& queue = ThreadQueue();
        if (queue.arrivals != queue.arrivalsSeen || TimerDue())
        {
            return TRUE;
        }
        WaitForEvents(50);
    }
}

BOOL TranslateMessage(const MSG* msg)
{
    if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
    {
        return FALSE;
    }
    const auto key = static_cast<BYTE>(msg->wParam);
    // The character comes from the key and the queue's Shift and Control state; 0 means the key
    // makes no character, and nothing is posted.
    const int character =
        CharacterForKey(key, IsVirtualKeyDown(VK_SHIFT), false, IsVirtualKeyDown(VK_CONTROL));
    if (character == 0)
    {
        return FALSE;
    }
    EnqueueMessage(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                   static_cast<WPARAM>(character), msg->lParam);
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (msg == nullptr)
    {
        return 0;
    }
    // A timer with a procedure carries it in lParam; the procedure is called with the current time
    // instead of the window procedure.
    if (msg->message == WM_TIMER && msg->lParam != 0)
    {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, timeGetTime());
        return 0;
    }
    return CallWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window != nullptr && FindWindowRecord(window) == nullptr)
    {
        SetLastError(1400);
        return FALSE;
    }
    EnqueueMessage(window, message, wParam, lParam);
    return TRUE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindow(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode)
{
    Queue& queue = ThreadQueue();
    queue.quitRequested = true;
    queue.quitCode = exitCode;
    ++queue.arrivals;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* record = FindWindowRecord(window);
    switch (message)
    {
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_PAINT:
            if (record != nullptr)
            {
                // Clearing the flag stops TakeMessage from making WM_PAINT for this window again.
                record->needsPaint = false;
            }
            return 0;
        case WM_NCHITTEST:
            return HTCLIENT;
        case WM_SETCURSOR:
            if (record != nullptr && record->classCursor != nullptr)
            {
                SetCursor(record->classCursor);
                return TRUE;
            }
            return FALSE;
        case WM_SYSKEYDOWN:
            if (wParam == VK_F4)
            {  // Alt+F4
                // Alt+F4 becomes SC_CLOSE, which becomes WM_CLOSE, which this procedure turns into
                // DestroyWindow when the window leaves it here.
                SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of a system command are masked off before comparing.
            if ((wParam & 0xFFF0) == SC_CLOSE)
            {
                SendMessageA(window, WM_CLOSE, 0, 0);
            }
            return 0;
        case WM_NCCREATE:
            return TRUE;
        default:
            return 0;
    }
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerProc)
{
    if (window != nullptr && FindWindowRecord(window) == nullptr)
    {
        SetLastError(1400);
        return 0;
    }
    // The platform's limits: 10 ms to 0x7FFFFFFF ms.
    const DWORD interval = std::clamp<DWORD>(elapse, 10u, 0x7FFFFFFFu);
    auto& queue = ThreadQueue();
    if (window == nullptr)
    {
        // Each thread-timer call makes a new timer, since the id passed in is ignored.
        id = queue.nextThreadTimerId++;
    }
    else if (id == 0)
    {
        // A window timer asked for with id 0 gets id 1.
        id = 1;
    }
    const DWORD due = timeGetTime() + interval;
    auto existing = std::find_if(queue.timers.begin(), queue.timers.end(),
                                 [&](const Timer& t) { return t.window == window && t.id == id; });
    // The same window and id replace the old timer, restarting its countdown with the new interval
    // and procedure.
    if (existing != queue.timers.end())
    {
        *existing = Timer{window, id, interval, due, timerProc};
    }
    else
    {
        queue.timers.push_back(Timer{window, id, interval, due, timerProc});
    }
    return id;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    auto& timers = ThreadQueue().timers;
    const auto removed =
        std::erase_if(timers, [&](const Timer& t) { return t.window == window && t.id == id; });
    // FALSE when no timer had that window and id.
    return removed > 0 ? TRUE : FALSE;
}
