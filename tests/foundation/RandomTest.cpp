// Random value shapes over the runtime's seeded generator, and the id allocator.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "foundation/IdAllocator.h"
#include "foundation/RandomValue.h"

namespace
{

// Sample count shared by every Summarise call; the mean tolerances below (0.01 to 0.02) assume
// this many draws.
constexpr int kSamples = 20000;

struct Summary
{
    // Starts far above any sample so the first draw always replaces it; max mirrors this from
    // below.
    float min = 1e30f;
    float max = -1e30f;
    double mean = 0;
};

Summary Summarise(const RandomValue& value, unsigned seed = 12345)
{
    // Reseeding the C library generator makes each summary for a given shape reproducible, since
    // Sample draws from rand().
    std::srand(seed);
    Summary s;
    for (int i = 0; i < kSamples; ++i)
    {
        const float x = value.Sample();
        s.min = std::min(s.min, x);
        s.max = std::max(s.max, x);
        s.mean += x;
    }
    s.mean /= kSamples;
    return s;
}

// The number of rand() calls a sample made, found by replaying the sequence.
int RandCallsOf(const RandomValue& value)
{
    // Trace: seed 99, take one sample, then read the value rand() returns next; reseed 99 and
    // count rand() calls until that value reappears. A sample that made two calls leaves the third
    // value as next, which matches after two calls, so 2 is returned; -1 means ten or more calls.
    std::srand(99);
    value.Sample();
    const int next = std::rand();
    std::srand(99);
    for (int calls = 0; calls < 10; ++calls)
    {
        if (std::rand() == next)
        {
            return calls;
        }
    }
    return -1;
}

TEST(RandomValueShape, DefaultAndConstants)
{
    const RandomValue zero;
    EXPECT_TRUE(zero.IsConstant());
    EXPECT_EQ(0.0f, zero.Sample());
    const RandomValue five = RandomValue::FromConstant(5);
    EXPECT_TRUE(five.IsConstant());
    EXPECT_EQ(5.0f, five.Sample());
    // A constant sample consumes no random numbers, so it leaves the shared sequence untouched for
    // later draws.
    EXPECT_EQ(0, RandCallsOf(five));
    EXPECT_EQ(1.0f, five.w0);
    // A constant shape puts full weight on w0 and marks the other two weights unused.
    EXPECT_TRUE(IsUnusedWeight(five.w1));
    EXPECT_TRUE(IsUnusedWeight(five.w2));
    // Being negative is not enough to count as unused: both these values are rejected.
    EXPECT_FALSE(IsUnusedWeight(-1.5f));
    EXPECT_FALSE(IsUnusedWeight(-0.99999994f));
}

TEST(RandomValueShape, EqualPointsAreNotConstantButAlwaysGiveThatValue)
{
    const RandomValue ones = RandomValue::FromTwoPoints(1, 1, 1, 1);
    EXPECT_FALSE(ones.IsConstant());
    const Summary s = Summarise(ones);
    EXPECT_EQ(1.0f, s.min);
    EXPECT_EQ(1.0f, s.max);
    // Equal endpoints still take the two-point path, spending two rand() calls per sample even
    // though every result is 1.
    EXPECT_EQ(2, RandCallsOf(ones));
}

TEST(RandomValueShape, UniformTwoPointsCoverTheRange)
{
    // Weights 1 and 1 give a flat density over 2..4, so the mean should sit at the midpoint 3.
    const Summary s = Summarise(RandomValue::FromTwoPoints(2, 1, 4, 1));
    EXPECT_GE(s.min, 2.0f);
    EXPECT_LE(s.max, 4.0f);
    EXPECT_LT(s.min, 2.01f);
    EXPECT_GT(s.max, 3.99f);
    EXPECT_NEAR(3.0, s.mean, 0.02);
}

TEST(RandomValueShape, LinearDensitiesLeanTowardTheHeavierEnd)
{
    // Weight rising from 0 at x=0 to 2 at x=1 gives density 2x, whose mean is the integral of 2x·x
    // over 0..1, which is 2/3; the mirrored shape below gives 1/3.
    const Summary rising = Summarise(RandomValue::FromTwoPoints(0, 0, 1, 2));
    EXPECT_NEAR(2.0 / 3.0, rising.mean, 0.01);
    EXPECT_GE(rising.min, 0.0f);
    EXPECT_LE(rising.max, 1.0f);
    const Summary falling = Summarise(RandomValue::FromTwoPoints(0, 2, 1, 0));
    EXPECT_NEAR(1.0 / 3.0, falling.mean, 0.01);
    // A sloped density costs the same two draws as the flat case.
    EXPECT_EQ(2, RandCallsOf(RandomValue::FromTwoPoints(0, 0, 1, 2)));
}

TEST(RandomValueShape, ThreePointsPickASegmentByArea)
{
    // Two equal triangles' worth of area: a tent from 0 to 2 peaking at 1.
    const RandomValue tent = RandomValue::FromThreePoints(0, 0, 1, 2, 2, 0);
    // Both segments have area 1, so each is picked about half the time and the symmetric tent has
    // mean 1.
    EXPECT_FALSE(tent.IsConstant());
    const Summary s = Summarise(tent);
    EXPECT_NEAR(1.0, s.mean, 0.02);
    EXPECT_GE(s.min, 0.0f);
    EXPECT_LE(s.max, 2.0f);
    // One draw more than a two-point sample, consistent with first choosing a segment and then
    // sampling within it.
    EXPECT_EQ(3, RandCallsOf(tent));

    // All the area in the second segment.
    const Summary second = Summarise(RandomValue::FromThreePoints(0, 0, 1, 0, 3, 1));
    // The first segment has weights 0 and 0, so zero area; no sample may fall below 1.
    EXPECT_GE(second.min, 1.0f);
}

TEST(RandomValueShape, ZeroWidthThreePointsReturnTheFirstValueWithoutDrawing)
{
    // All three x values are equal, so the shape has no width.
    const RandomValue flat = RandomValue::FromThreePoints(7, 1, 7, 1, 7, 1);
    EXPECT_EQ(7.0f, flat.Sample());
    EXPECT_EQ(0, RandCallsOf(flat));
}

TEST(RandomValueShape, UniformReachesBothEnds)
{
    // rand() mod 32767 spans 0..32766, scaled by 1/32766.
    std::srand(1);
    bool sawZero = false, sawOne = false;
    // Stops as soon as both 0 and 1 have appeared, so the 200000 bound only matters if an end is
    // never reached.
    for (int i = 0; i < 200000 && !(sawZero && sawOne); ++i)
    {
        const float u = RandomValue::Uniform();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
        sawZero = sawZero || u == 0.0f;
        sawOne = sawOne || u == 1.0f;
    }
    EXPECT_TRUE(sawZero);
    EXPECT_TRUE(sawOne);
}

TEST(RandomValueShape, DrawsFromTheClassicGenerator)
{
    // Seed 1: state 1 * 214013 + 2531011 = 2745024, whose bits 16..30 are 41;
    // the next state gives 18467.
    std::srand(1);
    EXPECT_FLOAT_EQ(41.0f / 32766.0f, RandomValue::Uniform());
    EXPECT_FLOAT_EQ(18467.0f / 32766.0f, RandomValue::Uniform());
}

TEST(RandomValueShape, SameSeedSameSamples)
{
    // Sampling depends only on the global rand() state, so reseeding with the same value replays
    // identical results.
    const RandomValue shape = RandomValue::FromTwoPoints(5000, 1, 10000, 1);
    std::srand(42);
    const float a = shape.Sample();
    const float b = shape.Sample();
    std::srand(42);
    EXPECT_EQ(a, shape.Sample());
    EXPECT_EQ(b, shape.Sample());
}

TEST(IdAllocatorIds, HandsOutZeroToNThenNone)
{
    IdAllocator ids(100);
    EXPECT_EQ(100, ids.GetUpperBound());
    // Ids run from 0 to the upper bound inclusive, so a bound of 100 yields 101 ids before Acquire
    // returns -1.
    for (int expected = 0; expected <= 100; ++expected)
    {
        ASSERT_EQ(expected, ids.Acquire());
    }
    // Exhaustion keeps returning -1 rather than wrapping around.
    EXPECT_EQ(-1, ids.Acquire());
    EXPECT_EQ(-1, ids.Acquire());
    // Reset starts handing out from 0 again under the new bound.
    ids.Reset(2);
    EXPECT_EQ(0, ids.Acquire());
}

TEST(IdAllocatorIds, ResetZeroLeavesOneIdAndNegativeNone)
{
    // Bound 0 still yields the single id 0; a negative bound yields none.
    IdAllocator ids(0);
    EXPECT_EQ(0, ids.Acquire());
    EXPECT_EQ(-1, ids.Acquire());
    ids.Reset(-3);
    EXPECT_EQ(-1, ids.Acquire());
}

TEST(IdAllocatorIds, LargestBoundDoesNotOverflow)
{
    IdAllocator ids(0);
    // With a bound of INT32_MAX the inclusive count is one more than an int32 can hold; the first
    // ids must still come out in order.
    ids.Reset(INT32_MAX);
    EXPECT_EQ(0, ids.Acquire());
    EXPECT_EQ(1, ids.Acquire());
}

}  // namespace
