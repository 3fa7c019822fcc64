#pragma once

#include <array>
#include <memory>
#include <vector>

#include "VectorMath.h"
#include "scene/AnimationKey.h"

class CameraPath;

namespace varnholm::media
{

// Where a camera path puts the camera at a time, worked out by the engine's own CameraPath (its
// key tracks and their splines), exactly as the tour will play it.
class PathSampler
{
public:
    struct Frame
    {
        Vec3 position, direction, up;
    };

    PathSampler(const std::vector<AnimationKey>& positions, const std::vector<AnimationKey>& rotations);
    ~PathSampler();
    PathSampler(const PathSampler&) = delete;
    PathSampler& operator=(const PathSampler&) = delete;

    Frame At(float time) const;

private:
    std::unique_ptr<CameraPath> path_;
};

// The unit rotation quaternion (x, y, z, w) that turns (0, 0, 1) to direction and (0, 1, 0) to the
// up vector square to direction nearest worldUp: no roll for worldUp = (0, 1, 0).
std::array<float, 4> QuaternionLookingAlong(const Vec3& direction, const Vec3& worldUp = Vec3(0, 1, 0));

}  // namespace varnholm::media
