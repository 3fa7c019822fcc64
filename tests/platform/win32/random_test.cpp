/*
 * Checks that rand and srand follow the classic 32-bit linear congruential generator. The tests
 * cover a fixed sequence from seed 1, a new thread that starts as if seeded with 1, repeatable
 * sequences and results that stay within 15 bits.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "windows.h"

namespace
{

std::vector<int> Draw(int count)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
    {
        values.push_back(rand());
    }
    return values;
}

TEST(Random, FollowsTheClassicGeneratorFromSeedOne)
{
    // Seed 1 gives the state 1 * 214013 + 2531011 = 2745024, and 2745024 >> 16 = 41, the first
    // value expected.
    srand(1);
    EXPECT_EQ(Draw(10), (std::vector<int>{41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}));
}

TEST(Random, AFreshThreadStartsAsIfSeededWithOne)
{
    std::vector<int> values;
    // The thread never calls srand, yet it gets the seed-1 values even after other tests seeded
    // this thread, so each thread keeps its own state.
    std::thread([&values] { values = Draw(3); }).join();
    EXPECT_EQ(values, (std::vector<int>{41, 18467, 6334}));
}

TEST(Random, SameSeedSameSequenceAndResultsStayIn15Bits)
{
    srand(12345);
    const auto first = Draw(1000);
    srand(12345);
    EXPECT_EQ(Draw(1000), first);
    for (int value : first)
    {
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
    }
    EXPECT_EQ(RAND_MAX >= 32767, true);
}

TEST(Random, LargeSeedsWrapLikeThe32BitState)
{
    // (0xffffffff * 214013 + 2531011) mod 2^32 = 2316998, bits 16..30 = 35.
    srand(0xffffffffu);
    EXPECT_EQ(rand(), 35);
}

}  // namespace
