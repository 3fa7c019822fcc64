/*
 * Wraps the engine's CameraPath so the tool samples camera frames with the same key tracks and
 * splines, and builds look-along quaternions. The constructor loads the position and rotation
 * keys; At evaluates the path at a time and reads its position, direction and up.
 */
#include "PathSampler.h"

#include <cmath>

#include "foundation/Matrix.h"
#include "scene/CameraPath.h"

namespace varnholm::media
{

PathSampler::PathSampler(const std::vector<AnimationKey>& positions, const std::vector<AnimationKey>& rotations)
    : path_(std::make_unique<CameraPath>())
{
    for (const AnimationKey& key : positions)
        path_->GetPositionTrack().SetKey(key);
    for (const AnimationKey& key : rotations)
        path_->GetRotationTrack().SetKey(key);
}

PathSampler::~PathSampler() = default;

PathSampler::Frame PathSampler::At(float time) const
{
    Matrix matrix;
    // The matrix is not used further; the frame is read from the path's getters after evaluating
    // at this time.
    path_->Evaluate(time, matrix);
    const Vector3& p = path_->GetPosition();
    const Vector3& d = path_->GetDirection();
    const Vector3& u = path_->GetUp();
    return {Vec3(p.x, p.y, p.z), Vec3(d.x, d.y, d.z), Vec3(u.x, u.y, u.z)};
}

std::array<float, 4> QuaternionLookingAlong(const Vec3& direction, const Vec3& worldUp)
{
    const Vec3 forward = Normalize(direction);
    const Vec3 right = Normalize(Cross(worldUp, forward));
    const Vec3 up = Cross(forward, right);
    // The rotation matrix has the rows right, up, forward; its quaternion in the engine's
    // row-vector convention.
    const float m[3][3] = {{right.x, right.y, right.z}, {up.x, up.y, up.z}, {forward.x, forward.y, forward.z}};
    // Matrix-to-quaternion conversion: a positive trace uses the w branch, otherwise the largest
    // diagonal picks the component taken from the square root, keeping s away from zero. Direction
    // (0,0,1) gives the identity: trace 3, s 4, q=(0,0,0,1).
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
    // Renormalised to remove float error from the conversion.
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (float& component : q)
        component /= length;
    return q;
}

}  // namespace varnholm::media
