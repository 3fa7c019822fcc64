#pragma once

#include <vector>

#include "VillageModel.h"

namespace varnholm::media
{

struct PackSettings
{
    int pageSize = 1024;
    int maxPages = 8;
    int padding = 2;  // texels kept free round each chart (so at least twice this between two)
    float density = 0.5f;  // texels per unit for patches that do not set their own
    int regionSize = 700;  // charts of one region of the village are packed together
};

// Where one patch's chart lies: its page and its texel rectangle (padding included).
struct ChartPlacement
{
    size_t part = 0, patch = 0;
    int page = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

struct PackedCharts
{
    int pages = 0;
    std::vector<ChartPlacement> charts;
    // The block every page keeps for shaded patches.
    int shadeX = 0, shadeY = 0, shadeSize = 0;
};

// Lays every light-mapped patch of the model out on light-map pages and rewrites its vertices'
// light-map coordinates from chart units to page coordinates (0..1). Shaded patches take the
// shade block of page 0. Throws std::runtime_error when the charts do not fit in maxPages.
PackedCharts PackCharts(VillageModel& model, const PackSettings& settings);

}  // namespace varnholm::media
