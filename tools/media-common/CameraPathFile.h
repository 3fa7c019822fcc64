#pragma once
// Camera-path keys and the ".cam" file that holds them, shared by the village tool and the tests
// that write their own paths. The keys are the engine's own; whoever makes them links its scene
// library.

#include <array>
#include <vector>

#include "UdfWriter.h"
#include "VectorMath.h"
#include "scene/AnimationKey.h"

namespace varnholm::media
{

// A position key at p, with no continuity, tension or bias.
inline AnimationKey PositionKey(float time, const Vec3& p)
{
    AnimationKey key;
    key.InitPosition(time, p.x, p.y, p.z, 0, 0, 0);
    return key;
}

// A rotation key of quaternion q (x, y, z, w), with no continuity, tension or bias.
inline AnimationKey RotationKey(float time, const std::array<float, 4>& q)
{
    AnimationKey key;
    key.InitRotation(time, Quaternion(q[0], q[1], q[2], q[3]), 0, 0, 0);
    return key;
}

// The ".cam" file's tree: children "pos<i>" of type "pos" and "rot<i>" of type "rot", each one
// 32-byte key.
UdfNode CameraPathTree(const std::vector<AnimationKey>& positions, const std::vector<AnimationKey>& rotations);

}  // namespace varnholm::media
