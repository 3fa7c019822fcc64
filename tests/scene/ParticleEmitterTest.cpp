// Particle emitters set up from node properties and run on a fake clock,
// without a device: emission limits, motion steps, expiry, spawn shapes and
// texture-frame weights.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "data/SearchPath.h"
#include "foundation/Clock.h"
#include "render/DrawContext.h"
#include "scene/ParticleEmitter.h"
#include "scene/SceneNode.h"

namespace
{

// Time the fake clock source reports; tests move it forward by hand, so emission and steps see
// exact elapsed milliseconds.
std::uint32_t fakeNow = 0;
std::uint32_t FakeTime()
{
    return fakeNow;
}

using Props = std::vector<std::pair<const char*, std::vector<const char*>>>;

class ParticleEmitterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fakeNow = 100000;
        // Keeps the source in place before this one, so TearDown can put it back and later tests
        // do not read the frozen fake time.
        previous = Clock::SetTimeSource(&FakeTime);
        // The emitter reads the draw context through the material; spawning tests move the emitter
        // by changing this context's world matrix.
        material.drawContext = &context;
        context.SetWorld(Matrix::Identity);
    }
    void TearDown() override { Clock::SetTimeSource(previous); }

    // An emitter node set up from the properties: one text, or an array of texts.
    ParticleEmitter& Emitter(const Props& props)
    {
        // Properties build up on the same node across calls, so a second Emitter call in one test
        // keeps earlier keys unless it sets them again.
        PropertyNode& properties = node.GetProperties();
        properties.SetChildValue(String("NodeType"), String("ParticleEmitter"));
        for (const auto& [name, values] : props)
        {
            // A single value is stored as plain text; several become an array child keyed "0",
            // "1", "2"…, so EmitDir {"0", "-1", "0"} gives three children.
            if (values.size() == 1)
            {
                properties.SetChildValue(String(name), String(values[0]));
                continue;
            }
            PropertyNode* array = properties.FindOrAddChild(String(name));
            for (std::size_t i = 0; i < values.size(); ++i)
                array->SetChildValue(String::FromInt(static_cast<std::int32_t>(i)), String(values[i]));
        }
        // The cast relies on NodeType naming ParticleEmitter, so that set-up leaves an emitter as
        // the node's renderable.
        node.SetupFromProperties(SearchPath());
        return *static_cast<ParticleEmitter*>(node.GetRenderable());
    }

    // Emission and motion as a draw runs them, at the fake time.
    void Advance(ParticleEmitter& emitter, std::uint32_t milliseconds)
    {
        // The clock moves before Emit, so births are counted over the new interval, and Step then
        // carries particles up to the same time.
        fakeNow += milliseconds;
        emitter.Emit(material);
        emitter.Step();
    }

    static std::vector<Particle> Particles(ParticleEmitter& emitter)
    {
        std::vector<Particle> out;
        // Resets the walk; NextParticle, called ParticleCount times, then yields each live
        // particle once.
        emitter.BeginParticles();
        for (int i = 0; i < emitter.ParticleCount(); ++i)
            out.push_back(emitter.NextParticle());
        return out;
    }

    Clock::TimeSource previous = nullptr;
    SceneNode node;
    DrawContext context;
    MaterialSet material;
};

TEST_F(ParticleEmitterTest, SetUpReadsThePropertiesAndMakesTheEmitterTheNodesRenderable)
{
    ParticleEmitter& emitter = Emitter({{"MaxParticles", {"-5"}},
                                        {"ParticleLife", {"1e12"}},
                                        {"SpawnType", {"1"}},
                                        {"EmitDir", {"0", "-1", "0"}},
                                        {"StartColor", {"1", "0.5", "0.5", "0.5"}}});
    EXPECT_EQ(emitter.GetMaxParticles(), 0) << "a negative capacity is none";
    EXPECT_EQ(emitter.spawnType, 1);
    EXPECT_EQ(emitter.emitDirection, Vector3(0, -1, 0));
    // Set-up adds a NoCull property to the node alongside the ones the test gave.
    EXPECT_NE(node.GetProperties().FindChild(String("NoCull")), nullptr);
    EXPECT_TRUE(emitter.GetPointSpritesAllowed());
    EXPECT_EQ(emitter.GetLastStepTime(), 100000u) << "the first step counts from set-up";

    Particle particle;
    emitter.SpawnParticle(material, particle);
    EXPECT_EQ(particle.lifetime, std::numeric_limits<std::int32_t>::max()) << "a life past the int range saturates";
}

TEST_F(ParticleEmitterTest, SettingUpAgainReplacesTheEmitter)
{
    Emitter({{"MaxParticles", {"3"}}});
    ParticleEmitter& second = Emitter({{"MaxParticles", {"7"}}});
    EXPECT_EQ(node.GetRenderable(), &second);
    EXPECT_EQ(second.GetMaxParticles(), 7);
}

TEST_F(ParticleEmitterTest, BirthsStopAtTheCapacityAndAtAThousandADraw)
{
    // One birth per millisecond would give 500 births in 500 ms, but the capacity of 40 holds the
    // count there.
    ParticleEmitter& small = Emitter({{"MaxParticles", {"40"}}, {"GenPeriod", {"1"}}, {"ParticleLife", {"-1"}}});
    Advance(small, 500);
    EXPECT_EQ(small.ParticleCount(), 40);
    Advance(small, 500);
    EXPECT_EQ(small.ParticleCount(), 40) << "a negative life never expires; the list stays full";

    // At one birth per 0.1 ms, 5000 ms would allow 50000 births; each draw stops at 1000, so two
    // draws give 2000, still under the 24000 capacity.
    ParticleEmitter& large = Emitter({{"MaxParticles", {"24000"}}, {"GenPeriod", {"0.1"}}, {"ParticleLife", {"-1"}}});
    Advance(large, 5000);
    EXPECT_EQ(large.ParticleCount(), 1000);
    Advance(large, 5000);
    EXPECT_EQ(large.ParticleCount(), 2000);
}

TEST_F(ParticleEmitterTest, ParticlesExpireAfterTheirLife)
{
    // One birth each 10 ms: after 50 ms four or five are born, depending on where the first birth
    // falls.
    ParticleEmitter& emitter = Emitter({{"MaxParticles", {"100"}}, {"GenPeriod", {"10"}}, {"ParticleLife", {"100"}}});
    Advance(emitter, 50);
    const int born = emitter.ParticleCount();
    EXPECT_GE(born, 4);
    EXPECT_LE(born, 5);
    // Twenty more draws of 10 ms reach 250 ms past set-up; at one birth per 10 ms, at most ten
    // births lie within the last 100 ms.
    for (int i = 0; i < 20; ++i)
        Advance(emitter, 10);
    // Only births of the last 100 ms remain.
    EXPECT_LE(emitter.ParticleCount(), 10);
    // Every survivor must have been born less than its 100 ms life before the current fake time.
    for (const Particle& particle : Particles(emitter))
        EXPECT_LT(fakeNow, particle.birthTime + 100);
}

TEST_F(ParticleEmitterTest, StepsWaitUntilTheTimeExceedsTheIterationAccuracy)
{
    // One particle moving at one unit per 10 ms along +y, no spread.
    ParticleEmitter& emitter = Emitter({{"MaxParticles", {"1"}},
                                        {"GenPeriod", {"1"}},
                                        {"ParticleLife", {"-1"}},
                                        {"EmitDir", {"0", "1", "0"}},
                                        {"DirDeviation", {"0"}},
                                        {"StartSpeed", {"1"}},
                                        {"SpawnArea", {"0"}},
                                        {"IterationAccuracy", {"1"}}});
    // Born at 100001; the step at 100011 is 1.1 units after set-up and moves it.
    Advance(emitter, 11);
    ASSERT_EQ(emitter.ParticleCount(), 1);
    std::vector<float> heights{Particles(emitter)[0].position.y};
    EXPECT_NEAR(heights[0], 1.1f, 1e-4f);
    for (int frame = 0; frame < 6; ++frame)
    {
        Advance(emitter, 5);
        heights.push_back(Particles(emitter)[0].position.y);
    }
    // Odd frames follow 5 ms, half a unit, below the accuracy of 1, so nothing moves; even frames
    // add the held-back 5 ms to make 10 ms, one unit.
    for (std::size_t frame = 1; frame < heights.size(); ++frame)
    {
        const float moved = heights[frame] - heights[frame - 1];
        if (frame % 2 == 1)
            EXPECT_EQ(moved, 0.0f) << "frame " << frame << ": 5 ms is half a unit, below the accuracy";
        else
            EXPECT_NEAR(moved, 1.0f, 1e-4f) << "frame " << frame << ": the accumulated 10 ms move it";
    }
}

TEST_F(ParticleEmitterTest, SpawnTypeOneSpawnsOnAHorizontalCircle)
{
    ParticleEmitter& emitter = Emitter({{"MaxParticles", {"200"}},
                                        {"GenPeriod", {"1"}},
                                        {"ParticleLife", {"-1"}},
                                        {"SpawnArea", {"300"}},
                                        {"SpawnType", {"1"}},
                                        {"StartSpeed", {"0"}}});
    // Places the emitter at (10, 20, 30); spawned positions are checked as offsets from that
    // point.
    Matrix placed = Matrix::Identity;
    placed.m[3][0] = 10;
    placed.m[3][1] = 20;
    placed.m[3][2] = 30;
    placed.kind = Matrix::KindGeneral;
    context.SetWorld(placed);
    // 200 ms at one birth per millisecond fills the capacity of 200 exactly.
    Advance(emitter, 200);
    ASSERT_EQ(emitter.ParticleCount(), 200);
    // Both extremes start at 0, so the checks below need particles well past the centre on each
    // side of x.
    float lowestX = 0;
    float highestX = 0;
    for (const Particle& particle : Particles(emitter))
    {
        const Vector3 offset = particle.position - Vector3(10, 20, 30);
        EXPECT_NEAR(offset.y, 0.0f, 1e-3f);
        EXPECT_NEAR(std::hypot(offset.x, offset.z), 300.0f, 1e-2f);
        lowestX = std::min(lowestX, offset.x);
        highestX = std::max(highestX, offset.x);
    }
    EXPECT_LT(lowestX, -200.0f) << "all round the circle";
    EXPECT_GT(highestX, 200.0f);
}

TEST_F(ParticleEmitterTest, FrameWeightsPickNamesByTheirRunningSums)
{
    ParticleEmitter& emitter = Emitter({{"MaxParticles", {"1"}}});
    ParticleEmitter::FrameWeights& weights = emitter.GetFrameWeights();
    weights.Insert(String("flake"), 1);
    weights.Insert(String("star"), 3);
    emitter.BuildFrameTable();
    // Weights 1 and 3 give running sums 1 and 4; with rand() % 5 in 0..4, values 0 and 1 pick
    // flake and 2 to 4 pick star. Reseeding before each pick makes RandomFrameName draw the same
    // rand value as r.
    for (unsigned seed = 1; seed < 60; ++seed)
    {
        std::srand(seed);
        const int r = std::rand() % 5;
        std::srand(seed);
        EXPECT_EQ(emitter.RandomFrameName(), r <= 1 ? "flake" : "star") << "r " << r;
    }

    // A negative weight counts nothing, and a huge one never makes rand() mod 0.
    weights.Insert(String("none"), -1);
    weights.Insert(String("all"), std::numeric_limits<std::int32_t>::max());
    emitter.BuildFrameTable();
    for (int i = 0; i < 20; ++i)
        EXPECT_NE(emitter.RandomFrameName(), "none");
    // After clearing, the lone negative weight leaves a total of 0; the pick must still return
    // that name.
    weights.Clear();
    weights.Insert(String("none"), -1);
    emitter.BuildFrameTable();
    EXPECT_EQ(emitter.RandomFrameName(), "none") << "the only name, with a sum of 0";
}

TEST_F(ParticleEmitterTest, TexGenNamesTheFramesByTheirWeights)
{
    ParticleEmitter& single = Emitter({{"MaxParticles", {"1"}}});
    EXPECT_EQ(single.GetFrameTable().count, 0);
    // TexGen children map a frame name to its weight; the emitter set up before they existed has
    // an empty table.
    PropertyNode* texGen = node.GetProperties().FindOrAddChild(String("TexGen"));
    texGen->SetChildValue(String("flake"), String("1"));
    texGen->SetChildValue(String("star"), String("3"));
    // Setting up again reads TexGen, and the table is keyed by running sums: flake at 1, star at 1
    // + 3 = 4.
    ParticleEmitter& two = Emitter({{"MaxParticles", {"1"}}});
    ASSERT_EQ(two.GetFrameTable().count, 2);
    EXPECT_EQ(two.GetFrameTable().Find(1)->value, "flake");
    EXPECT_EQ(two.GetFrameTable().Find(4)->value, "star");
}

}  // namespace
