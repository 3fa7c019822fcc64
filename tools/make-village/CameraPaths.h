#pragma once

#include <string>
#include <vector>

#include "PathSampler.h"
#include "VillagePlan.h"
#include "data/PropsNode.h"

namespace varnholm::media
{

// One camera path: key times from 0 at equal steps, the same for both tracks.
struct CameraPathKeys
{
    std::string file;  // "c01.cam"
    bool walk = true;
    std::vector<AnimationKey> positions, rotations;
    float Duration() const { return positions.empty() ? 0 : positions.back().time; }
};

// The nearest distance from a point to the plan's obstacles (the tool's stand-ins for the
// buildings, trees, posts and fences) and to the ground.
float ObstacleClearance(const VillagePlan& plan, const Vec3& p);

// Plans the walks and the fly-overs from paths.props; each is checked by sampling it as the
// engine will (clearance from the obstacles, a walk's view near its direction of travel, no
// roll). Throws std::runtime_error when a walk finds no route that passes.
std::vector<CameraPathKeys> PlanCameraPaths(const VillagePlan& plan, const PropsMap& paths);

}  // namespace varnholm::media
