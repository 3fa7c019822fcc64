/*
 * Checks DepthRange, which gives each member a block of depth positions inside a fixed span and
 * keeps the members in a list ordered by position. Members are test doubles with a chosen slot
 * count; they count their OnPlaced calls and can refuse placement. The tests cover spreading on
 * add, refusal when slots run out, resizing a member in place, packing toward either end, and
 * stopping when a member refuses.
 */
#include "gui/DepthRange.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

class Member : public DepthRangeMember
{
public:
    explicit Member(int slots = 1) { SetSlotCount(slots); }
    Window* Self() override { return nullptr; }
    // Every call is counted in placed, and the call returns false when refusePlacement is set.
    bool OnPlaced() override
    {
        ++placed;
        return !refusePlacement;
    }

    int placed = 0;
    bool refusePlacement = false;
};

// Walks Count() nodes from First() along next and collects each member's GetDepthPosition in list
// order.
std::vector<int> Positions(DepthRange& range)
{
    std::vector<int> positions;
    auto* node = range.Members().First();
    for (int i = 0; i < range.Members().Count(); ++i, node = node->next)
        positions.push_back(node->value->GetDepthPosition());
    return positions;
}

TEST(DepthRangeTest, FirstMembersOfTheManagersRange)
{
    DepthRange range(1, 10000);
    Member first;
    ASSERT_TRUE(range.Add(&first));
    // In the range 1..10000, one member sits at 5000. Two members sit at 3333 and 6666, which is
    // consistent with 10000 * i / (n + 1) truncated.
    EXPECT_EQ(first.GetDepthPosition(), 5000);
    EXPECT_EQ(range.GetUsed(), 1);

    // A second one goes nearer than the first, and both spread out.
    Member second;
    ASSERT_TRUE(range.Add(&second));
    EXPECT_EQ(second.GetDepthPosition(), 3333);
    EXPECT_EQ(first.GetDepthPosition(), 6666);
    EXPECT_EQ(Positions(range), (std::vector<int>{3333, 6666}));

    // Leaving keeps the others where they are.
    second.LeaveRange();
    EXPECT_EQ(second.GetDepthPosition(), -1);
    EXPECT_FALSE(second.IsInRange());
    EXPECT_EQ(Positions(range), (std::vector<int>{6666}));
    EXPECT_EQ(range.GetUsed(), 1);
}

TEST(DepthRangeTest, AFullRangeRefusesAndChangesNothing)
{
    DepthRange range(1, 4);
    Member a(2);
    Member b(1);
    ASSERT_TRUE(range.Add(&a));
    ASSERT_TRUE(range.Add(&b));
    const std::vector<int> before = Positions(range);
    Member big(2);
    // The range holds 4 slots, and a and b already use 3, so a 2-slot member is refused and no
    // position changes.
    EXPECT_FALSE(range.Add(&big));
    EXPECT_FALSE(big.IsInRange());
    EXPECT_EQ(Positions(range), before);
    EXPECT_EQ(range.GetUsed(), 3);

    // A member that exactly fills the rest still goes in.
    Member last(1);
    EXPECT_TRUE(range.Add(&last));
    EXPECT_EQ(range.GetUsed(), 4);
    // Positions 1, 2 and 4 leave slot 3 free for the 2-slot member whose position is 4, which fits
    // a position marking the far end of its block.
    EXPECT_EQ(Positions(range), (std::vector<int>{1, 2, 4}));

    DepthRange tiny(1, 1);
    Member two(2);
    // A one-slot range refuses a 2-slot member.
    EXPECT_FALSE(tiny.Add(&two));
}

TEST(DepthRangeTest, SlotCountChangesReplaceTheMemberInPlace)
{
    DepthRange range(1, 100);
    Member far;
    Member near;
    range.Add(&far);
    range.Add(&near);
    ASSERT_LT(near.GetDepthPosition(), far.GetDepthPosition());
    // Growing far to 5 slots raises the used count by 4, to 6. The member keeps its place in the
    // list.
    EXPECT_TRUE(far.SetSlotCount(5));
    EXPECT_EQ(far.GetSlotCount(), 5);
    EXPECT_EQ(range.GetUsed(), 6);
    EXPECT_EQ(range.Members().Count(), 2);
    // The order stays and the blocks do not overlap.
    EXPECT_LE(near.GetDepthPosition(), far.GetDepthPosition() - far.GetSlotCount());
    EXPECT_LE(far.GetDepthPosition(), 100);

    // Too many slots: the member finds no room and drops out of the range.
    EXPECT_FALSE(far.SetSlotCount(200));
    EXPECT_FALSE(far.IsInRange());
    EXPECT_EQ(range.GetUsed(), 1);
}

TEST(DepthRangeTest, PlacementPacksAndStopsWhenRefused)
{
    DepthRange range(1, 10);
    Member a(2);
    Member b(3);
    range.Add(&a);
    range.Add(&b);
    // Here b, the 3-slot member, is first in the list. Packing with true puts the blocks at the
    // far end (b at 6..8 ending at 8, a at 9..10 ending at 10). Packing with false puts them at
    // the near end (b at 1..3 and a at 4..5, giving 3 and 5).
    ASSERT_TRUE(range.PlaceMembers(true));
    EXPECT_EQ(Positions(range), (std::vector<int>{8, 10}));
    ASSERT_TRUE(range.PlaceMembers(false));
    EXPECT_EQ(Positions(range), (std::vector<int>{3, 5}));

    auto* nearest = static_cast<Member*>(range.Members().First()->value);
    nearest->refusePlacement = true;
    const int before = range.Members().First()->next->value->GetDepthPosition();
    // The first member refuses, so SpreadEvenly returns false and the next member keeps its
    // position.
    EXPECT_FALSE(range.SpreadEvenly());
    EXPECT_EQ(range.Members().First()->next->value->GetDepthPosition(), before);
}

}  // namespace
