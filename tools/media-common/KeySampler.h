#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "VectorMath.h"

namespace varnholm::media
{

// One key as camera paths and animation tracks store it: 32 bytes, the time, four values
// (x, y, z, 0 for a position; the quaternion x, y, z, w for a rotation), then continuity,
// tension and bias.
struct AnimationKeyRecord
{
    float time = 0;
    std::array<float, 4> value{};
    float continuity = 0;
    float tension = 0;
    float bias = 0;
};
static_assert(sizeof(AnimationKeyRecord) == 32);

// Evaluates a track of keys exactly as the engine's key tracks do: a cubic Hermite spline for
// positions (tangents from the neighbouring keys' values, not scaled by the key spacing) and a
// Bezier of repeated slerps for rotations, both shaped by each key's continuity, tension and
// bias; before the first key and after the last the end key's value.
class KeySampler
{
public:
    // keys: any order; a later key at an equal time replaces an earlier one.
    explicit KeySampler(const std::vector<AnimationKeyRecord>& keys);

    bool Empty() const { return keys_.empty(); }
    float FirstTime() const { return keys_.front().time; }
    float LastTime() const { return keys_.back().time; }

    Vec3 Position(float time) const;
    // The rotation quaternion (x, y, z, w).
    std::array<float, 4> Rotation(float time) const;

private:
    // K1 (the last key at or before time) and K2 (the first at or after), -1 where none.
    void Around(float time, int& k1, int& k2) const;

    std::vector<AnimationKeyRecord> keys_;
};

// A camera's placement from a rotation quaternion, as the engine derives it: the direction is
// (0, 0, 1) and the up vector (0, 1, 0), each turned by the quaternion's rotation matrix.
void QuaternionFrame(const std::array<float, 4>& q, Vec3& direction, Vec3& up);
// The unit quaternion of the rotation that turns (0, 0, 1) to direction and (0, 1, 0) to the
// up vector orthogonal to direction nearest worldUp (no roll for worldUp = (0, 1, 0)).
std::array<float, 4> QuaternionLookingAlong(const Vec3& direction, const Vec3& worldUp = Vec3(0, 1, 0));

}  // namespace varnholm::media
