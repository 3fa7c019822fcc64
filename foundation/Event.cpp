/*
 * Builds event payloads as blocks of 32-bit words in a shared ByteBuffer and reads them back,
 * taking the payload's size as its format. The kind helpers test ranges of EventKind, and
 * MakeInputEvent maps input notifications to kinds and payloads. EventSource keeps a list of
 * listeners and dispatches over a snapshot of it, with a flag through which a handler that
 * destroys the node stops the walk.
 */
#include "foundation/Event.h"

#include <cstring>
#include <vector>

namespace
{

constexpr std::int32_t kWordSize = static_cast<std::int32_t>(sizeof(std::int32_t));
constexpr std::int32_t kPositionWords = 4;

bool KindIn(std::int32_t kind, std::int32_t low, std::int32_t high)
{
    return kind >= low && kind <= high;
}

}  // namespace

void Event::SetPositions(const Point& previous, const Point& current)
{
    const std::int32_t words[kPositionWords] = {previous.x, previous.y, current.x, current.y};
    // Sixteen bytes, in the order previous x, previous y, x, y.
    SetPayload(words, sizeof(words));
}

void Event::SetKeyCode(std::int32_t code)
{
    SetPayload(&code, kWordSize);
}

void Event::SetPayload(const void* bytes, std::int32_t size)
{
    // A fresh block each time, so copies still sharing the old payload keep it.
    auto* block = new ByteBuffer;
    block->Assign(bytes, size);
    payload = SharedPtr<ByteBuffer>(block);
}

bool Event::GetPositions(Point& previous, Point& current) const
{
    // Size is the only check, so any 16-byte payload reads as positions.
    if (PayloadSize() != kPositionWords * kWordSize)
        return false;
    std::int32_t words[kPositionWords];
    std::memcpy(words, payload->Data(), sizeof(words));
    previous = Point(words[0], words[1]);
    current = Point(words[2], words[3]);
    return true;
}

bool Event::GetPosition(Point& current) const
{
    Point previous;
    return GetPositions(previous, current);
}

bool Event::GetKeyCode(std::int32_t& code) const
{
    if (!IsKeyEvent(*this) || PayloadSize() != kWordSize)
        return false;
    std::memcpy(&code, payload->Data(), sizeof(code));
    return true;
}

bool IsKeyEvent(const Event& event)
{
    return KindIn(event.kind, EventKeyDown, EventKeyUp);
}

bool IsMouseEvent(const Event& event)
{
    return KindIn(event.kind, EventPointerEntered, EventRightDoubleClick);
}

bool IsPointerMotionEvent(const Event& event)
{
    return KindIn(event.kind, EventPointerEntered, EventPointerLeft);
}

Event MakeInputEvent(std::int32_t inputKind, std::int32_t x, std::int32_t y, std::int32_t previousX,
                     std::int32_t previousY, std::int32_t dx, std::int32_t dy, std::int32_t value)
{
    // Input kinds: 0-5 the buttons in event order, 8 key down, 9 key up.
    constexpr std::int32_t kFirstButtonEvent = EventLeftButtonDown;
    constexpr std::int32_t kInputKeyDown = 8;
    constexpr std::int32_t kInputKeyUp = 9;

    Event event;
    // Example: input kind 3 becomes 6 + 3 = 9, right button down. Kinds not mapped here keep kind
    // 0.
    if (KindIn(inputKind, 0, 5))
        event.kind = kFirstButtonEvent + inputKind;
    else if (inputKind == kInputKeyDown)
        event.kind = EventKeyDown;
    else if (inputKind == kInputKeyUp)
        event.kind = EventKeyUp;

    // Every event that is not a key event, including kind 0, carries the positions.
    if (IsKeyEvent(event))
        event.SetKeyCode(value);
    else
        event.SetPositions(Point(previousX, previousY), Point(x, y));
    return event;
}

EventSource::~EventSource()
{
    // Tells a Dispatch still running on this node that the node is gone.
    if (dispatchAlive_ != nullptr)
        *dispatchAlive_ = false;
    listeners_.Clear();
}

void EventSource::AddListener(EventListener* listener)
{
    listeners_.PushUnique(listener);
}

void EventSource::RemoveListener(EventListener* listener)
{
    listeners_.RemoveAll(listener);
}

bool EventSource::HasListener(EventListener* listener)
{
    return listeners_.Contains(listener);
}

void EventSource::Dispatch(const Event& event)
{
    std::vector<EventListener*> snapshot;
    snapshot.reserve(static_cast<size_t>(listeners_.Count()));
    auto* node = listeners_.Cursor();
    // Copies Count listeners, starting at the cursor, so that handlers changing the list do not
    // change the walk.
    for (std::int32_t i = 0; i < listeners_.Count(); ++i, node = node->next)
        snapshot.push_back(node->value);

    // A handler may destroy this node; nested dispatches keep the outer flag.
    bool alive = true;
    bool* const outerAlive = dispatchAlive_;
    dispatchAlive_ = &alive;
    for (EventListener* listener : snapshot)
    {
        // Skips listeners removed by an earlier handler.
        if (!listeners_.Contains(listener))
            continue;
        // OnEvent takes the event by value, so each listener gets its own copy; the result is not
        // used.
        listener->OnEvent(event);
        if (!alive)
        {
            // The node is gone, so dispatchAlive_ is not restored; enclosing dispatches are told
            // to stop as well.
            if (outerAlive != nullptr)
                *outerAlive = false;
            return;
        }
    }
    // Restores the enclosing dispatch's flag after a nested dispatch.
    dispatchAlive_ = outerAlive;
}
