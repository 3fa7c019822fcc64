// The rotations the village tool writes into camera paths, played back by the engine's
// CameraPath.

#include <gtest/gtest.h>

#include <cmath>

#include "CameraPathFile.h"
#include "PathSampler.h"

namespace varnholm::media
{
namespace
{

// For each direction, a single rotation key made by QuaternionLookingAlong must play back as that
// direction normalized, with up perpendicular to it and leaning upward, and a right side (up x
// direction) with no y component.
TEST(PathSamplerTest, LookingAlongADirectionGivesThatViewWithoutRoll)
{
    for (const Vec3& wanted : {Vec3(0, 0, 1), Vec3(1, -0.1f, 0), Vec3(-0.3f, -0.2f, -1), Vec3(0.2f, -0.4f, 0.9f),
                               Vec3(0, -0.1f, -1)})
    {
        // One key of each kind at time 0, sampled at 5, after the last key.
        const PathSampler sampler({PositionKey(0, Vec3(1, 2, 3))}, {RotationKey(0, QuaternionLookingAlong(wanted))});
        const PathSampler::Frame frame = sampler.At(5);
        const Vec3 expected = Normalize(wanted);
        EXPECT_NEAR(frame.direction.x, expected.x, 1e-5f);
        EXPECT_NEAR(frame.direction.y, expected.y, 1e-5f);
        EXPECT_NEAR(frame.direction.z, expected.z, 1e-5f);
        EXPECT_NEAR(Dot(frame.up, frame.direction), 0.0f, 1e-5f);
        EXPECT_NEAR(Cross(frame.up, frame.direction).y, 0.0f, 1e-5f) << "the right-hand side stays level";
        EXPECT_GT(frame.up.y, 0);
        EXPECT_FLOAT_EQ(frame.position.y, 2);
    }
}

TEST(PathSamplerTest, AHalfTurnInTwoKeysTurnsSteadily)
{
    const PathSampler sampler({PositionKey(0, Vec3()), PositionKey(20, Vec3(0, 0, 20))},
                              {RotationKey(0, QuaternionLookingAlong(Vec3(0, 0, 1))),
                               RotationKey(10, QuaternionLookingAlong(Vec3(1, 0, 0))),
                               RotationKey(20, QuaternionLookingAlong(Vec3(0, 0, -1)))});
    const PathSampler::Frame frame = sampler.At(5);
    // At 5, halfway to the key at 10, a steady turn from +z towards +x points 45 degrees round, so
    // atan2(x, z) is pi / 4 within 0.03.
    EXPECT_NEAR(std::atan2(frame.direction.x, frame.direction.z), 0.25f * kPi, 0.03f);
    // Positions run from 0 at time 0 to 20 at time 20, so z is 10 at time 10.
    EXPECT_NEAR(sampler.At(10).position.z, 10, 1e-4f);
}

}  // namespace
}  // namespace varnholm::media
