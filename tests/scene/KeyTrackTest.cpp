/*
 * Checks the key tracks that interpolate positions, scales and rotations between timed keys, each
 * key shaped by its continuity, tension and bias. Helpers build scalar tracks with one key per
 * second and the value in x, read x back, and estimate slopes numerically. That way, expected
 * values can be worked out by hand with the Hermite basis. Rotation tracks are checked against
 * vector tracks holding the same angles about y, and against copies of themselves with negated
 * keys. The matrix-source tracks and their Cast answers are checked last.
 */
#include "scene/KeyTrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "foundation/TypeRegistry.h"

namespace
{

// A position key with the given continuity, tension and bias; leaving all three at 0 gives the
// unadjusted spline.
AnimationKey PositionKey(float time, Vector3 value, float continuity = 0, float tension = 0, float bias = 0)
{
    AnimationKey key;
    key.InitPosition(time, value.x, value.y, value.z, continuity, tension, bias);
    return key;
}

// A quaternion that turns by the given degrees about +y.
Quaternion AboutY(float degrees)
{
    Quaternion q;
    const D3DXVECTOR3 axis(0, 1, 0);
    D3DXQuaternionRotationAxis(&q, &axis, D3DXToRadian(degrees));
    return q;
}

AnimationKey RotationKey(float time, Quaternion q, float continuity = 0, float tension = 0, float bias = 0)
{
    AnimationKey key;
    key.InitRotation(time, q, continuity, tension, bias);
    return key;
}

// The angle of a rotation about +y, in degrees.
float AngleAboutY(const Quaternion& q)
{
    // Valid only for a rotation about y, where x and z are zero.
    return D3DXToDegree(2.0f * std::atan2(q.y, q.w));
}

// A track of scalar keys held in x, one key per second from time 0.
VectorKeyTrack ScalarTrack(const std::vector<float>& values)
{
    // Keys at times 0, 1, 2, and so on, so each segment spans one second and its local parameter
    // equals the fraction of the second.
    VectorKeyTrack track;
    for (std::size_t i = 0; i < values.size(); ++i)
        track.SetKey(PositionKey(static_cast<float>(i), Vector3(values[i], 0, 0)));
    return track;
}

float XAt(VectorKeyTrack& track, float time)
{
    Vector3 value;
    // Only x carries the scalar; y and z stay zero in every key.
    EXPECT_TRUE(track.EvaluateVector(time, value));
    return value.x;
}

struct SplineCase
{
    std::vector<float> keys;
    float continuity;  // of the second key
    float tension;
    float bias;
    float time;
    float expected;
};

TEST(KeyTrackTest, VectorSplineMatchesHandComputedValues)
{
    // Worked with the Hermite weights 0.5, 0.125, 0.5 and -0.125 at the middle of a segment. For
    // {0, 1, 4} at 1.5: tangent 2 at key 1, end tangent 1.5·3 + 0.5·2 = 5.5, so 0.5 + 0.25 + 2 -
    // 0.6875 = 2.0625. For {0, 1, 4, 9}, tangents 2 and 4 give 2.25. Tension t scales key 1's
    // tangent by 1 - t, giving 2.125 and 2.0. Continuity 0.5 weights the steps 1 and 3 by 0.25 and
    // 0.75 for a tangent of 2.5, so 2.3125. Bias 0.5, 1 and -1 give tangents 1.5, 1 and 3, so
    // 2.1875, 2.125 and 2.375.
    const SplineCase cases[] = {
        {{0, 1, 4}, 0, 0, 0, 0.5f, 0.3125f},       {{0, 1, 4}, 0, 0, 0, 1.5f, 2.0625f},
        {{0, 1, 4, 9}, 0, 0, 0, 1.5f, 2.25f},      {{0, 1, 4, 9}, 0, 0.5f, 0, 1.5f, 2.125f},
        {{0, 1, 4, 9}, 0, 1, 0, 1.5f, 2.0f},       {{0, 1, 4, 9}, 0.5f, 0, 0, 1.5f, 2.3125f},
        {{0, 1, 4, 9}, 0, 0, 0.5f, 1.5f, 2.1875f}, {{0, 1, 4, 9}, 0, 0, 1, 1.5f, 2.125f},
        {{0, 1, 4, 9}, 0, 0, -1, 1.5f, 2.375f},
    };
    for (const SplineCase& c : cases)
    {
        VectorKeyTrack track = ScalarTrack(c.keys);
        // SetKey at a time already held replaces that key; here it keeps the value and changes
        // only the parameters.
        AnimationKey second = PositionKey(1, Vector3(c.keys[1], 0, 0), c.continuity, c.tension, c.bias);
        track.SetKey(second);
        EXPECT_FLOAT_EQ(XAt(track, c.time), c.expected)
            << c.keys.size() << " keys, c " << c.continuity << " t " << c.tension << " b " << c.bias;
    }
}

TEST(KeyTrackTest, PassesThroughKeysAndHoldsTheEnds)
{
    VectorKeyTrack track;
    const Vector3 values[] = {{1, 2, 3}, {-4, 0.5f, 7}, {2, 2, -1}, {0.25f, 9, 3}};
    // Unevenly spaced keys with nonzero parameters; the curve still has to hit every key exactly.
    const float times[] = {-2.0f, 0.5f, 3.0f, 3.75f};
    for (int i = 0; i < 4; ++i)
        track.SetKey(PositionKey(times[i], values[i], 0.3f, -0.2f, 0.4f));

    Vector3 value;
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(track.EvaluateVector(times[i], value));
        EXPECT_EQ(value, values[i]) << "key " << i;
    }
    // Outside the keys, the end values are held.
    ASSERT_TRUE(track.EvaluateVector(-100.0f, value));
    EXPECT_EQ(value, values[0]);
    ASSERT_TRUE(track.EvaluateVector(1e6f, value));
    EXPECT_EQ(value, values[3]);

    float first = 0, last = 0;
    // The key time range runs from the first key's time to the last's.
    ASSERT_TRUE(track.GetKeyTimeRange(first, last));
    EXPECT_EQ(first, -2.0f);
    EXPECT_EQ(last, 3.75f);
}

TEST(KeyTrackTest, EmptyAndSingleKeyTracks)
{
    VectorKeyTrack empty;
    Vector3 value(7, 7, 7);
    // An empty track fails and leaves the output untouched.
    EXPECT_FALSE(empty.EvaluateVector(1.0f, value));
    EXPECT_EQ(value, Vector3(7, 7, 7));
    float first = 0, last = 0;
    EXPECT_FALSE(empty.GetKeyTimeRange(first, last));
    EXPECT_FALSE(empty.GetTimeRange(first, last));

    VectorKeyTrack single;
    single.SetKey(PositionKey(5, Vector3(1, 2, 3), 1, 1, 1));
    // A single key is held at every time, whatever its parameters.
    for (float time : {-10.0f, 5.0f, 5.5f, 1e9f})
    {
        ASSERT_TRUE(single.EvaluateVector(time, value));
        EXPECT_EQ(value, Vector3(1, 2, 3));
    }

    RotationKeyTrack noRotations;
    Quaternion rotation(1, 2, 3, 4);
    // The same holds for an empty rotation track: it returns false and leaves the quaternion
    // unchanged.
    EXPECT_FALSE(noRotations.EvaluateRotation(0.5f, rotation));
    EXPECT_EQ(rotation, Quaternion(1, 2, 3, 4));
}

TEST(KeyTrackTest, ContinuityOneAtBothEndsKeepsTheSegmentStraight)
{
    VectorKeyTrack track;
    const Vector3 keys[] = {{0, 0, 0}, {2, 1, 0}, {5, -2, 1}, {1, 4, 4}};
    for (int i = 0; i < 4; ++i)
        track.SetKey(PositionKey(static_cast<float>(i), keys[i], i == 1 || i == 2 ? 1.0f : 0.0f));
    const Vector3 step = keys[2] - keys[1];
    // Samples at f = 0.1, 0.3, 0.5, 0.7 and 0.9 inside the segment.
    for (float f = 0.1f; f < 1.0f; f += 0.2f)
    {
        Vector3 value;
        ASSERT_TRUE(track.EvaluateVector(1.0f + f, value));
        const Vector3 expected = keys[1] + f * step;
        EXPECT_NEAR(value.x, expected.x, 1e-5f);
        EXPECT_NEAR(value.y, expected.y, 1e-5f);
        EXPECT_NEAR(value.z, expected.z, 1e-5f);
    }
}

// The slope just before (side -1) or after (side +1) time, by one-sided
// differences with the first-order error taken out.
float SlopeAt(VectorKeyTrack& track, float time, float side)
{
    // If near is about s + a·h and far is about s + 2a·h, then 2·near - far cancels the a·h term.
    constexpr float h = 1e-3f;
    const float near = (XAt(track, time + side * h) - XAt(track, time)) / (side * h);
    const float far = (XAt(track, time + 2 * side * h) - XAt(track, time)) / (2 * side * h);
    return 2 * near - far;
}

TEST(KeyTrackTest, SlopeAtKeys)
{
    // Even key times and parameters 0: the slope is the same on both sides of every inner key.
    VectorKeyTrack smooth = ScalarTrack({0, 3, 1, 6, 2});
    // At key 2, whose value 1 sits between 3 and 6, the slope is (6 - 3) / 2 = 1.5. The 0.4 floor
    // rules out a match where both sides are flat.
    for (float key : {1.0f, 2.0f, 3.0f})
    {
        const float left = SlopeAt(smooth, key, -1);
        EXPECT_NEAR(left, SlopeAt(smooth, key, +1), 0.01f) << "key " << key;
        EXPECT_GT(std::fabs(left), 0.4f) << "key " << key;
    }

    // Tension 1 flattens the curve at its key.
    VectorKeyTrack tense = ScalarTrack({0, 3, 1, 6, 2});
    // Tension 1 on the middle key, which replaces that key in place.
    tense.SetKey(PositionKey(2, Vector3(1, 0, 0), 0, 1, 0));
    EXPECT_NEAR(SlopeAt(tense, 2.0f, -1), 0.0f, 0.01f);
    EXPECT_NEAR(SlopeAt(tense, 2.0f, +1), 0.0f, 0.01f);
}

TEST(KeyTrackTest, CollinearKeysEndWithTwiceTheStep)
{
    // The end tangent (1 - t2)(1.5 (p1 - p0) + 0.5 m0) is twice the step for
    // evenly spaced keys on a line: the curve overshoots near the last key.
    VectorKeyTrack track = ScalarTrack({0, 1, 2});
    EXPECT_FLOAT_EQ(XAt(track, 0.5f), 0.5f);  // first segment: both tangents are the step
    // Second segment: m0 = 1, m1 = 2; at f = 0.5: 0.5 + 0.5 + 0.125 - 0.25.
    EXPECT_FLOAT_EQ(XAt(track, 1.5f), 1.375f);
}

TEST(KeyTrackTest, LinearFlagAndDegenerateSegments)
{
    VectorKeyTrack track = ScalarTrack({0, 1, 4, 9});
    // Linear: 1 + 0.25 · (4 - 1) = 1.75.
    track.SetFlags(VectorKeyTrack::FlagLinear);
    EXPECT_FLOAT_EQ(XAt(track, 1.25f), 1.75f);

    VectorKeyTrack close;
    close.SetKey(PositionKey(1.0f, Vector3(2, 0, 0)));
    // Keys only 0.00005 apart: the result is exactly the first key's value, with no blend toward
    // 8.
    close.SetKey(PositionKey(1.00005f, Vector3(8, 0, 0)));
    EXPECT_EQ(XAt(close, 1.00002f), 2.0f);
}

TEST(KeyTrackTest, ReplacingOrInsertingKeysRebuildsTheSegmentsAround)
{
    VectorKeyTrack track = ScalarTrack({0, 1, 4, 9, 16, 25});
    std::vector<float> times;
    for (float t = 0.0f; t <= 5.0f; t += 0.25f)
        times.push_back(t);
    for (float t : times)
        XAt(track, t);  // every segment cached

    // Each change must give what a track built with the final keys gives.
    track.SetKey(PositionKey(2, Vector3(-3, 0, 0)));
    VectorKeyTrack expected = ScalarTrack({0, 1, -3, 9, 16, 25});
    for (float t : times)
        EXPECT_FLOAT_EQ(XAt(track, t), XAt(expected, t)) << "after replacing, t " << t;

    // A new key at 3.5 splits the segment [3, 4] and changes the tangents of its neighbours.
    track.SetKey(PositionKey(3.5f, Vector3(20, 0, 0)));
    VectorKeyTrack fresh = ScalarTrack({0, 1, -3, 9, 16, 25});
    fresh.SetKey(PositionKey(3.5f, Vector3(20, 0, 0)));
    for (float t : times)
        EXPECT_FLOAT_EQ(XAt(track, t), XAt(fresh, t)) << "after inserting, t " << t;
}

TEST(KeyTrackTest, KeysAtTimesThatAreNotFiniteAreIgnored)
{
    VectorKeyTrack track = ScalarTrack({0, 1, 4});
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()})
        track.SetKey(PositionKey(bad, Vector3(100, 0, 0)));
    // NaN and both infinities are dropped: the count, range and values stay those of the three
    // finite keys.
    EXPECT_EQ(track.GetKeyCount(), 3);
    float first = 0, last = 0;
    ASSERT_TRUE(track.GetKeyTimeRange(first, last));
    EXPECT_EQ(first, 0.0f);
    EXPECT_EQ(last, 2.0f);
    EXPECT_EQ(XAt(track, 0.0f), 0.0f);
    EXPECT_EQ(XAt(track, 1.0f), 1.0f);
    EXPECT_EQ(XAt(track, 2.0f), 4.0f);
}

TEST(KeyTrackTest, RotationBetweenTwoKeys)
{
    RotationKeyTrack track;
    track.SetKey(RotationKey(0, Quaternion()));
    track.SetKey(RotationKey(1, AboutY(90)));
    Quaternion q;
    ASSERT_TRUE(track.EvaluateRotation(0.25f, q));
    EXPECT_NEAR(AngleAboutY(q), 14.0625f, 1e-3f);  // 90 (3f^2 - 2f^3)
    ASSERT_TRUE(track.EvaluateRotation(1.0f, q));
    // At a key, the key's quaternion comes back exactly.
    EXPECT_EQ(q, AboutY(90));

    track.SetFlags(RotationKeyTrack::FlagLinear);
    ASSERT_TRUE(track.EvaluateRotation(0.25f, q));
    // Linear blends the angle evenly: 90 · 0.25 = 22.5.
    EXPECT_NEAR(AngleAboutY(q), 22.5f, 1e-3f);
}

TEST(KeyTrackTest, RotationsAboutOneAxisFollowTheVectorSplineOfTheirAngles)
{
    const float angles[] = {0, 40, 100, 130};
    struct Parameters
    {
        float continuity, tension, bias;
    };
    // The sets cover continuity, tension and bias on both sides of zero, the extreme 1 for
    // continuity and for tension, and one mix of all three.
    const Parameters parameters[] = {{0, 0, 0},     {0, 0.5f, 0},       {0, -0.5f, 0}, {0.5f, 0, 0},
                                     {-0.7f, 0, 0}, {0, 0, 0.5f},       {0, 0, -0.6f}, {1, 0, 0},
                                     {0, 1, 0},     {0.3f, 0.2f, -0.4f}};
    for (const Parameters& p : parameters)
    {
        RotationKeyTrack rotations;
        VectorKeyTrack vectors;
        for (int i = 0; i < 4; ++i)
        {
            const float time = static_cast<float>(i);
            rotations.SetKey(RotationKey(time, AboutY(angles[i]), p.continuity, p.tension, p.bias));
            vectors.SetKey(PositionKey(time, Vector3(angles[i], 0, 0), p.continuity, p.tension, p.bias));
        }
        // Only the middle segment [1, 2], where both tangents come from neighbouring keys, is
        // compared, to within 0.05 degrees.
        for (float t = 1.0f; t <= 2.0f; t += 0.125f)
        {
            Quaternion q;
            ASSERT_TRUE(rotations.EvaluateRotation(t, q));
            EXPECT_NEAR(AngleAboutY(q), XAt(vectors, t), 0.05f)
                << "t " << t << " c " << p.continuity << " t " << p.tension << " b " << p.bias;
        }
    }
}

TEST(KeyTrackTest, NegatedKeysGiveTheSameMatrices)
{
    const Quaternion keys[] = {AboutY(0), AboutY(70), AboutY(150), AboutY(200)};
    RotationTrack plain;
    RotationTrack negated;
    for (int i = 0; i < 4; ++i)
    {
        const float time = static_cast<float>(i);
        const Quaternion& q = keys[i];
        plain.SetKey(RotationKey(time, q, 0.2f, 0.1f, -0.3f));
        // q and -q are the same rotation, so flipping every odd key must not change any matrix,
        // whether before, between or after the keys.
        const Quaternion flipped = i % 2 == 1 ? Quaternion(-q.x, -q.y, -q.z, -q.w) : q;
        negated.SetKey(RotationKey(time, flipped, 0.2f, 0.1f, -0.3f));
    }
    // Runs from before the first key to past the last, so the held ends are compared too.
    for (float t = -0.5f; t <= 3.5f; t += 0.1f)
    {
        Matrix a, b;
        ASSERT_TRUE(plain.Evaluate(t, a));
        ASSERT_TRUE(negated.Evaluate(t, b));
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_NEAR(a.m[row][column], b.m[row][column], 1e-5f) << "t " << t;
    }
}

TEST(KeyTrackTest, TracksAsMatrixSources)
{
    PositionTrack position;
    ScaleTrack scale;
    RotationTrack rotation;
    Matrix m;
    // Without keys, none of the matrix-source tracks yields a matrix.
    EXPECT_FALSE(position.Evaluate(0, m));
    EXPECT_FALSE(scale.Evaluate(0, m));
    EXPECT_FALSE(rotation.Evaluate(0, m));

    position.SetKey(PositionKey(0, Vector3(1, 2, 3)));
    ASSERT_TRUE(position.Evaluate(0, m));
    EXPECT_EQ(m.kind, Matrix::KindTranslation);
    EXPECT_EQ(m.valid, 1);
    EXPECT_EQ(Vector3(m.m[3][0], m.m[3][1], m.m[3][2]), Vector3(1, 2, 3));

    scale.SetKey(PositionKey(0, Vector3(2, 3, 4)));
    ASSERT_TRUE(scale.Evaluate(0, m));
    EXPECT_EQ(m.kind, Matrix::KindScale);
    // A scale track puts its key on the diagonal.
    EXPECT_EQ(Vector3(m.m[0][0], m.m[1][1], m.m[2][2]), Vector3(2, 3, 4));

    rotation.SetKey(RotationKey(0, AboutY(90)));
    ASSERT_TRUE(rotation.Evaluate(0, m));
    EXPECT_EQ(m.kind, Matrix::KindGeneral);
    EXPECT_EQ(m.valid, 1);
    EXPECT_NEAR(m.m[0][2], -1.0f, 1e-6f);  // +x turns to -z

    // A plain key track has keys but no matrix.
    VectorKeyTrack plain = ScalarTrack({1, 2});
    EXPECT_FALSE(plain.Evaluate(0, m));
}

TEST(KeyTrackTest, CastAnswersTheTrackItsVariantAndObject)
{
    PositionTrack position;
    RotationTrack rotation;
    Object* object = &position;
    void* out = nullptr;
    EXPECT_TRUE(object->Cast(TypeRegistry::TypeId<PositionTrack>(), out));
    EXPECT_EQ(out, &position);
    EXPECT_TRUE(object->Cast(TypeRegistry::TypeId<VectorKeyTrack>(), out));
    // For VectorKeyTrack, the base pointer that comes back is the adjusted one.
    EXPECT_EQ(out, static_cast<VectorKeyTrack*>(&position));
    EXPECT_TRUE(object->Cast(TypeRegistry::TypeId<Object>(), out));
    out = nullptr;
    EXPECT_FALSE(object->Cast(TypeRegistry::TypeId<RotationKeyTrack>(), out));
    EXPECT_FALSE(object->Cast(TypeRegistry::TypeId<ScaleTrack>(), out));
    // Failed casts leave out as it was.
    EXPECT_EQ(out, nullptr);

    object = &rotation;
    EXPECT_TRUE(object->Cast(TypeRegistry::TypeId<RotationKeyTrack>(), out));
    // A rotation track does not answer as a vector track.
    EXPECT_FALSE(object->Cast(TypeRegistry::TypeId<VectorKeyTrack>(), out));
}

}  // namespace
