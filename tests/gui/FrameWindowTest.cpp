// Frame windows: border zones, resize drags with their events and cursors,
// and events that carry no position.
#include "gui/FrameWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/GuiTestSupport.h"
#include "windows.h"

namespace
{

// Uses one point for both positions SetPositions takes and sets the given flags.
Event PointerEvent(int kind, int x, int y, int flags = 0)
{
    Event event(kind);
    event.SetPositions(Point(x, y), Point(x, y));
    event.flags = flags;
    return event;
}

// The cursor the window set last (SetCursor hands back the one it replaces).
HCURSOR CurrentCursor()
{
    // Swapping in null and then back leaves the cursor as it was after the read.
    HCURSOR current = SetCursor(nullptr);
    SetCursor(current);
    return current;
}

HCURSOR SystemCursor(int id)
{
    // Loads a shared system cursor by numeric id, whose handle can be compared with the one the
    // window set.
    return LoadCursorA(nullptr, MAKEINTRESOURCEA(id));
}

TEST(FrameWindowTest, ZonesCornersFirst)
{
    struct Case
    {
        int width, height, x, y, zone;
    };
    // On the 100 x 50 window, zones 1 to 3 run along the top, 4 is the right, 5 to 7 run along the
    // bottom from the right, 8 is the left, and 0 is the middle or outside. (96, 46) is in 5 and
    // (95, 45) is not. (100, 50) still counts, and x 101 is outside.
    const Case cases[] = {
        {100, 50, 2, 2, 1},   {100, 50, 50, 1, 2},  {100, 50, 98, 2, 3},  {100, 50, 98, 25, 4},
        {100, 50, 98, 48, 5}, {100, 50, 50, 48, 6}, {100, 50, 1, 48, 7},  {100, 50, 1, 25, 8},
        {100, 50, 50, 25, 0}, {100, 50, 100, 50, 5}, {100, 50, 96, 46, 5}, {100, 50, 95, 45, 0},
        {100, 50, 101, 25, 0},
        // Six pixels wide and high: every corner zone overlaps the middle; 5 is tried first.
        {6, 6, 3, 3, 5},      {6, 6, 1, 3, 7},      {6, 6, 1, 1, 1},      {6, 6, 5, 1, 3},
    };
    for (const Case& c : cases)
    {
        FrameWindow window;
        window.SetSize(c.width, c.height);
        EXPECT_EQ(window.HitZone(c.x, c.y), c.zone) << c.width << "x" << c.height << " at " << c.x << "," << c.y;
        // A window that is not resizable reports zone 0 everywhere.
        window.SetResizable(false);
        EXPECT_EQ(window.HitZone(c.x, c.y), 0);
    }
}

class FrameDragTest : public ::testing::Test
{
protected:
    // The window spans (100, 100) to (300, 200), with a minimum of 50 x 20. The child logs what
    // the frame sends it.
    void SetUp() override
    {
        window.SetName("frame");
        window.SetMinimumSize(Point(50, 20));
        ShowAt(window, 100, 100, 200, 100);
        window.AddChild(&child, false);
    }

    void Send(int kind, int x, int y) { window.OnEvent(PointerEvent(kind, x, y)); }

    void ExpectRect(int x, int y, int width, int height)
    {
        const Rect& r = window.GetRect();
        EXPECT_EQ(r.x, x);
        EXPECT_EQ(r.y, y);
        EXPECT_EQ(r.width, width);
        EXPECT_EQ(r.height, height);
    }

    std::vector<std::string> log;
    FrameWindow window;
    RecordingWindow child{"child", log};
};

TEST_F(FrameDragTest, RightEdgeDragResizes)
{
    // Screen x 299 is the last column (100 + 200 - 1), so the press starts a right-edge resize.
    // The move of 50 pixels widens the window to 250.
    Send(EventLeftButtonDown, 299, 150);
    EXPECT_TRUE(window.IsResizing());
    EXPECT_EQ(CurrentCursor(), SystemCursor(32644));
    Send(EventPointerMoved, 349, 150);
    ExpectRect(100, 100, 250, 100);
    EXPECT_EQ(CurrentCursor(), SystemCursor(32644));
    Send(EventLeftButtonUp, 349, 150);
    EXPECT_FALSE(window.IsResizing());

    // The child receives a start event, one event per move and an end event. The payload's second
    // byte is 1 at the start and 0 at the end, and the event carries the frame's name.
    EXPECT_EQ(log, (std::vector<std::string>{"child:14", "child:16", "child:15"}));
    ASSERT_EQ(child.events.size(), 3u);
    const unsigned char* started = child.events[0].payload->Data();
    EXPECT_EQ(child.events[0].PayloadSize(), 2);
    EXPECT_EQ(started[0], 0);  // moving
    EXPECT_EQ(started[1], 1);  // resizing
    EXPECT_TRUE(child.events[0].name.EqualsText("frame"));
    EXPECT_EQ(child.events[2].payload->Data()[1], 0);
}

TEST_F(FrameDragTest, LeftAndTopEdgesKeepTheMinimum)
{
    // The top-left corner, dragged right and down: the bottom-right corner stays.
    Send(EventLeftButtonDown, 101, 101);
    EXPECT_EQ(window.GetZone(), FrameWindow::ZoneTopLeft);
    EXPECT_EQ(CurrentCursor(), SystemCursor(32642));
    // The near edges follow the pointer while the far edges stay at 300 and 200: x 201 gives width
    // 99, and y 131 gives height 69.
    Send(EventPointerMoved, 201, 131);
    ExpectRect(201, 131, 99, 69);
    // Past the minimum size nothing shrinks further.
    Send(EventPointerMoved, 290, 195);
    // Width 10 and height 5 would fall below 50 x 20, so the whole move is ignored rather than
    // clamped, though the child still gets a move event.
    ExpectRect(201, 131, 99, 69);
    Send(EventPointerMoved, 240, 150);
    ExpectRect(240, 150, 60, 50);
    Send(EventLeftButtonUp, 240, 150);
    EXPECT_EQ(log, (std::vector<std::string>{"child:14", "child:16", "child:16", "child:16", "child:15"}));
}

TEST_F(FrameDragTest, LeftAndTopEdgesStopAtTheMaximumWithTheFarEdgesStill)
{
    // The window spans (100, 100) to (300, 200); the top-left corner is
    // dragged far up and left, past the maximum size of 300 x 150.
    window.SetMaximumSize(Point(300, 150));
    Send(EventLeftButtonDown, 101, 101);
    Send(EventPointerMoved, -50, 0);
    // The size is clamped to 300 x 150 and the near edges are placed from the fixed far edges: 300
    // - 300 = 0 and 200 - 150 = 50.
    ExpectRect(0, 50, 300, 150);
    Send(EventPointerMoved, 60, 70);
    // A size of 240 x 130 lies within both limits, so the near edges follow the pointer.
    ExpectRect(60, 70, 240, 130);
    Send(EventLeftButtonUp, 60, 70);
}

TEST(FrameWindowTest, AChildDragsItsLeftEdgeInItsParentsCoordinates)
{
    // The child spans (50, 50) to (250, 150) of a parent at (100, 100): its
    // left edge, at screen x 150, is dragged to screen x 101.
    Window parent;
    FrameWindow child;
    ShowAt(parent, 100, 100, 400, 300);
    parent.AddChild(&child, false);
    child.SetRect(50, 50, 200, 100);
    child.Show();
    // Screen x 151 is local x 1 of the child, whose left edge is at screen 150. Moving to 101 puts
    // the left edge at parent x 1 while the right edge stays at 250, so the width is 249.
    child.OnEvent(PointerEvent(EventLeftButtonDown, 151, 200));
    ASSERT_EQ(child.GetZone(), FrameWindow::ZoneLeft);
    child.OnEvent(PointerEvent(EventPointerMoved, 101, 200));
    const Rect& r = child.GetRect();
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.width, 249);
    EXPECT_EQ(r.y, 50);
    EXPECT_EQ(r.height, 100);
}

TEST_F(FrameDragTest, PressesOutsideTheBorderStartNothing)
{
    // A press in the middle, and an edge press on a window that is not resizable, start no drag.
    // With the release, they send the child nothing.
    Send(EventLeftButtonDown, 200, 150);
    EXPECT_FALSE(window.IsResizing());
    window.SetResizable(false);
    Send(EventLeftButtonDown, 299, 150);
    EXPECT_FALSE(window.IsResizing());
    Send(EventLeftButtonUp, 299, 150);
    EXPECT_TRUE(log.empty());
}

TEST_F(FrameDragTest, TheCursorFollowsThePointer)
{
    // y 199 is the bottom row, so entering there selects the bottom zone and its cursor. Leaving
    // resets the zone to none and the cursor to id 32512.
    Send(EventPointerEntered, 150, 199);
    EXPECT_EQ(window.GetZone(), FrameWindow::ZoneBottom);
    EXPECT_EQ(CurrentCursor(), SystemCursor(32645));
    // Outside the window (flag bit 0) the zone stays.
    window.OnEvent(PointerEvent(EventPointerMoved, 500, 500, EventFlagPointerOutside));
    EXPECT_EQ(window.GetZone(), FrameWindow::ZoneBottom);
    Send(EventPointerLeft, 150, 250);
    EXPECT_EQ(window.GetZone(), FrameWindow::ZoneNone);
    EXPECT_EQ(CurrentCursor(), SystemCursor(32512));
}

TEST_F(FrameDragTest, FocusAndKeyEventsAreNoPositions)
{
    // A move onto the right edge sets the zone. Focus and key events are reported as handled and
    // leave the zone, the drag state, the rect and the child untouched.
    Send(EventPointerMoved, 299, 150);
    ASSERT_EQ(window.GetZone(), FrameWindow::ZoneRight);
    Event key(EventKeyDown);
    key.SetKeyCode(205);
    for (const Event& event : {Event(EventFocusGained), Event(EventFocusLost), key})
        EXPECT_TRUE(window.OnEvent(event));
    EXPECT_EQ(window.GetZone(), FrameWindow::ZoneRight);
    EXPECT_FALSE(window.IsResizing());
    ExpectRect(100, 100, 200, 100);
    EXPECT_TRUE(log.empty());
}

TEST(FrameWindowTest, LayoutFlags)
{
    struct Case
    {
        const char* definition;
        bool resizable, movable;
    };
    // Any nonzero value turns a flag on, and a missing key leaves it off. After Load, the
    // definition no longer has a Resizable entry.
    for (const Case& c : {Case{"Resizable = 1; Movable = 0;", true, false}, Case{"Movable = 2;", false, true},
                          Case{"Other = 1;", false, false}})
    {
        PropsNode definition;
        ASSERT_TRUE(ParseDefinition(c.definition, definition));
        FrameWindow window;
        window.Load(definition);
        EXPECT_EQ(window.IsResizable(), c.resizable) << c.definition;
        EXPECT_EQ(window.IsMovable(), c.movable) << c.definition;
        EXPECT_EQ(definition.FindChild(String("Resizable")), nullptr);
    }
}

}  // namespace
