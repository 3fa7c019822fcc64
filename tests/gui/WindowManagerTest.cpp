/*
 * Checks how the global window manager turns raw input events into window events. RoutingTest
 * shows three top-level windows, and each RecordingWindow appends "name:number" to a shared log
 * for every event it receives, in delivery order. A trailing "!" marks an event that a focused
 * window hears for input elsewhere. The cases cover nearest-window hit tests, enter and leave
 * pairs for moves, keys that need focus, focus changes queued until the next input, parents before
 * children, and keys passed down a chain of focused windows. Because the manager is shared, the
 * fixture flushes its queue in SetUp and TearDown.
 */
#include "gui/WindowManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/GuiTestSupport.h"
#include "gui/Window.h"

namespace
{

// Every test shares the single TheWindowManager instance, so state left behind by one test shows
// up in the next.
WindowManager& Manager()
{
    return TheWindowManager;
}

// Moves pass the position the pointer came from in previous, and keys and characters pass their
// code in value; the defaults cover the other kinds.
InputEvent Input(int kind, Point position, Point previous = Point(), int value = 0)
{
    InputEvent input;
    input.kind = kind;
    input.position = position;
    input.previousPosition = previous;
    input.value = value;
    return input;
}

TEST(WindowManagerTest, LayerToDepthFollowsThePerspectiveCurve)
{
    EXPECT_FLOAT_EQ(Manager().LayerToDepth(1), 0.0f);
    EXPECT_FLOAT_EQ(Manager().LayerToDepth(10000), 1.0f);
    // Worked example for layer 5000: t = 4999/9999 ≈ 0.49995 and d ≈ 500.45, so the depth is
    // 1000/999 × (1 − 0.001998) ≈ 0.999. Layer 1 gives d = 1 and depth 0; layer 10000 gives d =
    // 1000 and depth 1. The curve therefore rises steeply at the near end.
    const double d = 1.0 + 4999.0 / 9999.0 * 999.0;
    EXPECT_NEAR(Manager().LayerToDepth(5000), 1000.0 / 999.0 * (1.0 - 1.0 / d), 1e-6);
    EXPECT_LT(Manager().LayerToDepth(3333), Manager().LayerToDepth(6666));
}

struct RoutingCase
{
    const char* what;
    InputEvent input;
    std::vector<std::string> expected;
};

// Three top-level windows: a, b (overlapping a and nearer) and c apart.
class RoutingTest : public testing::Test
{
protected:
    // Each window shown later gets a smaller depth position, which means it is nearer. The ASSERTs
    // stop the test if the layering that the cases rely on (c in front of b, b in front of a) does
    // not hold.
    void SetUp() override
    {
        ShowAt(a, 0, 0, 100, 100);
        ShowAt(b, 50, 50, 100, 100);
        ShowAt(c, 300, 300, 20, 20);
        ASSERT_LT(b.GetDepthPosition(), a.GetDepthPosition());
        ASSERT_LT(c.GetDepthPosition(), b.GetDepthPosition());
        // Events queued while showing are flushed and the log is cleared, so the cases see only
        // their own input.
        Manager().FlushEvents();
        log.clear();
    }
    void TearDown() override { Manager().FlushEvents(); }

    std::vector<std::string> Send(const InputEvent& input)
    {
        // Clearing the log per send makes each expected list hold only this input's events; the
        // list is read right after OnInputEvent returns.
        log.clear();
        Manager().OnInputEvent(input);
        return log;
    }

    void Check(const std::vector<RoutingCase>& cases)
    {
        for (const RoutingCase& test : cases)
            EXPECT_EQ(Send(test.input), test.expected) << test.what;
    }

    // The log is declared before the windows because members are built in declaration order and
    // each RecordingWindow keeps a reference to it. It is also destroyed after them.
    std::vector<std::string> log;
    RecordingWindow a{"a", log};
    RecordingWindow b{"b", log};
    RecordingWindow c{"c", log};
};

TEST_F(RoutingTest, PointerInputReachesTheWindowsItConcerns)
{
    // A press where a and b overlap goes only to the nearer b, and b's far corner (150,150) still
    // hits, so edges count. A move across windows logs the entered window before the one left. A
    // move that stays inside b, even over a, gives b one event. Keys and device moves go nowhere
    // without focus.
    Check({
        {"a press where a and b overlap reaches the nearer", Input(InputLeftButtonDown, {60, 60}), {"b:6"}},
        {"a press on a alone", Input(InputRightButtonUp, {10, 10}), {"a:10"}},
        {"a press on the edge still hits", Input(InputLeftDoubleClick, {150, 150}), {"b:8"}},
        {"a press on nothing", Input(InputLeftButtonUp, {200, 10}), {}},
        {"from a into c", Input(InputMouseMoved, {310, 310}, {10, 10}), {"c:3", "a:5"}},
        {"inside b over a", Input(InputMouseMoved, {70, 70}, {60, 60}), {"b:4"}},
        {"from b's own part to the overlap", Input(InputMouseMoved, {60, 60}, {140, 140}), {"b:4"}},
        {"from a alone into b", Input(InputMouseMoved, {60, 60}, {10, 10}), {"b:3", "a:5"}},
        {"a key without focus", Input(InputKeyDown, {10, 10}, {}, 30), {}},
        {"a device move without focus", Input(InputMouseDeviceMoved, {10, 10}), {}},
    });
}

TEST_F(RoutingTest, TheFocusedWindowHearsOfEverythingElse)
{
    // Focus changes are queued, so they are flushed here to keep them out of the case logs.
    c.SetFocus();
    Manager().FlushEvents();
    // With c focused, c gets a copy of each pointer event aimed at another window, marked "!". A
    // move into c gives c its ordinary event instead. Keys reach only c, and device moves and
    // characters reach c as number 0.
    Check({
        {"a press elsewhere, marked outside", Input(InputLeftButtonDown, {60, 60}), {"b:6", "c:6!"}},
        {"a press on c itself", Input(InputLeftButtonDown, {305, 305}), {"c:6"}},
        {"a move elsewhere becomes a move outside", Input(InputMouseMoved, {70, 70}, {60, 60}), {"b:4", "c:4!"}},
        {"a move into c", Input(InputMouseMoved, {305, 305}, {10, 10}), {"c:3", "a:5"}},
        {"keys go to c alone", Input(InputKeyDown, {10, 10}, {}, 30), {"c:12"}},
        {"a device move goes on unchanged", Input(InputMouseDeviceMoved, {10, 10}), {"c:0"}},
        {"a character too", Input(InputCharacter, {10, 10}, {}, 65), {"c:0"}},
    });

    // The key code must reach the focused window unchanged; events.back() is the last event c
    // recorded.
    Send(Input(InputKeyUp, {}, {}, 0x1C));
    std::int32_t code = 0;
    ASSERT_TRUE(c.events.back().GetKeyCode(code));
    EXPECT_EQ(code, 0x1C);
    EXPECT_EQ(c.events.back().kind, EventKeyUp);
}

TEST_F(RoutingTest, FocusChangesAreQueuedUntilTheNextInput)
{
    // Two top-level SetFocus calls queue three events and log nothing. The next input delivers
    // them, in order, before the key itself.
    a.SetFocus();
    b.SetFocus();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Manager().QueuedEventCount(), 3);
    EXPECT_EQ(Send(Input(InputKeyDown, {}, {}, 1)), (std::vector<std::string>{"a:1", "a:2", "b:1", "b:12"}));
}

TEST_F(RoutingTest, ChildrenGetEventsAfterTheirParent)
{
    // Children are visited in address order: an array fixes it.
    RecordingWindow children[3] = {{"left", log}, {"right", log}, {"hidden", log}};
    RecordingWindow& left = children[0];
    RecordingWindow& right = children[1];
    RecordingWindow& hidden = children[2];
    a.AddChild(&left, false);
    a.AddChild(&right, false);
    a.AddChild(&hidden, false);
    left.SetRect(0, 0, 40, 40);
    right.SetRect(50, 0, 40, 40);
    // hidden covers all of a but is never shown, so it receives nothing.
    hidden.SetRect(0, 0, 100, 100);
    left.Show();
    right.Show();
    Manager().FlushEvents();

    // A press in a child reaches a and then the child, and a press in the gap between children
    // reaches a alone. A move from left to right gives a one event, left a leave and right an
    // enter. Crossing a's edge over right pairs a with right.
    Check({
        {"a press in a child", Input(InputLeftButtonDown, {10, 10}), {"a:6", "left:6"}},
        {"a press between children", Input(InputLeftButtonDown, {45, 10}), {"a:6"}},
        {"from one child to the other", Input(InputMouseMoved, {60, 10}, {10, 10}), {"a:4", "left:5", "right:3"}},
        {"into a and a child at once", Input(InputMouseMoved, {60, 10}, {200, 10}), {"a:3", "right:3"}},
        {"out of a and a child at once", Input(InputMouseMoved, {200, 10}, {60, 10}), {"a:5", "right:5"}},
    });

    // The focused child hears of moves elsewhere in its parent.
    left.SetFocus();
    // Focus among siblings is delivered at once, not queued, so the log must be cleared before the
    // next send.
    log.clear();
    EXPECT_EQ(Send(Input(InputMouseMoved, {60, 10}, {65, 10})), (std::vector<std::string>{"a:4", "left:4!", "right:4"}));
    EXPECT_EQ(Send(Input(InputMouseMoved, {65, 10}, {200, 10})), (std::vector<std::string>{"a:3", "left:4", "right:3"}));
}

TEST_F(RoutingTest, KeysGoDownTheChainOfFocusedWindows)
{
    RecordingWindow child("child", log);
    RecordingWindow other("other", log);
    RecordingWindow grandchild("grandchild", log);
    c.AddChild(&child, false);
    c.AddChild(&other, false);
    child.AddChild(&grandchild, false);
    // Focus is set from the bottom of the chain up and flushed. The key then travels c, child,
    // grandchild, while the unfocused sibling other gets nothing.
    grandchild.SetFocus();
    child.SetFocus();
    c.SetFocus();
    Manager().FlushEvents();
    EXPECT_EQ(Send(Input(InputKeyDown, {}, {}, 57)), (std::vector<std::string>{"c:12", "child:12", "grandchild:12"}));
    // Each window in the chain records the same key code, 57.
    for (RecordingWindow* window : {&c, &child, &grandchild})
    {
        std::int32_t code = 0;
        ASSERT_TRUE(window->events.back().GetKeyCode(code));
        EXPECT_EQ(code, 57);
    }
}

}  // namespace
