/*
 * Checks how input notifications become Events, how the payload readers refuse payloads of the
 * wrong form, and which kinds the classification helpers accept. It also checks that copies of an
 * Event share one payload, and how an EventSource dispatches to its listeners. MakeInputEvent
 * takes the input kind, then the current x and y, then the previous x and y, and the key code
 * last. Dispatch calls the newest listener first and then the others in the order they were added.
 * Handlers may remove listeners, add listeners or destroy the source while a dispatch runs.
 */
#include "foundation/Event.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// One row of the table below: an input notification kind, the event kind it must become, and the
// payload size in bytes that must come with it.
struct InputCase
{
    int inputKind;
    int kind;
    int payloadBytes;
};

TEST(EventTest, InputNotificationsBecomeEventKindsWithTheirPayload)
{
    // Kinds 0 to 5 become 6 to 11 with 16 bytes, and kinds 8 and 9 become 12 and 13 with 4 bytes.
    // Every other kind, including -1 and 12 at both ends, becomes kind 0 but still carries 16
    // bytes.
    const InputCase cases[] = {
        {0, 6, 16}, {1, 7, 16}, {2, 8, 16},  {3, 9, 16},  {4, 10, 16}, {5, 11, 16},
        {6, 0, 16}, {7, 0, 16}, {8, 12, 4},  {9, 13, 4},  {10, 0, 16}, {11, 0, 16},
        {-1, 0, 16}, {12, 0, 16},
    };
    for (const InputCase& c : cases)
    {
        // The arguments are the same in every row, so only the input kind decides the result.
        const Event event = MakeInputEvent(c.inputKind, 30, 40, 10, 20, 5, 6, 77);
        EXPECT_EQ(event.kind, c.kind) << "input kind " << c.inputKind;
        EXPECT_EQ(event.PayloadSize(), c.payloadBytes) << "input kind " << c.inputKind;
        EXPECT_TRUE(event.name.IsEmpty());
        EXPECT_EQ(event.reserved, 0);
        EXPECT_EQ(event.flags, 0);
    }
}

TEST(EventTest, PayloadReadersCheckWhatTheEventCarries)
{
    // The press shows the argument order: (30, 40) comes back as current and (10, 20) as previous.
    const Event press = MakeInputEvent(0, 30, 40, 10, 20, 0, 0, 0);
    Point previous;
    Point current;
    ASSERT_TRUE(press.GetPositions(previous, current));
    EXPECT_TRUE(previous.Equals(Point(10, 20)));
    EXPECT_TRUE(current.Equals(Point(30, 40)));
    std::int32_t code = -1;
    // A reader that refuses leaves its output untouched, so code keeps -1.
    EXPECT_FALSE(press.GetKeyCode(code));
    EXPECT_EQ(code, -1);

    // Kind 9 carries only the key code, which is taken from the last argument.
    const Event key = MakeInputEvent(9, 30, 40, 10, 20, 0, 0, 0xCB);
    ASSERT_TRUE(key.GetKeyCode(code));
    EXPECT_EQ(code, 0xCB);
    current = Point(-5, -5);
    EXPECT_FALSE(key.GetPosition(current));
    EXPECT_TRUE(current.Equals(Point(-5, -5)));

    // Focus events carry nothing; a window's own two-byte data is no position either.
    EXPECT_FALSE(Event(EventFocusGained).GetPosition(current));
    // A two-byte payload on a drag event is rejected by both readers, so they check the payload's
    // form and not just the event kind.
    Event drag(EventDragStarted);
    const unsigned char flags[2] = {1, 0};
    drag.SetPayload(flags, 2);
    EXPECT_FALSE(drag.GetPosition(current));
    EXPECT_FALSE(drag.GetKeyCode(code));
    // A key kind with a foreign payload gives no key code.
    Event strangeKey(EventKeyDown);
    strangeKey.SetPositions(Point(1, 2), Point(3, 4));
    EXPECT_FALSE(strangeKey.GetKeyCode(code));
}

TEST(EventTest, KindTables)
{
    // The sweep runs one step past each end, so -1, 14 and 17 must fall in no group. Motion kinds
    // 3 to 5 are a subset of mouse kinds 3 to 11.
    for (int kind = -1; kind <= 17; ++kind)
    {
        const Event event(kind);
        EXPECT_EQ(IsKeyEvent(event), kind == 12 || kind == 13) << kind;
        EXPECT_EQ(IsMouseEvent(event), kind >= 3 && kind <= 11) << kind;
        EXPECT_EQ(IsPointerMotionEvent(event), kind >= 3 && kind <= 5) << kind;
    }
}

TEST(EventTest, CopiesSharePayloadUntilTheLastGoes)
{
    // The original is on the heap so it can be deleted while the copy lives, which shows that the
    // copy alone keeps the payload alive.
    auto* original = new Event(MakeInputEvent(0, 1, 2, 3, 4, 0, 0, 0));
    original->name = "frame";
    Event copy = *original;
    EXPECT_EQ(copy.payload.UseCount(), 2);
    EXPECT_EQ(copy.payload.Get(), original->payload.Get());
    delete original;
    // After the delete the copy is the payload's only owner, and both the payload and the name are
    // still readable.
    EXPECT_EQ(copy.payload.UseCount(), 1);
    Point previous;
    Point current;
    ASSERT_TRUE(copy.GetPositions(previous, current));
    EXPECT_TRUE(current.Equals(Point(1, 2)));
    EXPECT_TRUE(copy.name.EqualsText("frame"));
}

// Logs each event it gets under its name and runs an optional action.
class Recorder : public EventListener
{
public:
    // The log is held by reference, so it must outlive the recorder.
    Recorder(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}

    // The event arrives by value, so during the call the dispatcher's event and this copy share
    // one payload. lastPayloadUses records that count.
    bool OnEvent(Event event) override
    {
        log_.push_back(name_ + ":" + std::to_string(event.kind));
        lastPayloadUses = event.payload.UseCount();
        if (action)
            action();
        // Returning true does not stop the dispatch: the tests below see every remaining listener
        // called.
        return true;
    }

    std::function<void()> action;
    int lastPayloadUses = 0;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

TEST(EventSourceTest, NewestListenerFirstThenTheOthersInOrderEachWithItsOwnCopy)
{
    std::vector<std::string> log;
    Recorder a("a", log), b("b", log), c("c", log);
    EventSource source;
    source.AddListener(&a);
    source.AddListener(&b);
    // The second add of b is ignored, since b is logged only once.
    source.AddListener(&b);
    source.AddListener(&c);
    const Event event = MakeInputEvent(0, 1, 1, 1, 1, 0, 0, 0);
    source.Dispatch(event);
    EXPECT_EQ(log, (std::vector<std::string>{"c:6", "a:6", "b:6"}));
    // The dispatched event and the listener's copy share the payload.
    EXPECT_EQ(a.lastPayloadUses, 2);

    log.clear();
    // With b gone only a and c remain, which gives two log entries.
    source.RemoveListener(&b);
    source.Dispatch(event);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_FALSE(source.HasListener(&b));
}

TEST(EventSourceTest, HandlersMayRemoveListenersWhileTheDispatchRuns)
{
    std::vector<std::string> log;
    Recorder a("a", log), b("b", log), c("c", log);
    EventSource source;
    source.AddListener(&a);
    source.AddListener(&b);
    source.AddListener(&c);
    // c runs first: it removes itself and a, so only b is left to call.
    c.action = [&] {
        source.RemoveListener(&c);
        source.RemoveListener(&a);
    };
    source.Dispatch(Event(EventKeyDown));
    EXPECT_EQ(log, (std::vector<std::string>{"c:12", "b:12"}));

    // A listener added meanwhile waits for the next dispatch.
    log.clear();
    // b adds a during the dispatch, but a is not called until the next dispatch.
    b.action = [&] { source.AddListener(&a); };
    source.Dispatch(Event(EventKeyUp));
    EXPECT_EQ(log, (std::vector<std::string>{"b:13"}));
}

TEST(EventSourceTest, AHandlerMayDestroyTheSource)
{
    std::vector<std::string> log;
    Recorder a("a", log), b("b", log);
    // The source is on the heap so b's handler can delete it. b is newest, so it runs first, and a
    // is never called because the dispatch stops touching the dead source.
    auto* source = new EventSource;
    source->AddListener(&a);
    source->AddListener(&b);
    b.action = [&] { delete source; };
    source->Dispatch(Event(EventKeyDown));
    EXPECT_EQ(log, (std::vector<std::string>{"b:12"}));
}

}  // namespace
