#include "scene/KeySegment.h"

#include <cmath>

namespace
{

// Shorter than this, a segment has no length to interpolate over.
constexpr float kDegenerateLength = 0.0001f;
// One third as the stored data's tools computed it.
constexpr float kThird = 0.33333334f;

// Where time lies between t0 (0) and t1 (1).
float Fraction(float time, float t0, float t1)
{
    return (time - t0) / (t1 - t0);
}

bool IsDegenerate(float t0, float t1)
{
    return std::fabs(t0 - t1) <= kDegenerateLength;
}

// The tangent at key P between its neighbours A and C. The outgoing tangent
// weighs the half difference h with 1 + continuity, the incoming one with
// 1 - continuity, so continuity +1 makes the tangents point straight at the
// neighbouring keys.
Vector3 KeyTangent(const Vector3& a, const AnimationKey& key, const Vector3& c, bool outgoing)
{
    const Vector3 p = key.GetPosition();
    const Vector3 d1 = (1.0f + key.bias) * (p - a);
    const Vector3 d2 = (1.0f - key.bias) * (c - p);
    const Vector3 h = 0.5f * (d2 - d1);
    const float weight = outgoing ? 1.0f + key.continuity : 1.0f - key.continuity;
    return (1.0f - key.tension) * (d1 + weight * h);
}

Quaternion Slerp(const Quaternion& from, const Quaternion& to, float t)
{
    Quaternion out;
    D3DXQuaternionSlerp(&out, &from, &to, t);
    return out;
}

// The inner Bezier control beside the key whose neighbours are A and C: the
// rotation counterpart of KeyTangent, a third of the tangent away from the key.
Quaternion KeyControl(const Quaternion& a, const AnimationKey& key, const Quaternion& c, bool outgoing)
{
    const Quaternion q = key.GetRotation();
    const Quaternion towardsPrevious = Slerp(q, a, -(1.0f + key.bias) * kThird);
    const Quaternion towardsNext = Slerp(q, c, (1.0f - key.bias) * kThird);
    if (outgoing)
        return Slerp(q, Slerp(towardsPrevious, towardsNext, (1.0f + key.continuity) / 2.0f),
                     1.0f - key.tension);
    return Slerp(q, Slerp(towardsPrevious, towardsNext, (1.0f - key.continuity) / 2.0f), key.tension - 1.0f);
}

}  // namespace

VectorSegment VectorSegment::Build(const AnimationKey* before, const AnimationKey& first,
                                   const AnimationKey& second, const AnimationKey* after)
{
    VectorSegment segment;
    segment.t0 = first.time;
    segment.t1 = second.time;
    segment.p0 = first.GetPosition();
    segment.p1 = second.GetPosition();
    const Vector3 step = segment.p1 - segment.p0;
    if (before != nullptr && after != nullptr)
    {
        segment.m0 = KeyTangent(before->GetPosition(), first, segment.p1, true);
        segment.m1 = KeyTangent(segment.p0, second, after->GetPosition(), false);
    }
    else if (after != nullptr)
    {
        segment.m1 = KeyTangent(segment.p0, second, after->GetPosition(), false);
        segment.m0 = (1.0f - first.tension) * (1.5f * step - 0.5f * segment.m1);
    }
    else if (before != nullptr)
    {
        segment.m0 = KeyTangent(before->GetPosition(), first, segment.p1, true);
        segment.m1 = (1.0f - second.tension) * (1.5f * step + 0.5f * segment.m0);
    }
    else
    {
        segment.m0 = step;
        segment.m1 = step;
    }
    return segment;
}

Vector3 VectorSegment::Evaluate(float time, bool linear) const
{
    if (IsDegenerate(t0, t1))
        return p0;
    const float f = Fraction(time, t0, t1);
    if (linear)
        return p0 + f * (p1 - p0);
    const float f2 = f * f;
    const float f3 = f2 * f;
    return (2.0f * f3 - 3.0f * f2 + 1.0f) * p0 + (3.0f * f2 - 2.0f * f3) * p1 + (f3 - 2.0f * f2 + f) * m0 +
           (f3 - f2) * m1;
}

RotationSegment RotationSegment::Build(const AnimationKey* before, const AnimationKey& first,
                                       const AnimationKey& second, const AnimationKey* after)
{
    RotationSegment segment;
    segment.t0 = first.time;
    segment.t1 = second.time;
    segment.q0 = first.GetRotation();
    segment.q1 = second.GetRotation();
    if (before != nullptr)
    {
        segment.a = KeyControl(before->GetRotation(), first, segment.q1, true);
    }
    else if (after != nullptr)
    {
        const float t = (1.0f + first.continuity * first.bias) * (1.0f - first.tension) * kThird;
        segment.a = Slerp(segment.q0, segment.q1, t);
    }
    else
    {
        segment.a = segment.q0;
    }
    if (after != nullptr)
    {
        segment.b = KeyControl(segment.q0, second, after->GetRotation(), false);
    }
    else if (before != nullptr)
    {
        const float t = (1.0f - second.continuity * second.bias) * (1.0f - second.tension) * kThird;
        segment.b = Slerp(segment.q1, segment.q0, t);
    }
    else
    {
        segment.b = segment.q1;
    }
    return segment;
}

Quaternion RotationSegment::Evaluate(float time, bool linear) const
{
    if (IsDegenerate(t0, t1))
        return q0;
    const float f = Fraction(time, t0, t1);
    if (linear)
        return Slerp(q0, q1, f);
    const Quaternion a1 = Slerp(q0, a, f);
    const Quaternion a2 = Slerp(a, b, f);
    const Quaternion a3 = Slerp(b, q1, f);
    return Slerp(Slerp(a1, a2, f), Slerp(a2, a3, f), f);
}
