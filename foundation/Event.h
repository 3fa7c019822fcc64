#pragma once
// Event records passed to GUI windows, the listener interface that receives
// them and the event node every window holds.

#include <cstdint>

#include "foundation/ByteBuffer.h"
#include "foundation/List.h"
#include "foundation/Point.h"
#include "foundation/SharedPtr.h"
#include "foundation/String.h"

enum EventKind : std::int32_t
{
    EventRawInput = 0,  // a pointer move before the window manager classifies it, or any unmapped input
    EventFocusGained = 1,
    EventFocusLost = 2,
    EventPointerEntered = 3,
    EventPointerMoved = 4,
    EventPointerLeft = 5,
    EventLeftButtonDown = 6,
    EventLeftButtonUp = 7,
    EventLeftDoubleClick = 8,
    EventRightButtonDown = 9,
    EventRightButtonUp = 10,
    EventRightDoubleClick = 11,
    EventKeyDown = 12,
    EventKeyUp = 13,
    EventDragStarted = 14,
    EventDragEnded = 15,
    EventMovedOrResized = 16,
};

// Flag bit 0: the pointer is outside the window that receives the event.
inline constexpr std::int32_t EventFlagPointerOutside = 1;

// A named event with a kind, a flags word and a shared payload block. Copies
// copy the name and the words and share the payload; the last copy to go
// frees it.
class Event
{
public:
    Event() = default;
    explicit Event(std::int32_t eventKind) : kind(eventKind) {}

    static Event CopyConstruct(const Event& other) { return other; }

    // Payload of four 32-bit values: previous x, previous y, x, y.
    void SetPositions(const Point& previous, const Point& current);
    // Payload of one 32-bit value, the key's scan code.
    void SetKeyCode(std::int32_t code);
    // Payload of a copy of size bytes (a window's own data).
    void SetPayload(const void* bytes, std::int32_t size);

    // The pointer positions; false (outputs untouched) unless the payload holds exactly four values.
    bool GetPositions(Point& previous, Point& current) const;
    // The current pointer position; false unless the payload holds four values.
    bool GetPosition(Point& current) const;
    // The scan code; false unless this is a key event with a one-value payload.
    bool GetKeyCode(std::int32_t& code) const;
    // The payload's size in bytes, 0 without one.
    std::int32_t PayloadSize() const { return payload ? payload->Size() : 0; }

    String name;
    std::int32_t reserved = 0;
    std::int32_t kind = 0;
    std::int32_t flags = 0;
    SharedPtr<ByteBuffer> payload;
};

// Key down and key up (12, 13).
bool IsKeyEvent(const Event& event);
// The button kinds 6 to 11 and the pointer motion kinds 3 to 5: events the
// window manager routes by position.
bool IsMouseEvent(const Event& event);
// Entered, moved and left (3, 4, 5).
bool IsPointerMotionEvent(const Event& event);

// An event from an input notification (input kinds: 0 to 5 the mouse
// buttons, 6 and 7 moves, 8 key down, 9 key up, 10 character, 11 focus).
// Buttons become kinds 6 to 11, key down 12, key up 13, everything else 0.
// Key events carry value (the scan code); all others the previous and the
// current position. dx and dy are not kept.
Event MakeInputEvent(std::int32_t inputKind, std::int32_t x, std::int32_t y, std::int32_t previousX,
                     std::int32_t previousY, std::int32_t dx, std::int32_t dy, std::int32_t value);

// Receives events.
class EventListener
{
public:
    virtual ~EventListener() = default;
    virtual bool OnEvent(Event event) = 0;
};

// The event node of a GUI window: its own handler (OnEvent, which accepts and
// drops by default) and the listeners it dispatches its own events to (not
// owned; a window registers its children's nodes).
class EventSource : public EventListener
{
public:
    EventSource() = default;
    EventSource(const EventSource&) = delete;
    EventSource& operator=(const EventSource&) = delete;
    ~EventSource() override;

    bool OnEvent(Event event) override { return true; }

    // Appends listener unless the list already holds it.
    void AddListener(EventListener* listener);
    // Removes every occurrence of listener.
    void RemoveListener(EventListener* listener);
    bool HasListener(EventListener* listener);

    // Calls OnEvent on every listener with its own copy of event, starting at
    // the list's cursor (the newest listener first, then the others oldest
    // first). A handler may add or remove listeners, or destroy this node:
    // the walk follows the list as it was when the dispatch began and skips
    // every listener removed meanwhile.
    void Dispatch(const Event& event);

private:
    List<EventListener*> listeners_;
    // Set while Dispatch runs, so that a dispatch outlived by its node stops.
    bool* dispatchAlive_ = nullptr;
};
