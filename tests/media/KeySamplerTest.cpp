#include "KeySampler.h"

#include <gtest/gtest.h>

#include <cmath>

using varnholm::media::AnimationKeyRecord;
using varnholm::media::KeySampler;
using varnholm::media::Vec3;

namespace
{

AnimationKeyRecord Key(float time, float x, float y, float z, float w = 0)
{
    AnimationKeyRecord key;
    key.time = time;
    key.value = {x, y, z, w};
    return key;
}

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(KeySamplerTest, EndsAndKeyTimesGiveTheKeysValues)
{
    const KeySampler one({Key(5, 1, 2, 3)});
    ExpectNear(one.Position(-10), Vec3(1, 2, 3));
    ExpectNear(one.Position(50), Vec3(1, 2, 3));
    const KeySampler three({Key(2, 20, 0, 0), Key(0, 0, 0, 0), Key(1, 10, 5, 0)});
    ExpectNear(three.Position(1), Vec3(10, 5, 0));
    ExpectNear(three.Position(-1), Vec3(0, 0, 0));
    ExpectNear(three.Position(3), Vec3(20, 0, 0));
}

TEST(KeySamplerTest, TangentsFollowTheKeysNotTheirSpacing)
{
    // Two keys: the straight line between them.
    ExpectNear(KeySampler({Key(0, 0, 0, 0), Key(4, 8, 0, 0)}).Position(1), Vec3(2, 0, 0));
    // Three collinear keys: the first segment is straight; at the final key the incoming
    // tangent is twice the step, so the last segment runs ahead of the straight line.
    const KeySampler line({Key(0, 0, 0, 0), Key(1, 10, 0, 0), Key(2, 20, 0, 0)});
    ExpectNear(line.Position(0.5f), Vec3(5, 0, 0));
    ExpectNear(line.Position(1.5f), Vec3(13.75f, 0, 0));
    // Tension 1 zeroes a key's tangents: the curve rests at it.
    AnimationKeyRecord tense = Key(1, 10, 0, 0);
    tense.tension = 1;
    const KeySampler eased({Key(0, 0, 0, 0), tense, Key(2, 20, 0, 0), Key(3, 30, 0, 0)});
    const float justAfter = eased.Position(1.01f).x - 10;
    EXPECT_GT(justAfter, 0);
    EXPECT_LT(justAfter, 0.01f);
}

TEST(KeySamplerTest, RotationsPassThroughTheirKeysAndStayUnit)
{
    const float h = std::sqrt(0.5f);
    const KeySampler turn({Key(0, 0, 0, 0, 1), Key(10, 0, h, 0, h), Key(20, 0, 1, 0, 0)});
    const auto at10 = turn.Rotation(10);
    EXPECT_FLOAT_EQ(at10[1], h);
    EXPECT_FLOAT_EQ(at10[3], h);
    for (float t = 0; t <= 20; t += 0.5f)
    {
        const auto q = turn.Rotation(t);
        EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-4f) << t;
    }
    // About y, the turn grows steadily from 0 to a half turn.
    Vec3 direction, up;
    varnholm::media::QuaternionFrame(turn.Rotation(5), direction, up);
    EXPECT_NEAR(std::atan2(direction.x, direction.z), 0.25f * 3.14159265f, 0.02f);
}

TEST(KeySamplerTest, LookingAlongADirectionGivesThatFrameWithoutRoll)
{
    for (const Vec3& wanted : {Vec3(0, 0, 1), Vec3(1, -0.1f, 0), Vec3(-0.3f, -0.2f, -1), Vec3(0.2f, -0.4f, 0.9f),
                               Vec3(0, -0.1f, -1)})
    {
        Vec3 direction, up;
        varnholm::media::QuaternionFrame(varnholm::media::QuaternionLookingAlong(wanted), direction, up);
        ExpectNear(direction, varnholm::media::Normalize(wanted), 1e-5f);
        EXPECT_NEAR(varnholm::media::Dot(up, direction), 0.0f, 1e-5f);
        // No roll: the right-hand vector stays level.
        EXPECT_NEAR(varnholm::media::Cross(up, direction).y, 0.0f, 1e-5f);
        EXPECT_GT(up.y, 0);
    }
}

}  // namespace
