/*
 * Gathers each unshaded, non-empty patch of every non-glass part as a rectangle sized from its
 * light-map coordinate bounds and texel density, packs these charts onto square pages with a
 * skyline packer, and rewrites the vertices' light coordinates into page coordinates. Page 0 takes
 * the shade block first, before any chart. Once packing is done, shaded patches of charted parts
 * are pointed at the middle of that block. Charts are sorted by region and size, then each is
 * tried on the current page, then on earlier pages, then on a new page.
 */
#include "ChartPacker.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace varnholm::media
{
namespace
{

// Glass parts get no chart: their patches are neither packed nor given the shade block.
bool Charted(const Part& part)
{
    return part.kind != SurfaceKind::Glass;
}

// Bottom-left skyline packing of rectangles into one page.
class Skyline
{
public:
    // heights_ holds the filled height of each of the size_ columns; a new page starts with every
    // column at 0.
    explicit Skyline(int size) : size_(size), heights_(size_t(size), 0) {}

    // Places a w x h rectangle where its top edge ends lowest; false when it does not fit.
    bool Place(int w, int h, int& x, int& y)
    {
        // bestTop starts past the page, so any fitting spot wins, and the strict comparison keeps
        // the leftmost of equal spots. Example: heights 0,0,3,3 and a 2 x 2 rectangle give a top
        // edge of 2 at x 0 and 5 at x 2, so the result is x 0, y 0.
        int bestX = -1, bestTop = size_ + 1;
        for (int at = 0; at + w <= size_;)
        {
            int top = 0;
            for (int i = at; i < at + w; ++i)
                top = std::max(top, heights_[size_t(i)]);
            if (top + h <= size_ && top + h < bestTop)
            {
                bestTop = top + h;
                bestX = at;
            }
            // Jump to the next change of height.
            int next = at + 1;
            while (next < size_ && heights_[size_t(next)] == heights_[size_t(at)])
                ++next;
            at = next;
        }
        if (bestX < 0)
            return false;
        x = bestX;
        // y is the highest filled column under the span, and the whole span is raised to the top
        // edge, so gaps under lower columns in the span are lost to later charts.
        y = bestTop - h;
        for (int i = x; i < x + w; ++i)
            heights_[size_t(i)] = bestTop;
        return true;
    }

private:
    int size_;
    std::vector<int> heights_;
};

struct Pending
{
    size_t part, patch;
    float minU, minV;
    float density;
    int width, height;  // with padding
    // Key of the region cell holding the patch's vertex centre, ordered by z row, then x column.
    int region;
};

}  // namespace

PackedCharts PackCharts(VillageModel& model, const PackSettings& settings)
{
    PackedCharts packed;
    // With the default padding of 2 the block is 8 texels square, and since it is placed first on
    // an empty page it lands at 0, 0.
    packed.shadeSize = 4 + 2 * settings.padding;
    std::vector<Pending> pending;
    for (size_t p = 0; p < model.parts.size(); ++p)
    {
        Part& part = model.parts[p];
        if (!Charted(part))
            continue;
        for (size_t c = 0; c < part.patches.size(); ++c)
        {
            Patch& patch = part.patches[c];
            // Shaded patches get the shade block after packing; patches without vertices have no
            // bounds to chart.
            if (patch.shaded || patch.vertices.empty())
                continue;
            float minU = 1e30f, minV = 1e30f, maxU = -1e30f, maxV = -1e30f;
            Vec3 centre;
            for (const SceneVertex& v : patch.vertices)
            {
                minU = std::min(minU, v.lightUv[0]);
                maxU = std::max(maxU, v.lightUv[0]);
                minV = std::min(minV, v.lightUv[1]);
                maxV = std::max(maxV, v.lightUv[1]);
                centre += Vec3(v.position[0], v.position[1], v.position[2]);
            }
            centre = centre / float(patch.vertices.size());
            float density = patch.density > 0 ? patch.density : settings.density;
            // Charts too large for a page are scaled down. Example: page 1024 and padding 2 give a
            // limit of 1018. An extent of 3000 units at 0.5 would need 1500 texels, so density
            // becomes 1018 / 3000 and the width becomes 1018 + 1 + 4 = 1023.
            const int limit = settings.pageSize - 2 * settings.padding - 2;
            const float extent = std::max(maxU - minU, maxV - minV);
            if (extent * density > float(limit))
                density = float(limit) / extent;
            const int w = int(std::ceil((maxU - minU) * density)) + 1 + 2 * settings.padding;
            const int h = int(std::ceil((maxV - minV) * density)) + 1 + 2 * settings.padding;
            const int rx = int(std::floor(centre.x / float(settings.regionSize)));
            const int rz = int(std::floor(centre.z / float(settings.regionSize)));
            // With regionSize 700, a centre at x 1500 and z -200 gives rx 2, rz -1 and key 63 *
            // 128 + 66; keys stay distinct while rx and rz lie from -64 to 63.
            pending.push_back({p, c, minU, minV, density, w, h, (rz + 64) * 128 + (rx + 64)});
        }
    }
    // Region by region, tallest first: neighbours share pages, and pages fill well.
    std::stable_sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) {
        if (a.region != b.region)
            return a.region < b.region;
        return a.height > b.height || (a.height == b.height && a.width > b.width);
    });
    std::vector<Skyline> pages;
    pages.emplace_back(settings.pageSize);
    {
        int x = 0, y = 0;
        pages[0].Place(packed.shadeSize, packed.shadeSize, x, y);
        packed.shadeX = x;
        packed.shadeY = y;
    }
    // Earlier pages are still tried, so small charts can fill gaps left on them.
    int current = 0;
    for (const Pending& chart : pending)
    {
        int x = 0, y = 0, page = -1;
        // The current page first, then earlier ones, then a new page.
        if (pages[size_t(current)].Place(chart.width, chart.height, x, y))
            page = current;
        for (int earlier = 0; page < 0 && earlier < current; ++earlier)
            if (pages[size_t(earlier)].Place(chart.width, chart.height, x, y))
                page = earlier;
        if (page < 0)
        {
            if (int(pages.size()) >= settings.maxPages)
                throw std::runtime_error("light maps: the charts need more than " +
                                         std::to_string(settings.maxPages) + " pages");
            pages.emplace_back(settings.pageSize);
            current = int(pages.size()) - 1;
            if (!pages.back().Place(chart.width, chart.height, x, y))
                throw std::runtime_error("light maps: a chart larger than a page");
            page = current;
        }
        Patch& patch = model.parts[chart.part].patches[chart.patch];
        patch.page = page;
        const float scale = 1.0f / float(settings.pageSize);
        for (SceneVertex& v : patch.vertices)
        {
            // The page texel is the chart corner plus padding plus the offset from the chart
            // minimum times density, plus half a texel to centre it, all divided by pageSize.
            // Example: x 10, padding 2 and an offset of 4 units at 0.5 give (12 + 2 + 0.5) / 1024.
            v.lightUv[0] = (float(x + settings.padding) + (v.lightUv[0] - chart.minU) * chart.density + 0.5f) * scale;
            v.lightUv[1] = (float(y + settings.padding) + (v.lightUv[1] - chart.minV) * chart.density + 0.5f) * scale;
        }
        packed.charts.push_back({chart.part, chart.patch, page, x, y, chart.width, chart.height});
    }
    packed.pages = int(pages.size());
    // Shaded patches: every vertex at the middle of page 0's shade block.
    const float shadeU = (float(packed.shadeX) + float(packed.shadeSize) / 2) / float(settings.pageSize);
    const float shadeV = (float(packed.shadeY) + float(packed.shadeSize) / 2) / float(settings.pageSize);
    for (Part& part : model.parts)
        for (Patch& patch : part.patches)
            if (Charted(part) && patch.shaded)
            {
                patch.page = 0;
                for (SceneVertex& v : patch.vertices)
                    v.lightUv = {shadeU, shadeV};
            }
    return packed;
}

}  // namespace varnholm::media
