/*
 * Evaluates key tracks with D3DX quaternion math. The constructor sorts keys by time and drops
 * duplicates, and Around finds the pair of keys bracketing a time by binary search. Position and
 * Rotation first settle empty, out-of-range and coincident cases, then interpolate. They use
 * tangents from VectorTangents or control quaternions from RotationControls, built from the
 * neighbouring keys, with a one-sided rule where a segment has no neighbour. QuaternionFrame and
 * QuaternionLookingAlong convert between quaternions and direction and up vectors.
 */
#include "KeySampler.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <d3dx9math.h>

namespace varnholm::media
{
namespace
{

// Control quaternions sit a third of the way along, as the inner points of a cubic Bezier.
constexpr float kThird = 0.33333334f;

Vec3 ValueOf(const AnimationKeyRecord& key)
{
    return Vec3(key.value[0], key.value[1], key.value[2]);
}

D3DXQUATERNION QuaternionOf(const AnimationKeyRecord& key)
{
    return D3DXQUATERNION(key.value[0], key.value[1], key.value[2], key.value[3]);
}

D3DXQUATERNION Slerp(const D3DXQUATERNION& a, const D3DXQUATERNION& b, float t)
{
    D3DXQUATERNION out;
    D3DXQuaternionSlerp(&out, &a, &b, t);
    return out;
}

// Tangents of key P between A (before) and C (after), by P's continuity, tension and bias.
void VectorTangents(const AnimationKeyRecord& a, const AnimationKeyRecord& p, const AnimationKeyRecord& c,
                    Vec3& outgoing, Vec3& incoming)
{
    // d1 and d2 are the biased differences into and out of P, and h is half their difference. For
    // example, with values 0, 1, 3 and zero parameters: d1 = 1, d2 = 2, h = 0.5, so both tangents
    // are 1.5. With continuity 1 instead, outgoing becomes d2 = 2 and incoming d1 = 1.
    const Vec3 d1 = (ValueOf(p) - ValueOf(a)) * (1 + p.bias);
    const Vec3 d2 = (ValueOf(c) - ValueOf(p)) * (1 - p.bias);
    const Vec3 h = (d2 - d1) * 0.5f;
    outgoing = (d1 + h * (1 + p.continuity)) * (1 - p.tension);
    incoming = (d1 + h * (1 - p.continuity)) * (1 - p.tension);
}

void RotationControls(const AnimationKeyRecord& a, const AnimationKeyRecord& p, const AnimationKeyRecord& c,
                      D3DXQUATERNION& outgoing, D3DXQUATERNION& incoming)
{
    const D3DXQUATERNION q = QuaternionOf(p);
    // s1 uses a negative parameter, so it lies on the side away from A. s2 is a third of the way
    // toward C, both scaled by bias. The outgoing control blends s1 and s2 by continuity. The
    // incoming control uses the blend of the opposite weight with parameter tension - 1, so it
    // falls on the other side of q.
    const D3DXQUATERNION s1 = Slerp(q, QuaternionOf(a), -(1 + p.bias) * kThird);
    const D3DXQUATERNION s2 = Slerp(q, QuaternionOf(c), (1 - p.bias) * kThird);
    outgoing = Slerp(q, Slerp(s1, s2, (1 + p.continuity) / 2), 1 - p.tension);
    incoming = Slerp(q, Slerp(s1, s2, (1 - p.continuity) / 2), p.tension - 1);
}

}  // namespace

KeySampler::KeySampler(const std::vector<AnimationKeyRecord>& keys)
{
    // Map assignment keeps the last key given for each exact time, and iterating the map yields
    // ascending times. Around's lower_bound depends on keys_ being sorted.
    std::map<float, AnimationKeyRecord> byTime;
    for (const AnimationKeyRecord& key : keys)
        byTime[key.time] = key;
    for (const auto& [time, key] : byTime)
        keys_.push_back(key);
}

void KeySampler::Around(float time, int& k1, int& k2) const
{
    // Finds the first key at or after time. With times {0, 1, 2}: t = 1.5 gives k1 = 1, k2 = 2; t
    // = 1 gives k1 = k2 = 1; t = -1 gives k1 = -1, k2 = 0; t = 3 gives k1 = 2, k2 = -1.
    const auto after = std::lower_bound(keys_.begin(), keys_.end(), time,
                                        [](const AnimationKeyRecord& key, float t) { return key.time < t; });
    k2 = after == keys_.end() ? -1 : int(after - keys_.begin());
    if (k2 >= 0 && keys_[size_t(k2)].time == time)
        k1 = k2;
    else
        k1 = int(after - keys_.begin()) - 1;
}

Vec3 KeySampler::Position(float time) const
{
    if (keys_.empty())
        return Vec3();
    int k1 = 0, k2 = 0;
    Around(time, k1, k2);
    // Before the first key the first key's value holds, and after the last key the last key's
    // value holds.
    if (k1 < 0)
        return ValueOf(keys_[size_t(k2)]);
    if (k2 < 0 || k1 == k2)
        return ValueOf(keys_[size_t(k1)]);
    const AnimationKeyRecord& key1 = keys_[size_t(k1)];
    const AnimationKeyRecord& key2 = keys_[size_t(k2)];
    const Vec3 p0 = ValueOf(key1), p1 = ValueOf(key2);
    // Only exact duplicate times were merged, so keys closer than 0.0001 are treated as one to
    // avoid dividing by a tiny spacing.
    if (std::fabs(key1.time - key2.time) <= 0.0001f)
        return p0;
    const bool hasBefore = k1 > 0;
    const bool hasAfter = size_t(k2) + 1 < keys_.size();
    Vec3 m0, m1, unused;
    if (hasBefore && hasAfter)
    {
        VectorTangents(keys_[size_t(k1 - 1)], key1, key2, m0, unused);
        VectorTangents(key1, key2, keys_[size_t(k2 + 1)], unused, m1);
    }
    else if (hasAfter)
    {
        VectorTangents(key1, key2, keys_[size_t(k2 + 1)], unused, m1);
        // With no key before K1, m0 is derived from the chord and m1 as a natural end tangent,
        // then scaled by K1's tension. The branch below mirrors this at the end of the track.
        m0 = ((p1 - p0) * 1.5f - m1 * 0.5f) * (1 - key1.tension);
    }
    else if (hasBefore)
    {
        VectorTangents(keys_[size_t(k1 - 1)], key1, key2, m0, unused);
        m1 = ((p1 - p0) * 1.5f + m0 * 0.5f) * (1 - key2.tension);
    }
    else
    {
        // With only two keys both tangents equal the chord, and the Hermite sum reduces to p0 + f
        // × (p1 - p0), a straight line.
        m0 = m1 = p1 - p0;
    }
    // f runs from 0 at K1 to 1 at K2. The tangents are not rescaled by the spacing, so segments of
    // different lengths shape the curve differently.
    const float f = (time - key1.time) / (key2.time - key1.time);
    const float f2 = f * f, f3 = f2 * f;
    // Cubic Hermite basis: it gives p0 at f = 0 and p1 at f = 1, with slopes m0 and m1 there.
    return p0 * (2 * f3 - 3 * f2 + 1) + p1 * (3 * f2 - 2 * f3) + m0 * (f3 - 2 * f2 + f) + m1 * (f3 - f2);
}

std::array<float, 4> KeySampler::Rotation(float time) const
{
    if (keys_.empty())
        return {0, 0, 0, 1};
    int k1 = 0, k2 = 0;
    Around(time, k1, k2);
    if (k1 < 0)
        return keys_[size_t(k2)].value;
    if (k2 < 0 || k1 == k2)
        return keys_[size_t(k1)].value;
    const AnimationKeyRecord& key1 = keys_[size_t(k1)];
    const AnimationKeyRecord& key2 = keys_[size_t(k2)];
    if (std::fabs(key1.time - key2.time) <= 0.0001f)
        return key1.value;
    const D3DXQUATERNION q0 = QuaternionOf(key1), q1 = QuaternionOf(key2);
    const bool hasBefore = k1 > 0;
    const bool hasAfter = size_t(k2) + 1 < keys_.size();
    D3DXQUATERNION a = q0, b = q1, unused;
    // a is the control after q0 and b the control before q1. Without a neighbour key, a control is
    // a slerp part of the way toward the other key. For example, with zero parameters a =
    // Slerp(q0, q1, 1/3).
    if (hasBefore)
        RotationControls(keys_[size_t(k1 - 1)], key1, key2, a, unused);
    else if (hasAfter)
        a = Slerp(q0, q1, (1 + key1.continuity * key1.bias) * (1 - key1.tension) * kThird);
    if (hasAfter)
        RotationControls(key1, key2, keys_[size_t(k2 + 1)], unused, b);
    else if (hasBefore)
        b = Slerp(q1, q0, (1 - key2.continuity * key2.bias) * (1 - key2.tension) * kThird);
    const float f = (time - key1.time) / (key2.time - key1.time);
    // De Casteljau evaluation of the cubic Bezier q0, a, b, q1 with slerp in place of linear
    // blends: three first-level points, then two, then the result.
    const D3DXQUATERNION a1 = Slerp(q0, a, f), a2 = Slerp(a, b, f), a3 = Slerp(b, q1, f);
    const D3DXQUATERNION result = Slerp(Slerp(a1, a2, f), Slerp(a2, a3, f), f);
    return {result.x, result.y, result.z, result.w};
}

void QuaternionFrame(const std::array<float, 4>& q, Vec3& direction, Vec3& up)
{
    const D3DXQUATERNION quaternion(q[0], q[1], q[2], q[3]);
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &quaternion);
    // Row vectors: (0, 0, 1) x M is the third row, (0, 1, 0) x M the second.
    direction = Vec3(m._31, m._32, m._33);
    up = Vec3(m._21, m._22, m._23);
}

std::array<float, 4> QuaternionLookingAlong(const Vec3& direction, const Vec3& worldUp)
{
    // right is the zero vector if direction is parallel to worldUp, so such directions give no
    // usable frame.
    const Vec3 forward = Normalize(direction);
    const Vec3 right = Normalize(Cross(worldUp, forward));
    // forward and right are orthonormal, so up is already unit length.
    const Vec3 up = Cross(forward, right);
    // The rotation matrix has the rows right, up, forward; its quaternion in the engine's
    // (row-vector) convention.
    const float m[3][3] = {{right.x, right.y, right.z}, {up.x, up.y, up.z}, {forward.x, forward.y, forward.z}};
    // The branch is chosen by the largest of the trace and the diagonal entries, which keeps s
    // away from zero. For example, direction (0, 0, 1) with worldUp (0, 1, 0) gives the identity
    // matrix: trace 3, s = 4, q = (0, 0, 0, 1).
    const float trace = m[0][0] + m[1][1] + m[2][2];
    std::array<float, 4> q{};
    if (trace > 0)
    {
        const float s = std::sqrt(trace + 1) * 2;
        q = {(m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s, (m[0][1] - m[1][0]) / s, s / 4};
    }
    else if (m[0][0] > m[1][1] && m[0][0] > m[2][2])
    {
        const float s = std::sqrt(1 + m[0][0] - m[1][1] - m[2][2]) * 2;
        q = {s / 4, (m[0][1] + m[1][0]) / s, (m[2][0] + m[0][2]) / s, (m[1][2] - m[2][1]) / s};
    }
    else if (m[1][1] > m[2][2])
    {
        const float s = std::sqrt(1 + m[1][1] - m[0][0] - m[2][2]) * 2;
        q = {(m[0][1] + m[1][0]) / s, s / 4, (m[1][2] + m[2][1]) / s, (m[2][0] - m[0][2]) / s};
    }
    else
    {
        const float s = std::sqrt(1 + m[2][2] - m[0][0] - m[1][1]) * 2;
        q = {(m[2][0] + m[0][2]) / s, (m[1][2] + m[2][1]) / s, s / 4, (m[0][1] - m[1][0]) / s};
    }
    // Renormalising absorbs rounding from the square root and divisions.
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (float& component : q)
        component /= length;
    return q;
}

}  // namespace varnholm::media
