#pragma once

#include <vector>

#include "Bitmap.h"
#include "CameraPaths.h"
#include "VillagePlan.h"

namespace varnholm::media
{

// A map of the village seen from above (north up): snow, streets, the square, the church and
// houses, fences, pines, lamps, and the camera paths (walks bold, fly-overs thin, each in its
// own colour). extent: the half width of the area shown, in units.
Bitmap DrawPlan(const VillagePlan& plan, const std::vector<CameraPathKeys>& paths, int size, float extent);

}  // namespace varnholm::media
