#pragma once

#include <cstdint>
#include <vector>

#include "Bitmap.h"
#include "ChartPacker.h"
#include "RayTracer.h"
#include "VillageModel.h"

namespace varnholm::media
{

// How the light maps are lit. Colours are light-map multipliers: 1 leaves the base texture as
// it is (the page stores 128), 2 doubles it (255).
struct BakeSettings
{
    Vec3 sky;            // cool light from the whole sky, shaded by ambient occlusion
    Vec3 bounce;         // light thrown back up by the snow, onto walls and undersides
    int aoSamples = 16;
    float aoDistance = 90;
    Vec3 moonDirection;  // towards the moon
    Vec3 moon;
    float moonSoftness = 0.02f;  // radius of the disc shadow rays aim at, in radians
    float lampFalloff = 40;    // distance at which a lamp's light has fallen to half
    float windowFalloff = 18;
    float shade = 0.35f;       // the shade block's light as a share of the sky's
    uint64_t seed = 1;
};

// The occluders of the bake: every charted surface that casts shadows (glass and a lantern's
// own frame do not).
RayTracer BuildOccluders(const VillageModel& model);

// Bakes every page: each chart's texels lit from the surface point they show, the gaps round
// the charts filled from their edges, the rest black. The result does not depend on the
// number of threads.
std::vector<Bitmap> BakeLightMaps(const VillageModel& model, const PackedCharts& charts, const RayTracer& occluders,
                                  const BakeSettings& settings, int pageSize, int padding);

}  // namespace varnholm::media
