/*
 * Checks List<T>, a circular doubly linked list with a first node, a cursor and a count. Push
 * inserts after the cursor and moves the cursor to the new node, PushBefore inserts before the
 * cursor, and Append adds after the last node. Pop moves the cursor to the previous node, while
 * TakeCurrent moves it to the next one. An empty list has First equal to Cursor, and removal on an
 * empty list returns a default value. Copies, assignment and moves keep both the order and the
 * cursor position.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/List.h"
#include "foundation/SharedPtr.h"
#include "foundation/String.h"
#include "foundation/StringPrinter.h"

namespace
{

// The values of a walk of Count() steps from first.
template <typename T>
std::vector<T> WalkFromFirst(const List<T>& list)
{
    // The list is circular, so the walk stops after Count steps rather than at a terminator.
    std::vector<T> values;
    auto* node = list.First();
    for (int32_t i = 0; i < list.Count(); ++i, node = node->next)
        values.push_back(node->value);
    return values;
}

// Each Push leaves the cursor on the new last node, so the values appear in the order given.
List<int> MakeList(std::initializer_list<int> values)
{
    List<int> list;
    for (int v : values)
        list.Push(v);
    return list;
}

}  // namespace

TEST(List, PushOnEmptyMakesFirstAndCursor)
{
    List<int> list;
    EXPECT_EQ(list.First(), list.Cursor());
    auto* node = list.Push(7);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.First(), node);
    EXPECT_EQ(list.Cursor(), node);
    // A lone node links to itself in both directions.
    EXPECT_EQ(node->next, node);
    EXPECT_EQ(node->prev, node);
    EXPECT_EQ(WalkFromFirst(list), std::vector<int>{7});
}

TEST(List, PushAtLastNodeAppendsInOrder)
{
    auto list = MakeList({1, 2, 3, 4});
    EXPECT_EQ(WalkFromFirst(list), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(list.CurrentValue(), 4);
    // The circle closes: the node before first is the last one, 4.
    EXPECT_EQ(list.First()->prev->value, 4);
}

TEST(List, PushInsertsAfterCursorAndPushBeforeBeforeIt)
{
    auto list = MakeList({1, 3});
    list.Rewind();
    // The cursor is on 1, so 2 goes in between 1 and 3.
    list.Push(2);
    EXPECT_EQ(WalkFromFirst(list), (std::vector<int>{1, 2, 3}));
    list.Rewind();
    list.PushBefore(0);  // the cursor was first: the new node becomes first
    EXPECT_EQ(WalkFromFirst(list), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(list.CurrentValue(), 0);
    list.Next();
    list.Next();
    // The two steps move the cursor from 0 to 2, so 9 lands before 2.
    list.PushBefore(9);
    EXPECT_EQ(WalkFromFirst(list), (std::vector<int>{0, 1, 9, 2, 3}));
}

TEST(List, AppendGoesAfterTheLastNodeWhereverTheCursorStands)
{
    List<int> empty;
    empty.Append(1);
    EXPECT_EQ(WalkFromFirst(empty), std::vector<int>{1});

    auto list = MakeList({1, 2, 3});
    list.Rewind();
    // Append ignores the cursor on 1 and adds after 3, but it then moves the cursor to the new
    // node.
    auto* node = list.Append(4);
    EXPECT_EQ(WalkFromFirst(list), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(list.Cursor(), node);
}

TEST(List, PopOnTwoNodesWithCursorOnFirst)
{
    auto list = MakeList({1, 2});
    list.Rewind();
    // The previous of first wraps to the last node, 2, which is then also first.
    EXPECT_EQ(list.Pop(), 1);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.CurrentValue(), 2);
    EXPECT_EQ(list.First(), list.Cursor());
}

TEST(List, PopMovesToPreviousAndTakeCurrentToNext)
{
    auto list = MakeList({1, 2, 3});
    list.Rewind();
    list.Next();
    // Pop of 2 leaves the cursor on 1, while TakeCurrent of 2 below leaves it on 3.
    EXPECT_EQ(list.Pop(), 2);
    EXPECT_EQ(list.CurrentValue(), 1);

    auto other = MakeList({1, 2, 3});
    other.Rewind();
    other.Next();
    EXPECT_EQ(other.TakeCurrent(), 2);
    EXPECT_EQ(other.CurrentValue(), 3);
    EXPECT_EQ(WalkFromFirst(other), (std::vector<int>{1, 3}));
}

TEST(List, RemovingTheOnlyNodeLeavesTheSentinel)
{
    auto list = MakeList({5});
    EXPECT_EQ(list.TakeCurrent(), 5);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.First(), list.Cursor());
    // After the only node is removed, the list is back in its empty state and takes new nodes
    // normally.
    list.Push(6);  // still usable afterwards
    EXPECT_EQ(WalkFromFirst(list), std::vector<int>{6});
}

TEST(List, RemovalFromEmptyReturnsDefaultAndChangesNothing)
{
    List<String> strings;
    // Removal from an empty list returns a default-constructed T (an empty String or nullptr) and
    // leaves the count at 0.
    EXPECT_TRUE(strings.Pop().IsEmpty());
    EXPECT_TRUE(strings.TakeCurrent().IsEmpty());
    strings.RemoveCurrent();
    EXPECT_EQ(strings.Count(), 0);

    List<int*> pointers;
    EXPECT_EQ(pointers.Pop(), nullptr);
    EXPECT_EQ(pointers.CurrentValue(), nullptr);
    EXPECT_EQ(pointers.Count(), 0);
}

TEST(List, ContainsRestoresCursorUnlessAskedToStayOnMatch)
{
    auto list = MakeList({1, 2, 3});
    list.Rewind();
    // The search restores the cursor afterwards. With true it stays on a match, but a miss still
    // restores the cursor.
    EXPECT_TRUE(list.Contains(3));
    EXPECT_EQ(list.CurrentValue(), 1);
    EXPECT_FALSE(list.Contains(4, true));
    EXPECT_EQ(list.CurrentValue(), 1);
    EXPECT_TRUE(list.Contains(3, true));
    EXPECT_EQ(list.CurrentValue(), 3);
}

TEST(List, PushUniqueAppendsOnlyNewValues)
{
    auto list = MakeList({1, 2});
    // A duplicate is refused with false. A new value goes after the last node.
    EXPECT_FALSE(list.PushUnique(1));
    EXPECT_TRUE(list.PushUnique(3));
    EXPECT_EQ(WalkFromFirst(list), (std::vector<int>{1, 2, 3}));
}

TEST(List, RemoveAll)
{
    auto list = MakeList({1, 2, 1, 3, 1});
    list.Rewind();
    // The return value is the number of nodes removed. Removing every node leaves the empty state.
    EXPECT_EQ(list.RemoveAll(1), 3);
    EXPECT_EQ(WalkFromFirst(list), (std::vector<int>{2, 3}));

    auto same = MakeList({4, 4, 4});
    EXPECT_EQ(same.RemoveAll(4), 3);
    EXPECT_EQ(same.Count(), 0);
    EXPECT_EQ(same.First(), same.Cursor());
}

TEST(List, RemoveIfKeepsTheOthersInOrder)
{
    auto list = MakeList({5, 2, 8, 3, 6});
    // The even values 2, 8 and 6 go, 5 and 3 stay in order, and the cursor ends on first.
    EXPECT_EQ(list.RemoveIf([](int v) { return v % 2 == 0; }), 3);
    EXPECT_EQ(WalkFromFirst(list), (std::vector<int>{5, 3}));
    EXPECT_EQ(list.Cursor(), list.First());

    // Removing the first node moves first on; removing all leaves the sentinel.
    auto all = MakeList({1, 1});
    EXPECT_EQ(all.RemoveIf([](int) { return true; }), 2);
    EXPECT_EQ(all.Count(), 0);
    EXPECT_EQ(all.First(), all.Cursor());
    EXPECT_EQ(all.RemoveIf([](int) { return true; }), 0);
}

TEST(List, CopyKeepsOrderFirstAndCursor)
{
    auto source = MakeList({1, 2, 3, 4});
    source.Rewind();
    source.Next();
    source.Next();  // cursor on 3
    // The copy's cursor sits on the same value, 3, and the source is left as it was.
    List<int> copy(source);
    EXPECT_EQ(WalkFromFirst(copy), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(copy.CurrentValue(), 3);
    EXPECT_EQ(source.CurrentValue(), 3);

    List<int> assigned = MakeList({9});
    // Assignment replaces the target's old contents completely.
    assigned = source;
    EXPECT_EQ(WalkFromFirst(assigned), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(assigned.CurrentValue(), 3);

    List<int> moved(std::move(assigned));
    EXPECT_EQ(WalkFromFirst(moved), (std::vector<int>{1, 2, 3, 4}));
    // The moved-from list is empty but still usable.
    EXPECT_EQ(assigned.Count(), 0);
    assigned.Push(1);
    EXPECT_EQ(WalkFromFirst(assigned), std::vector<int>{1});
}

TEST(List, HoldsStringsAndSharedPointers)
{
    List<String> names;
    names.Push("a");
    names.Push(String("b"));
    EXPECT_TRUE(names.Contains("b"));
    EXPECT_EQ(names.CurrentValue(), "b");

    SharedPtr<int> shared(new int(5));
    {
        // The list holds its own copy of the pointer, which raises the count. A value read with
        // CurrentValue is another copy, giving 3, and leaving the scope brings the count back to
        // 1.
        List<SharedPtr<int>> lights;
        lights.Push(shared);
        EXPECT_EQ(shared.UseCount(), 2);
        SharedPtr<int> current = lights.CurrentValue();
        EXPECT_EQ(shared.UseCount(), 3);
    }
    EXPECT_EQ(shared.UseCount(), 1);
}
