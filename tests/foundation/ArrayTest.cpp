/*
 * Exercises Array growth. A count and a grow step reserve count + step slots. Resize keeps the
 * block while the new count fits the capacity and otherwise reallocates to count + step. GetOrGrow
 * extends the array to reach an index, and copies are deep.
 */
#include <gtest/gtest.h>

#include "foundation/Array.h"
#include "foundation/String.h"
#include "foundation/StringPrinter.h"

TEST(Array, ConstructionReservesOneGrowStep)
{
    Array<int> array(5, 10);
    EXPECT_EQ(array.Count(), 5);
    // 5 + 10 = 15.
    EXPECT_EQ(array.Capacity(), 15);
    Array<int> none(0, 0);
    // No count and no step means no block at all.
    EXPECT_EQ(none.Items(), nullptr);
}

TEST(Array, ResizeKeepsBlockWhileSlackIsWithinOneStep)
{
    Array<int> array(15, 10);  // capacity 25
    int* block = array.Items();
    array.Resize(25);
    EXPECT_EQ(array.Items(), block);
    array.Resize(15);
    EXPECT_EQ(array.Items(), block);
    EXPECT_EQ(array.Capacity(), 25);
    array.Resize(26);
    EXPECT_NE(array.Items(), block);
    EXPECT_EQ(array.Count(), 26);
    // 26 does not fit in 25, so the new capacity is 26 + 10 = 36.
    EXPECT_EQ(array.Capacity(), 36);
}

TEST(Array, ResizeToZeroReleasesTheSlack)
{
    Array<int> array(15, 10);
    array.Resize(0);
    EXPECT_EQ(array.Count(), 0);
    // Emptying shrinks the capacity to one grow step.
    EXPECT_EQ(array.Capacity(), 10);
    array.Resize(-3);  // a negative count is an empty array, never a negative one
    EXPECT_EQ(array.Count(), 0);
}

TEST(Array, GrowingOneAtATimeReallocatesEveryEleventhElement)
{
    Array<String> array(0, 10);
    int reallocations = 0;
    String* block = array.Items();
    for (int32_t i = 0; i < 40; ++i)
    {
        array.GetOrGrow(i) = String::FromInt(i, 10);
        if (array.Items() != block)
            ++reallocations;
        block = array.Items();
    }
    // Capacity goes 10 → 21 at count 11 → 32 at count 22 → 43 at count 33, and 40 fits from then
    // on.
    EXPECT_EQ(reallocations, 3);  // at counts 11, 22, 33
    for (int32_t i = 0; i < 40; ++i)
        EXPECT_EQ(array[i], String::FromInt(i, 10));
}

TEST(Array, AssignAndCopyAreDeep)
{
    Array<String> array(2, 10);
    array[0] = "x";
    array[1] = "y";
    Array<String> copy(array);
    Array<String> assigned;
    assigned = array;
    array[0] = "changed";
    EXPECT_EQ(copy[0], "x");
    EXPECT_EQ(assigned[1], "y");
    // The copy reserves its own count + step: 2 + 10 = 12.
    EXPECT_EQ(assigned.Capacity(), 12);
    assigned = assigned;
    EXPECT_EQ(assigned[0], "x");
}

TEST(Array, NestedArrays)
{
    Array<Array<int>> lines(0, 10);
    // GetOrGrow(2) on an empty array makes the count 3.
    lines.GetOrGrow(2) = Array<int>(0, 10);
    lines[2].GetOrGrow(4) = 7;
    Array<Array<int>> copy(lines);
    EXPECT_EQ(copy[2][4], 7);
    EXPECT_EQ(copy.Count(), 3);
}
