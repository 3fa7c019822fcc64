// The snow scene's rules without a device: village node roles, lamp blink,
// snow generator placement, snow budgets and the snow cull.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "saver/SnowSceneRules.h"

// The cases show names are matched with case kept: "GroundPlane" and "LampPlane" are the plane
// only when the user value is true, while the lowercase "groundplane" and "lampA" stay.
// "LampPlane" with a false user value falls through to a lamp.
TEST(SnowSceneRulesTest, VillageChildrenAreSortedByTheirNames)
{
    struct Case
    {
        const char* name;
        bool userValue;
        VillageNodeRole role;
        // -1 is never compared: the group is checked only for lamp rows, so the non-lamp rows just
        // fill the field.
        int group;  // blink group when a lamp
    };
    const std::vector<Case> cases = {
        {"GroundPlane", true, VillageNodeRole::Plane, -1},
        {"GroundPlane", false, VillageNodeRole::Stays, -1},
        {"groundplane", true, VillageNodeRole::Stays, -1},
        {"LampPlane", true, VillageNodeRole::Plane, -1},
        {"LampPlane", false, VillageNodeRole::Lamp, 2},
        {"LampA01", false, VillageNodeRole::Lamp, 0},
        {"StreetLampB7", true, VillageNodeRole::Lamp, 1},
        {"LampAB", false, VillageNodeRole::Lamp, 0},
        {"Lamp", false, VillageNodeRole::Lamp, 2},
        {"lampA", false, VillageNodeRole::Stays, -1},
        {"Church", true, VillageNodeRole::Stays, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ClassifyVillageNode(c.name, c.userValue), c.role) << c.name;
        if (c.role == VillageNodeRole::Lamp)
        {
            // Per these rows: "LampA01" and "LampAB" are group 0, "StreetLampB7" is group 1, and
            // "Lamp" and "LampPlane" are group 2.
            EXPECT_EQ(LampBlinkGroup(c.name), c.group) << c.name;
        }
    }
}

// Both ends are bright: 500 and 1500 give 1.0, while 499 and 1501 give 0.3. For group 1 at now 0,
// the shifted phase 0+666 lies inside 500..1500, so it is bright. At 1000 the phase is 1666, so it
// is dim. 4001000 modulo 2000 is 1000, so it is bright for group 0.
TEST(SnowSceneRulesTest, LampsAreBrightForTheMiddleHalfOfEachPeriodAndGroupsRunAThirdApart)
{
    // BlinkPeriod 2000: group 0 bright from 500 to 1500 of each period;
    // group 1 runs 666 ms ahead, group 2 1333 ms ahead.
    struct Case
    {
        std::uint64_t now;
        int group;
        float alpha;
    };
    const std::vector<Case> cases = {
        {0, 0, 0.3f},          {499, 0, 0.3f},        {500, 0, 1.0f},        {1000, 0, 1.0f},
        {1500, 0, 1.0f},       {1501, 0, 0.3f},       {1999, 0, 0.3f},       {2500, 0, 1.0f},
        {4001000, 0, 1.0f},    {500 - 666 + 2000, 1, 1.0f}, {499 - 666 + 2000, 1, 0.3f},
        {1500 - 666, 1, 1.0f}, {1501 - 666, 1, 0.3f}, {0, 1, 1.0f},          {1000, 1, 0.3f},
        {500 - 1333 + 2000, 2, 1.0f}, {499 - 1333 + 2000, 2, 0.3f}, {1500 - 1333, 2, 1.0f},
        {1501 - 1333, 2, 0.3f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LampBlinkAlpha(c.now, 2000, c.group), c.alpha) << c.now << " group " << c.group;
}

TEST(SnowSceneRulesTest, TheLongestPeriodStillBlinksInEveryGroup)
{
    const std::int32_t period = std::numeric_limits<std::int32_t>::max();
    for (int group = 0; group < 3; ++group)
    {
        // The offset is computed in 64 bits because period * 2 alone would overflow int32.
        const std::int64_t offset = static_cast<std::int64_t>(period) * group / 3;
        const auto quarter = static_cast<std::uint64_t>(period / 4);
        const auto at = [&](std::uint64_t phase)
        { return (phase + static_cast<std::uint64_t>(period) * 4 - static_cast<std::uint64_t>(offset)); };
        // Half a period into the shifted phase is mid-bright, and an eighth of a period is still
        // dim, for each of the three groups.
        EXPECT_EQ(LampBlinkAlpha(at(quarter * 2), period, group), 1.0f) << group;
        EXPECT_EQ(LampBlinkAlpha(at(quarter / 2), period, group), 0.3f) << group;
    }
    // A period of one millisecond: every instant is the start of a period.
    EXPECT_EQ(LampBlinkAlpha(12345, 1, 2), 0.3f);
}

// For direction (3,-5,4), the level part (3,4) has length 5 and normalises to (0.6,0.8). Times 200
// that is (120,160), which puts the generator at (130,50,140). The height always stays the eye's
// 50. Straight up or down has no level part and ends 200 along +z.
TEST(SnowSceneRulesTest, TheSnowGeneratorStands200UnitsAheadOnTheLevel)
{
    struct Case
    {
        Vector3 direction;
        Vector3 expected;  // from an eye at (10, 50, -20)
    };
    const std::vector<Case> cases = {
        {{0, 0, 1}, {10, 50, 180}},
        {{0, -1, 0}, {10, 50, 180}},  // straight down: along +z
        {{0, 1, 0}, {10, 50, 180}},
        {{-1, 0, 0}, {-190, 50, -20}},
        {{3, -5, 4}, {130, 50, 140}},  // the slope is ignored
    };
    for (const Case& c : cases)
    {
        const Vector3 at = SnowGeneratorPosition(Vector3(10, 50, -20), c.direction);
        // A tolerance is used because normalising the direction leaves float rounding.
        EXPECT_NEAR(at.x, c.expected.x, 1e-3);
        EXPECT_NEAR(at.y, c.expected.y, 1e-3);
        EXPECT_NEAR(at.z, c.expected.z, 1e-3);
    }
}

// Qualities 0, 1 and 2 give 6000, 12000 and 24000 particles at intervals 3, 1 and 0.1.
// Out-of-range 7 and -1 get the top budget but, unlike 2, no point sprites.
TEST(SnowSceneRulesTest, SnowQualityChoosesBudgetIntervalAndPointSprites)
{
    struct Case
    {
        std::int32_t quality;
        std::int32_t particles;
        float interval;
        bool pointSprites;
    };
    const std::vector<Case> cases = {
        {0, 6000, 3.0f, false}, {1, 12000, 1.0f, false}, {2, 24000, 0.1f, true},
        {7, 24000, 0.1f, false}, {-1, 24000, 0.1f, false},
    };
    for (const Case& c : cases)
    {
        const SnowBudget budget = SnowBudgetFor(c.quality);
        EXPECT_EQ(budget.MaxParticles, c.particles) << c.quality;
        EXPECT_EQ(budget.Interval, c.interval) << c.quality;
        EXPECT_EQ(SnowMayUsePointSprites(c.quality), c.pointSprites) << c.quality;
    }
}

TEST(SnowSceneRulesTest, FlakesGoOnlyOnceBelowMinus20)
{
    // The limit is inclusive: -20 itself is kept and only values strictly below it are culled.
    EXPECT_FALSE(SnowFlakeHasFallenTooFar(0.0f));
    EXPECT_FALSE(SnowFlakeHasFallenTooFar(-20.0f));
    EXPECT_TRUE(SnowFlakeHasFallenTooFar(-20.001f));
    EXPECT_TRUE(SnowFlakeHasFallenTooFar(-500.0f));
}
