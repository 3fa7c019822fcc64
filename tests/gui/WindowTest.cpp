/*
 * Tests Window's geometry, depth slots, parent links, anchors, definition loading, focus, update
 * timers and teardown, mostly through the shared TheWindowManager and the RecordingWindow and
 * ShowAt helpers. The depth tests pin the slot arithmetic: a window counts its own slot plus its
 * children's, and a child's absolute depth is its parent's minus its position. The anchor tests
 * check that hiding or destroying a window sends anchors on it back to the parent, while a
 * non-window element keeps following. The load tests parse a text definition, apply it with Load,
 * and check which keys are consumed, which become properties, and how anchors to unconfigured
 * windows wait for a later load.
 */
#include "gui/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/GuiTestSupport.h"
#include "gui/StyleRegistry.h"
#include "gui/WindowManager.h"

namespace
{

WindowManager& Manager()
{
    return TheWindowManager;
}

// The fields are compared one by one so a failure names the field that differs.
void ExpectRect(const Rect& r, Rect expected)
{
    EXPECT_EQ(r.x, expected.x);
    EXPECT_EQ(r.y, expected.y);
    EXPECT_EQ(r.width, expected.width);
    EXPECT_EQ(r.height, expected.height);
}

TEST(WindowTest, SizeStaysWithinTheMinimumAndMaximum)
{
    struct Case
    {
        int width, height, storedWidth, storedHeight;
    };
    // Each dimension is clamped to 1..2000: 0 and −7 become 1, 5000 becomes 2000, and 40 and 2000
    // are kept.
    for (const Case& c : {Case{0, 0, 1, 1}, Case{5000, 5000, 2000, 2000}, Case{-7, 30, 1, 30}, Case{40, 2000, 40, 2000}})
    {
        Window window;
        window.SetSize(c.width, c.height);
        EXPECT_EQ(window.GetSize().x, c.storedWidth);
        EXPECT_EQ(window.GetSize().y, c.storedHeight);
    }
}

TEST(WindowTest, HitsIncludeTheEdgesOfTheAbsoluteRectangle)
{
    Window parent;
    Window child;
    // The child's offset (10,20) inside the parent at (100,50) places it at (110,70) with size
    // 30×40, so hits run from x 110 to 140 and y 70 to 110 inclusive. The relative point (10,20)
    // misses because HitTest takes screen coordinates.
    parent.SetRect(100, 50, 300, 200);
    parent.AddChild(&child, false);
    child.SetRect(10, 20, 30, 40);
    struct Case
    {
        int x, y;
        bool hit;
    };
    for (const Case& c : {Case{110, 70, true}, Case{140, 110, true}, Case{141, 110, false}, Case{140, 111, false},
                          Case{109, 70, false}, Case{10, 20, false}})
        EXPECT_EQ(child.HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;

    Rect rect;
    Rect clip;
    EXPECT_TRUE(child.GetAbsoluteRect(rect, clip));
    ExpectRect(rect, {110, 70, 30, 40});
    // (1,2) + (110,70) = (111,72), and ScreenToClient reverses it.
    EXPECT_TRUE(child.ClientToScreen(Point(1, 2)).Equals(Point(111, 72)));
    EXPECT_TRUE(child.ScreenToClient(Point(111, 72)).Equals(Point(1, 2)));

    // The parent's area clips; a child wholly outside it has an empty clip.
    child.SetRect(280, -10, 50, 50);
    EXPECT_TRUE(child.GetAbsoluteRect(rect, clip));
    ExpectRect(clip, {380, 50, 20, 40});
    // At (600,550) the child lies wholly outside the parent, so GetAbsoluteRect returns false with
    // a zero-width clip.
    child.SetRect(500, 500, 10, 10);
    EXPECT_FALSE(child.GetAbsoluteRect(rect, clip));
    EXPECT_EQ(clip.width, 0);
}

TEST(WindowTest, ChildDepthFollowsItsParent)
{
    Window parent;
    Window child;
    parent.Show();
    EXPECT_EQ(parent.GetDepthPosition(), 5000);
    parent.AddChild(&child, true);
    child.Show();
    // The parent's two slots are its own and the child's, and the child takes position 1, the only
    // one in the children range. Its absolute depth is therefore the parent's minus 1.
    EXPECT_EQ(parent.GetSlotCount(), 2);
    EXPECT_EQ(parent.ChildrenRange().GetFirst(), 1);
    EXPECT_EQ(parent.ChildrenRange().GetLast(), 1);
    EXPECT_EQ(child.GetDepthPosition(), 1);
    EXPECT_EQ(child.AbsoluteDepth(), parent.AbsoluteDepth() - 1);
    EXPECT_EQ(child.DepthOffset(), 1);
    EXPECT_EQ(child.OwnDepthFront(), child.AbsoluteDepth());
    EXPECT_EQ(parent.TotalSlots(), 2);

    // A grandchild needing three positions of its own.
    Window grandchild;
    child.AddChild(&grandchild, false);
    // A grandchild needing three positions makes the child 1 + 3 = 4 slots and the parent 1 + 4 =
    // 5. The grandchild's front is two positions nearer than its own depth.
    grandchild.SetSlotNeed(3);
    EXPECT_EQ(parent.TotalSlots(), 5);
    EXPECT_EQ(child.GetSlotCount(), 4);
    EXPECT_EQ(grandchild.AbsoluteDepth(), parent.AbsoluteDepth() - child.GetDepthPosition() - grandchild.GetDepthPosition());
    EXPECT_EQ(grandchild.OwnDepthFront(), grandchild.AbsoluteDepth() - 2);
    EXPECT_EQ(grandchild.OwnDepthFrontOffset(), grandchild.DepthOffset() + 2);
    // A smaller depth value means nearer, so descendants sit in front of their ancestors.
    EXPECT_LT(grandchild.AbsoluteDepth(), child.AbsoluteDepth());

    EXPECT_EQ(child.GetRoot(), &parent);
    EXPECT_EQ(grandchild.GetRoot(), &parent);
}

TEST(WindowTest, CyclesAreRefused)
{
    Window a;
    Window b;
    Window c;
    // After a→b→c, each of the last three calls would close a cycle and is refused. a therefore
    // stays a root holding 3 slots.
    a.AddChild(&b, false);
    b.AddChild(&c, false);
    c.AddChild(&a, false);
    b.AddChild(&a, false);
    a.AddChild(&a, false);
    EXPECT_EQ(a.GetParent(), nullptr);
    EXPECT_EQ(a.TotalSlots(), 3);
    EXPECT_EQ(c.GetRoot(), &a);

    // Moving a child under another parent takes it from the first.
    Window d;
    // d takes c from b, so b is left with no children and a's total drops to 2.
    d.AddChild(&c, false);
    EXPECT_EQ(c.GetParent(), &d);
    EXPECT_EQ(b.Children().count, 0);
    EXPECT_EQ(a.TotalSlots(), 2);
}

TEST(WindowTest, HidingAWindowReanchorsTheWindowsAnchoredToIt)
{
    Window parent;
    Window target;
    Window follower;
    parent.SetRect(0, 0, 400, 300);
    parent.AddChild(&target, false);
    parent.AddChild(&follower, false);
    target.SetRect(10, 10, 50, 50);
    // X1 and X2 follow target's right edge and Y1 its top, while Y2 is on the parent and stays
    // untouched when target hides.
    follower.SetAnchor(AnchorX1, &target, EdgeRight, 5, 0);
    follower.SetAnchor(AnchorY1, &target, EdgeTop, 0, 0);
    follower.SetAnchor(AnchorX2, &target, EdgeRight, 0, 0);
    follower.SetAnchor(AnchorY2, &parent, EdgeBottom, 0, 0);
    target.Show();
    follower.Show();

    // Hiding target moves X1 to the parent's left edge with offset 0 (the 5 is dropped) and Y1 to
    // the parent's top, and clears X2. Target's dependants list is left empty.
    target.Hide();
    EXPECT_EQ(follower.GetAnchorTarget(AnchorX1), &parent);
    EXPECT_EQ(follower.GetAnchorAlign(AnchorX1), EdgeLeft);
    EXPECT_EQ(follower.GetAnchorOffset(AnchorX1).b, 0.0f);
    EXPECT_EQ(follower.GetAnchorTarget(AnchorY1), &parent);
    EXPECT_EQ(follower.GetAnchorAlign(AnchorY1), EdgeTop);
    EXPECT_EQ(follower.GetAnchorTarget(AnchorX2), nullptr);
    EXPECT_EQ(follower.GetAnchorTarget(AnchorY2), &parent);
    EXPECT_EQ(target.Dependants().Count(), 0);
    // The hidden window keeps its depth position.
    EXPECT_TRUE(target.IsInRange());
    EXPECT_FALSE(target.IsShown());
}

TEST(WindowTest, DroppingAnchorsKeepsTheOtherWindowsOwnAnchors)
{
    // Two windows anchored to each other: when one drops its anchors to the
    // other, the other's anchor on it still counts, so that the other lets
    // go of it (back to the parent) when it goes away.
    Window parent;
    Window target;
    // The follower is on the heap so the test can destroy it while target still exists.
    auto follower = std::make_unique<Window>();
    parent.AddChild(&target, false);
    parent.AddChild(follower.get(), false);
    follower->SetAnchor(AnchorX1, &target, EdgeRight, 5, 0);
    follower->SetWidthAnchors(&target, EdgeLeft, &parent, EdgeRight, 0, 1);
    target.SetAnchor(AnchorY1, follower.get(), EdgeBottom, 0, 0);

    // Both width anchors are cleared, even the one on the parent. target's own anchor on the
    // follower keeps target in the follower's dependants, which is what lets destroying the
    // follower below reanchor target.
    follower->DropAnchorsTo(&target);
    EXPECT_EQ(follower->GetAnchorTarget(AnchorX1), &parent);
    EXPECT_EQ(follower->GetAnchorAlign(AnchorX1), EdgeLeft);
    EXPECT_EQ(follower->GetAnchorTarget(AnchorW1), nullptr);
    EXPECT_EQ(follower->GetAnchorTarget(AnchorW2), nullptr);
    EXPECT_FALSE(target.Dependants().Contains(follower.get()));
    EXPECT_TRUE(follower->Dependants().Contains(&target));

    // Destroying the follower moves target's Y1 to the parent's top edge.
    follower.reset();
    EXPECT_EQ(target.GetAnchorTarget(AnchorY1), &parent);
    EXPECT_EQ(target.GetAnchorAlign(AnchorY1), EdgeTop);
}

TEST(WindowTest, ElementsThatAreNotWindowsKeepFollowingAHiddenWindow)
{
    // The tiles of a skinned window are anchored to it: hiding the window
    // lets go of the windows anchored to it, not of them.
    Window window;
    ShowAt(window, 0, 0, 100, 50);
    // LayoutElement is not a Window, so hiding its target does not reanchor it.
    LayoutElement tile;
    tile.SetParent(&window);
    tile.SetAnchor(AnchorX1, &window, EdgeLeft, 0, 0);
    tile.SetAnchor(AnchorX2, &window, EdgeRight, 0, 0);
    window.Hide();
    window.Show();
    // After the hide and show, resizing still stretches the tile between the window's left and
    // right edges, so its width becomes 160.
    window.SetRect(0, 0, 160, 50);
    EXPECT_EQ(tile.GetRect().width, 160);
    EXPECT_TRUE(window.Dependants().Contains(&tile));
}

TEST(WindowTest, LoaderConfiguresChildrenAndResolvesPendingAnchors)
{
    Window parent;
    Window a;
    Window b;
    Window late;
    a.SetName("A");
    b.SetName("B");
    late.SetName("Late");
    parent.AddChild(&a, false);
    parent.AddChild(&b, false);

    // Expected effects: WindowFrame sets the parent's rect, and x2 = 999 does not override w.
    // Windows configures children by name, and Missing, naming none, does not stop the rest.
    // Styles registers style names, and Extra, not consumed, becomes a property.
    PropsNode definition;
    ASSERT_TRUE(ParseDefinition(
        "WindowFrame = object(x1 = 5, y1 = 6, x2 = 999, w = 300, h = 200);"
        "Windows = object("
        "  B = object(width = 30, anchors = object(X1 = object(window = \"A\", align = \"X2\", offset = 4),"
        "                                          Y1 = object(window = \"Late\", align = \"Y2\"))),"
        "  A = object(width = object(b = 20, k = 0), height = 10,"
        "             anchors = object(X1 = object(window = \"Parent\", align = \"X1\", offset = object(b = 7)))),"
        "  Missing = object(width = 5));"
        "Styles = array(\"Big\", \"Red\");"
        "Extra = 5;",
        definition));
    parent.Load(definition);

    ExpectRect(parent.GetRect(), {5, 6, 300, 200});
    EXPECT_EQ(a.GetAnchorTarget(AnchorX1), &parent);
    // An offset given as object(b = 7) and one given as the plain number 4 both land in the b
    // component; the plain height 10 gives b = 10 with k = 0.
    EXPECT_EQ(a.GetAnchorOffset(AnchorX1).b, 7.0f);
    EXPECT_EQ(a.GetWidthPair().b, 20.0f);
    EXPECT_EQ(a.GetHeightPair().b, 10.0f);
    EXPECT_EQ(a.GetHeightPair().k, 0.0f);
    // B was listed first, but A existed: resolved at once.
    EXPECT_EQ(b.GetAnchorTarget(AnchorX1), &a);
    EXPECT_EQ(b.GetAnchorAlign(AnchorX1), EdgeRight);
    EXPECT_EQ(b.GetAnchorOffset(AnchorX1).b, 4.0f);
    // Late is not configured by this load, so Y1 has no target yet. Its alignment is stored
    // anyway: "Y2" maps to EdgeBottom, as "X2" maps to EdgeRight.
    EXPECT_EQ(b.GetAnchorTarget(AnchorY1), nullptr);
    EXPECT_EQ(b.GetAnchorAlign(AnchorY1), EdgeBottom);

    // Consumed keys are gone; the rest became properties.
    EXPECT_EQ(definition.FindChild(String("Windows")), nullptr);
    EXPECT_EQ(definition.FindChild(String("WindowFrame")), nullptr);
    EXPECT_EQ(definition.FindChild(String("Styles")), nullptr);
    // Property names are found under their lower-case form, here "extra" for Extra (and "count"
    // for Count below).
    EXPECT_NE(parent.Properties().FindChild(String("extra")), nullptr);
    EXPECT_EQ(parent.Styles().count, 2);
    EXPECT_TRUE(parent.Styles().Contains(TheStyleRegistry.FindOrCreate(String("Big"))));
    EXPECT_EQ(TheStyleRegistry.FindOrCreate(String("Red")), TheStyleRegistry.Find(String("Red")));

    // A later load that configures "Late" resolves the waiting anchor.
    parent.AddChild(&late, false);
    PropsNode second;
    ASSERT_TRUE(ParseDefinition("Windows = object(Late = object(height = 12));", second));
    // Configuring Late resolves B's waiting Y1. Late's bottom at 40 + 12 = 52 then places B at y
    // 52, since the offset is 0.
    parent.Load(second);
    EXPECT_EQ(b.GetAnchorTarget(AnchorY1), &late);
    EXPECT_TRUE(late.Dependants().Contains(&b));
    late.SetRect(0, 40, 10, 12);
    EXPECT_EQ(b.GetRect().y, 52);
}

TEST(WindowTest, PendingAnchorsOfARemovedChildAreForgotten)
{
    Window parent;
    auto waiting = std::make_unique<Window>();
    Window late;
    waiting->SetName("W");
    late.SetName("Late");
    parent.AddChild(waiting.get(), false);
    PropsNode definition;
    ASSERT_TRUE(ParseDefinition("Windows = object(W = object(anchors = object(X1 = object(window = \"Late\"))));",
                                definition));
    parent.Load(definition);
    // The waiting window is destroyed before Late is configured, so the later load must attach
    // nothing to late.
    waiting.reset();
    parent.AddChild(&late, false);
    PropsNode second;
    ASSERT_TRUE(ParseDefinition("Windows = object(Late = object(width = 1));", second));
    parent.Load(second);
    EXPECT_EQ(late.Dependants().Count(), 0);
}

TEST(WindowTest, FocusAmongSiblingsIsToldDirectly)
{
    std::vector<std::string> log;
    Window parent;
    RecordingWindow first("first", log);
    RecordingWindow second("second", log);
    parent.AddChild(&first, false);
    parent.AddChild(&second, false);
    // Focus among children is applied directly, with nothing queued: first gains focus, then loses
    // it when second gains it.
    first.SetFocus();
    second.SetFocus();
    EXPECT_EQ(log, (std::vector<std::string>{"first:1", "first:2", "second:1"}));
    EXPECT_TRUE(first.IsFocused());
    EXPECT_EQ(parent.GetFocusedChild(), &second);

    log.clear();
    // KillFocus on the focused child notifies it at once and clears the parent's focused child.
    second.KillFocus();
    EXPECT_EQ(log, (std::vector<std::string>{"second:2"}));
    EXPECT_EQ(parent.GetFocusedChild(), nullptr);
    EXPECT_EQ(Manager().QueuedEventCount(), 0);
}

TEST(WindowTest, ATopLevelWindowGivesUpOnlyAFocusItHolds)
{
    std::vector<std::string> log;
    RecordingWindow a("a", log);
    RecordingWindow b("b", log);
    a.SetFocus();
    b.SetFocus();
    EXPECT_EQ(Manager().GetFocusedWindow(), &b);
    // a no longer holds the focus, so its KillFocus leaves the manager's focus on b; the log shows
    // the order in which a, then the queued changes, were told.
    a.KillFocus();
    EXPECT_EQ(Manager().GetFocusedWindow(), &b);
    Manager().FlushEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"a:2", "a:1", "a:2", "b:1"}));
    b.KillFocus();
    EXPECT_EQ(Manager().GetFocusedWindow(), nullptr);
    // The queued loss is flushed so it does not leak into later tests.
    Manager().FlushEvents();
}

TEST(WindowTest, OneUpdateAtTheNextDrawAfterAChange)
{
    std::vector<std::string> log;
    RecordingWindow window("w", log);
    RecordingWindow child("c", log);
    window.SetRect(0, 0, 100, 100);
    window.AddChild(&child, true);
    EXPECT_FALSE(window.HasUpdateTimer());
    // Showing arms an update timer on the window and its child. One Run gives each a single update
    // and disarms it, so a second Run does nothing.
    window.Show();
    EXPECT_TRUE(window.HasUpdateTimer());
    EXPECT_TRUE(child.HasUpdateTimer());
    Manager().Timers().Run();
    EXPECT_EQ(window.updates, 1);
    EXPECT_EQ(child.updates, 1);
    Manager().Timers().Run();
    EXPECT_EQ(window.updates, 1);

    // Moving the window arms its own timer only: the child's comparison
    // sees the rectangle already moved.
    window.SetPosition(30, 40);
    EXPECT_TRUE(window.HasUpdateTimer());
    EXPECT_FALSE(child.HasUpdateTimer());
    Manager().Timers().Run();
    EXPECT_EQ(window.updates, 2);

    // Setting the rectangle moves the child on screen: both update.
    window.SetRect(50, 40, 100, 100);
    EXPECT_TRUE(child.HasUpdateTimer());
    Manager().Timers().Run();
    EXPECT_EQ(child.updates, 2);

    // Hidden and disabled windows arm nothing.
    window.SetEnabled(false);
    EXPECT_TRUE(window.IsShown());
    EXPECT_FALSE(window.IsVisible());
    window.SetRect(0, 0, 10, 10);
    EXPECT_FALSE(window.HasUpdateTimer());
    window.SetEnabled(true);
    EXPECT_TRUE(window.HasUpdateTimer());
    window.Hide();
    EXPECT_FALSE(window.HasUpdateTimer());
    EXPECT_FALSE(child.IsShown());
}

// Destroys a window (itself or another) from its update.
class DestroyingWindow : public Window
{
public:
    // victim_ is cleared before any delete, and after delete this the method returns without
    // touching the object again; Window::Update runs only when this survives.
    bool Update() override
    {
        Window* victim = victim_;
        victim_ = nullptr;
        if (victim == this)
        {
            delete this;
            return true;
        }
        delete victim;
        return Window::Update();
    }

    Window* victim_ = nullptr;
};

TEST(WindowTest, AWindowMayBeDestroyedInsideAnUpdate)
{
    // self deletes itself and killer deletes other during Run, so other's pending update must not
    // run. Afterwards no timers remain and only killer is still a member.
    auto* self = new DestroyingWindow;
    self->victim_ = self;
    auto* killer = new DestroyingWindow;
    auto* other = new DestroyingWindow;
    killer->victim_ = other;
    self->Show();
    killer->Show();
    other->Show();
    Manager().Timers().Run();
    EXPECT_EQ(Manager().Timers().Count(), 0);
    EXPECT_EQ(Manager().Members().Count(), 1);
    delete killer;
    EXPECT_EQ(Manager().Members().Count(), 0);
}

TEST(WindowTest, ADestroyedWindowLeavesNothingInTheManager)
{
    std::vector<std::string> log;
    RecordingWindow survivor("s", log);
    auto doomed = std::make_unique<RecordingWindow>("d", log);
    survivor.Show();
    doomed->Show();
    doomed->SetFocus();
    Manager().RouteEvent(&survivor, Event(EventKeyDown));
    Manager().RouteEvent(doomed.get(), Event(EventKeyDown));
    // The count is doomed's queued focus change plus the two routed key events.
    ASSERT_EQ(Manager().QueuedEventCount(), 3);
    // Destroying doomed drops its focus and both of its queued events, leaving only the survivor's
    // key, which the flush delivers.
    doomed.reset();
    EXPECT_EQ(Manager().GetFocusedWindow(), nullptr);
    EXPECT_EQ(Manager().QueuedEventCount(), 1);
    EXPECT_TRUE(Manager().FlushEvents());
    EXPECT_EQ(log, (std::vector<std::string>{"s:12"}));
}

TEST(WindowTest, DestroyingAParentLetsItsChildrenGo)
{
    Window child;
    {
        // When the parent goes out of scope, the child must be detached and hidden, leave the
        // depth range, lose its X1 anchor on the parent and lose focus.
        Window parent;
        parent.Show();
        parent.AddChild(&child, true);
        child.Show();
        child.SetFocus();
        EXPECT_EQ(child.GetAnchorTarget(AnchorX1), &parent);
    }
    EXPECT_EQ(child.GetParent(), nullptr);
    EXPECT_FALSE(child.IsInRange());
    EXPECT_FALSE(child.IsShown());
    EXPECT_EQ(child.GetAnchorTarget(AnchorX1), nullptr);
    EXPECT_FALSE(child.IsFocused());
}

TEST(WindowTest, LoadedStatesAndProperties)
{
    Window window;
    window.SetProperty(String("Count"), 3);
    int value = 0;
    ASSERT_TRUE(window.Properties().GetChildValue(String("count"), value));
    EXPECT_EQ(value, 3);
    // The second press adds no duplicate, so exactly one state is held.
    window.HandleEvent(Event(EventLeftButtonDown));
    window.HandleEvent(Event(EventLeftButtonDown));
    EXPECT_EQ(window.States().count, 1);
    EXPECT_TRUE(window.States().Contains(String("focused")));
}

TEST(MapRectToUvTest, Cases)
{
    // Worked case two, in size form: inner (50,25,50,25) starts halfway across the 100×50
    // reference, so u1 = 0.5 + 0.5 × 0.5 = 0.75 and v1 = 0.25 + 0.5 × 0.5 = 0.5. It reaches the
    // far corner, so u2 = 1 and v2 = 0.75. In corner form the rects are x1,y1,x2,y2. A reference
    // with zero width returns uv unchanged.
    const UvRect uv{0.5f, 0.25f, 1.0f, 0.75f};
    struct Case
    {
        Rect reference, inner;
        bool sizeForm;
        UvRect expected;
    };
    const Case cases[] = {
        {{0, 0, 100, 50}, {0, 0, 100, 50}, true, uv},
        {{0, 0, 100, 50}, {50, 25, 50, 25}, true, {0.75f, 0.5f, 1.0f, 0.75f}},
        {{10, 10, 110, 60}, {10, 10, 60, 35}, false, {0.5f, 0.25f, 0.75f, 0.5f}},
        {{0, 0, 0, 50}, {0, 0, 10, 10}, true, uv},
        {{5, 5, 5, 5}, {0, 0, 10, 10}, false, uv},
    };
    for (const Case& c : cases)
    {
        const UvRect result = MapRectToUv(c.reference, c.inner, c.sizeForm, uv);
        EXPECT_FLOAT_EQ(result.u1, c.expected.u1);
        EXPECT_FLOAT_EQ(result.v1, c.expected.v1);
        EXPECT_FLOAT_EQ(result.u2, c.expected.u2);
        EXPECT_FLOAT_EQ(result.v2, c.expected.v2);
    }
}

}  // namespace
