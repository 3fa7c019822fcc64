#pragma once
// The one global object of the GUI: it holds the shown top-level windows in
// depth order (positions 1..10000, nearest first), turns positions into
// depth-buffer values, keeps the windows' update timers, and turns input
// into window events: the window under the pointer gets button presses,
// every window the pointer enters, moves in or leaves hears of it, and keys
// go down the chain of focused windows. Events are queued and delivered
// oldest first, a parent before its children.

#include <cstdint>

#include "device/InputEvent.h"
#include "foundation/Event.h"
#include "foundation/List.h"
#include "foundation/Timer.h"
#include "gui/DepthRange.h"

class Window;

class WindowManager : public DepthRange, public InputListener
{
public:
    static constexpr std::int32_t kFirstPosition = 1;
    static constexpr std::int32_t kLastPosition = 10000;

    WindowManager();
    // Drops the queue and detaches every timer still in the set.
    ~WindowManager() override;

    // The depth-buffer value of a GUI position: 0 at the nearest position,
    // 1 at the farthest, following a perspective projection's depth curve
    // with the manager's near and far planes.
    float LayerToDepth(std::int32_t position) const;

    // The top-level window that has the focus; the old one is told it lost
    // it and the new one that it gained it (both queued).
    void SetFocusedWindow(Window* window);
    Window* GetFocusedWindow() const { return focused_; }

    // Input entry point: routes one input event and delivers the queue.
    void OnInputEvent(InputEvent input) override;
    // Queues event for window, then routes it on to the children it concerns.
    void RouteEvent(Window* window, const Event& event);
    // Delivers every queued event, oldest first; the AND of the handlers' results.
    bool FlushEvents();
    std::int32_t QueuedEventCount() const { return queue_.Count(); }

    // The set in which every window's update timer lives.
    TimerSet& Timers() { return timers_; }

    // A window being destroyed: its queued events are dropped and it stops
    // being the focused window.
    void ForgetWindow(Window* window);

    float GetNear() const { return near_; }
    float GetFar() const { return far_; }

private:
    struct QueuedEvent
    {
        Event event;
        Window* target = nullptr;
    };

    // The nearest visible top-level window at point, or null.
    Window* TopLevelWindowAt(const Point& point);
    // Gives each top-level window the pointer left, moved in or entered;
    // true when any window got an event.
    bool RouteMove(const Event& event, Window* focused);
    void RouteToChildren(Window* window, const Event& event);

    TimerSet timers_;
    Window* focused_ = nullptr;
    float near_ = 1.0f;
    float far_ = 1000.0f;
    List<QueuedEvent> queue_;
};

// The program's window manager, built before the entry function runs.
extern WindowManager TheWindowManager;
