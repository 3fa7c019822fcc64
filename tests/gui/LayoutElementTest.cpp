/*
 * Tests of layout anchoring: an element's rectangle, in its parent's coordinates, is worked out
 * from slots (X1, X2, Y1, Y2 and the width and height pairs) that tie it to edges of other
 * elements, with margins and weights. Each test builds plain Element objects, sets anchors, calls
 * Update or moves a target, and reads back GetRect. A target keeps a dependants list that must
 * mirror the anchors pointing at it, so that moving a target re-runs only the dependants on the
 * changed axis. Destroying either side must unlink the other.
 */
#include "gui/LayoutElement.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace
{

// An element whose areas can be given their own rectangle.
class Element : public LayoutElement
{
public:
    Element() = default;
    Element(int x, int y, int w, int h) { SetRect(x, y, w, h); }

    // Counts every Update call, so tests can tell whether moving a target re-ran this element.
    int updates = 0;
    // Counts, then delegates so the real layout still runs.
    void Update(bool horizontal, bool vertical) override
    {
        ++updates;
        LayoutElement::Update(horizontal, vertical);
    }
};

// Checks each field on its own, so a failure names the wrong coordinate.
void ExpectRect(const LayoutElement& element, Rect expected)
{
    const Rect& r = element.GetRect();
    EXPECT_EQ(r.x, expected.x);
    EXPECT_EQ(r.y, expected.y);
    EXPECT_EQ(r.width, expected.width);
    EXPECT_EQ(r.height, expected.height);
}

TEST(LayoutElementTest, UnanchoredElementKeepsItsRectangle)
{
    Element e(3, 4, 50, 60);
    e.Update(true, true);
    ExpectRect(e, {3, 4, 50, 60});
    // Traced: the right edge stays at 3 + 50 = 53, so a width of 20 puts x at 53 - 20 = 33.
    e.SetWidthPair(20, 0);
    e.Update(true, false);
    // Without a start anchor the end edge stays and the fixed width applies.
    ExpectRect(e, {33, 4, 20, 60});
}

// One row per layout: setUp anchors the child to a 200 x 100 parent or to a sibling at (20, 10,
// 50, 20), and expected is the child's rectangle afterwards.
struct AnchorCase
{
    const char* name;
    void (*setUp)(Element& child, Element& parent, Element& sibling);
    Rect expected;
};

TEST(LayoutElementTest, AnchorSetUps)
{
    const AnchorCase cases[] = {
        {"both edges to the parent with 10 px margins",
         [](Element& c, Element& p, Element&) {
             c.SetAnchor(AnchorX1, &p, EdgeLeft, 10, 0);
             c.SetAnchor(AnchorX2, &p, EdgeRight, 10, 0);
         },
         {10, 0, 180, 10}},
        {"fixed width against the parent's right edge",
         [](Element& c, Element& p, Element&) {
             c.SetWidthPair(30, 0);
             // The margin on an end anchor pulls inward: 200 - 5 - 30 = 165.
             c.SetAnchor(AnchorX2, &p, EdgeRight, 5, 0);
         },
         {165, 0, 30, 10}},
        {"fixed width after the sibling's right edge",
         [](Element& c, Element&, Element& s) {
             c.SetWidthPair(30, 0);
             // The sibling's right edge is 20 + 50 = 70, taken as is although the sibling is not
             // under the parent: 70 + 2 = 72.
             c.SetAnchor(AnchorX1, &s, EdgeRight, 2, 0);
         },
         {72, 0, 30, 10}},
        {"free space shared by weights",
         [](Element& c, Element& p, Element&) {
             // Weights 1, 2 and 1 share the 180 px left after the 20 px minimum width, 45 px each:
             // x = 45, width = 20 + 45 = 65, and the right gap is 90.
             c.SetAnchor(AnchorX1, &p, EdgeLeft, 0, 1);
             c.SetAnchor(AnchorX2, &p, EdgeRight, 0, 2);
             c.SetWidthPair(20, 1);
         },
         {45, 0, 65, 10}},
        {"width from the distance between two targets",
         [](Element& c, Element& p, Element& s) {
             c.SetAnchor(AnchorX1, &p, EdgeLeft, 0, 0);
             // The width is the distance from the sibling's right edge (70) to the parent's (200),
             // plus 5: 135.
             c.SetWidthAnchors(&s, EdgeRight, &p, EdgeRight, 5, 1);
         },
         {0, 0, 135, 10}},
        {"vertical anchors",
         [](Element& c, Element& p, Element& s) {
             // Top is the sibling's bottom edge 30 + 1 = 31; the bottom is 100 - 1 = 99, so the
             // height is 68.
             c.SetAnchor(AnchorY1, &s, EdgeBottom, 1, 0);
             c.SetAnchor(AnchorY2, &p, EdgeBottom, 1, 0);
         },
         {0, 31, 10, 68}},
        {"absurd offsets saturate",
         [](Element& c, Element& p, Element&) {
             // 1e30 cannot fit an int, so x clamps to the int maximum and the width to the int
             // minimum.
             c.SetAnchor(AnchorX1, &p, EdgeLeft, 1e30f, 0);
             c.SetWidthPair(-1e30f, 0);
         },
         {std::numeric_limits<int>::max(), 0, std::numeric_limits<int>::min(), 10}},
        {"a NaN weight gives zeros",
         [](Element& c, Element& p, Element&) {
             c.SetAnchor(AnchorX1, &p, EdgeLeft, 0, 0);
             c.SetWidthPair(std::numeric_limits<float>::quiet_NaN(), 0);
         },
         {0, 0, 0, 10}},
    };
    for (const AnchorCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Fresh elements in each round, so no anchor or dependant carries over from an earlier
        // case.
        Element parent(500, 500, 200, 100);
        Element sibling(20, 10, 50, 20);
        Element child(0, 0, 10, 10);
        child.SetParent(&parent);
        test.setUp(child, parent, sibling);
        child.Update(true, true);
        ExpectRect(child, test.expected);
    }
}

TEST(LayoutElementTest, DependantsFollowTheEdgesTheyAreAnchoredTo)
{
    Element parent(0, 0, 200, 100);
    Element follower(0, 0, 10, 10);
    follower.SetParent(&parent);
    // A negative margin on the start anchor places the follower 20 px left of the parent's right
    // edge: 200 - 20 = 180.
    follower.SetAnchor(AnchorX1, &parent, EdgeRight, -20, 0);
    follower.SetWidthPair(20, 0);
    follower.Update(true, true);
    ExpectRect(follower, {180, 0, 20, 10});

    // The parent grows: the follower moves with its right edge.
    parent.SetRect(0, 0, 300, 100);
    // No Update call here: SetRect on the target alone re-lays out its dependants.
    ExpectRect(follower, {280, 0, 20, 10});

    // A change of only the vertical axis leaves it alone.
    const int updates = follower.updates;
    parent.SetRect(0, 0, 300, 150);
    EXPECT_EQ(follower.updates, updates);

    // A sibling's vertical change does not concern a horizontal anchor either.
    Element sibling(0, 0, 50, 50);
    Element other(0, 0, 10, 10);
    other.SetAnchor(AnchorX1, &sibling, EdgeRight, 0, 0);
    const int before = other.updates;
    sibling.SetRect(0, 5, 50, 50);
    EXPECT_EQ(other.updates, before);
    // A width change moves the right edge to 60, which is a horizontal change, so the anchored
    // element follows.
    sibling.SetRect(0, 5, 60, 50);
    EXPECT_EQ(other.GetRect().x, 60);
}

TEST(LayoutElementTest, MutualAnchorsStopAfterOneRound)
{
    Element a(0, 0, 10, 10);
    Element b(0, 0, 10, 10);
    // a and b anchor to each other; the bound of ten updates shows the relayout stops instead of
    // bouncing between them.
    a.SetAnchor(AnchorX1, &b, EdgeRight, 1, 0);
    a.SetWidthPair(10, 0);
    b.SetAnchor(AnchorX1, &a, EdgeRight, 1, 0);
    b.SetWidthPair(10, 0);
    a.SetRect(5, 0, 10, 10);
    EXPECT_LT(a.updates + b.updates, 10);
}

TEST(LayoutElementTest, ClearingAnchorsAndDestroyingTargets)
{
    Element p(0, 0, 100, 100);
    Element s(0, 0, 10, 10);
    auto child = std::make_unique<Element>(0, 0, 10, 10);
    child->SetWidthAnchors(&p, EdgeLeft, &s, EdgeRight, 0, 1);
    child->SetAnchor(AnchorX1, &p, EdgeLeft, 0, 0);
    // Clearing one slot of a size pair clears both, as the W2 check shows.
    child->ClearAnchor(AnchorW1);
    EXPECT_EQ(child->GetAnchorTarget(AnchorW1), nullptr);
    EXPECT_EQ(child->GetAnchorTarget(AnchorW2), nullptr);
    // Still a dependant of p through X1, no longer of s.
    EXPECT_TRUE(p.Dependants().Contains(child.get()));
    EXPECT_FALSE(s.Dependants().Contains(child.get()));

    // A target that goes away leaves no anchor behind; a dependant that goes
    // away leaves no dependant behind.
    {
        Element gone(0, 0, 10, 10);
        // The anchor is set inside a block, so its target is destroyed before the next check.
        child->SetAnchor(AnchorY1, &gone, EdgeTop, 0, 0);
    }
    EXPECT_EQ(child->GetAnchorTarget(AnchorY1), nullptr);
    child->Update(true, true);
    child.reset();
    // The child's destructor took it off p's dependants list.
    EXPECT_EQ(p.Dependants().Count(), 0);

    // A half-set width pair is still known to its one target.
    Element lone(0, 0, 10, 10);
    {
        Element gone(0, 0, 10, 10);
        // A pair with one null target still registers with the other, so that target's destruction
        // can clear it.
        lone.SetWidthAnchors(&gone, EdgeLeft, nullptr, EdgeRight, 0, 0);
    }
    EXPECT_EQ(lone.GetAnchorTarget(AnchorW1), nullptr);
    lone.ClearAllAnchors();
}

// Each row leaves an element anchored to neither, one or both of two targets in a particular way.
struct BookkeepingCase
{
    const char* name;
    void (*setUp)(Element& element, Element& a, Element& b);
};

TEST(LayoutElementTest, TargetsKnowExactlyTheElementsAnchoredToThem)
{
    // A target lists an element among its dependants exactly while one of
    // the element's slots points at it, so that neither is left pointing at
    // the other once it is gone.
    const BookkeepingCase cases[] = {
        {"a width pair with only its first target",
         [](Element& e, Element& a, Element&) { e.SetWidthAnchors(&a, EdgeLeft, nullptr, EdgeRight, 0, 1); }},
        {"a height pair with only its second target",
         [](Element& e, Element&, Element& b) {
             e.SetHeightAnchors(nullptr, EdgeTop, &b, EdgeBottom, 0, 1);
         }},
        {"a slot moved to another target",
         [](Element& e, Element& a, Element& b) {
             e.SetAnchor(AnchorX1, &a, EdgeLeft, 0, 0);
             e.SetAnchor(AnchorX1, &b, EdgeRight, 0, 0);
         }},
        {"one of two slots on a target cleared",
         [](Element& e, Element& a, Element&) {
             e.SetAnchor(AnchorX1, &a, EdgeLeft, 0, 0);
             e.SetAnchor(AnchorX2, &a, EdgeRight, 0, 0);
             e.ClearAnchor(AnchorX1);
         }},
        {"a size pair cleared by its first slot",
         [](Element& e, Element& a, Element& b) {
             e.SetWidthAnchors(&a, EdgeLeft, &b, EdgeRight, 0, 1);
             e.ClearAnchor(AnchorW1);
         }},
        {"the second slot of a size pair cleared",
         [](Element& e, Element& a, Element& b) {
             e.SetWidthAnchors(&a, EdgeLeft, &b, EdgeRight, 0, 1);
             e.ClearAnchor(AnchorW2);
         }},
        {"both slots of a pair on one target, the second cleared",
         [](Element& e, Element& a, Element&) {
             e.SetHeightAnchors(&a, EdgeTop, &a, EdgeBottom, 0, 1);
             e.ClearAnchor(AnchorH2);
         }},
    };
    for (const BookkeepingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Element element(0, 0, 10, 10);
        auto a = std::make_unique<Element>(0, 0, 20, 20);
        auto b = std::make_unique<Element>(0, 0, 30, 30);
        c.setUp(element, *a, *b);
        // Checks the invariant both ways: listed as a dependant exactly when one of the element's
        // slots points at the target.
        for (Element* target : {a.get(), b.get()})
            EXPECT_EQ(target->Dependants().Contains(&element), element.IsAnchoredTo(target));
        // Targets that go away leave no slot pointing at them (the sanitizer
        // build catches a slot left behind when the anchors are cleared).
        const Element* goneA = a.get();
        const Element* goneB = b.get();
        a.reset();
        b.reset();
        EXPECT_FALSE(element.IsAnchoredTo(goneA));
        EXPECT_FALSE(element.IsAnchoredTo(goneB));
        // Runs after both targets are gone, to make sure no slot still refers to them.
        element.Update(true, true);
        element.ClearAllAnchors();
    }
}

TEST(LayoutElementTest, EdgeNames)
{
    // Given in slot order, so the index of each name is its slot number.
    const char* names[] = {"X1", "Y1", "X2", "Y2", "W1", "H1", "W2", "H2"};
    for (int slot = 0; slot < kAnchorSlots; ++slot)
        EXPECT_EQ(ParseEdgeName(String(names[slot])), slot);
    // Matching is case-sensitive; unknown names like this one give 0, the same value as X1.
    EXPECT_EQ(ParseEdgeName(String("x2")), 0);
    EXPECT_EQ(ParseEdgeName(String("")), 0);
}

}  // namespace
