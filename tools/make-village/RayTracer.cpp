/*
 * Builds a bounding volume hierarchy over a flat list of triangle corners and answers nearest-hit
 * and any-hit ray queries against it. The constructor fills order_ with triangle indices and
 * computes centroids_. Build then recursively splits ranges of order_ into nodes_, reordering
 * order_ so each leaf covers a contiguous run; nodes_[0] is the root, and the two children of an
 * inner node sit next to each other. Trace walks the tree with a fixed-size stack, nearer child
 * first, testing leaf triangles two-sided and narrowing the search distance with each hit. Nearest
 * and Occluded are its two instantiations.
 */
#include "RayTracer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varnholm::media
{
namespace
{

// Ranges of this many triangles or fewer become leaves.
constexpr uint32_t kLeafSize = 4;
// Centroids are binned per axis, giving 11 candidate split planes per axis.
constexpr int kBins = 12;

struct Box
{
    // Starts inverted so the first Grow sets both corners; Area reports 0 for a box never grown.
    Vec3 low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
    void Grow(const Vec3& p)
    {
        low = Min(low, p);
        high = Max(high, p);
    }
    void Grow(const Box& b)
    {
        low = Min(low, b.low);
        high = Max(high, b.high);
    }
    float Area() const
    {
        const Vec3 d = high - low;
        return d.x < 0 ? 0 : 2 * (d.x * d.y + d.y * d.z + d.z * d.x);
    }
};

// Slab test: the entry distance of the ray into the box, or infinity when it misses.
// scaled = origin * inverse, so each slab costs one multiply-subtract.
inline float EnterBox(const Vec3& low, const Vec3& high, const Vec3& inverse, const Vec3& scaled, float maxDistance)
{
    // Each slab distance is (plane - origin) / direction, computed as plane * inverse - scaled.
    const float ax = low.x * inverse.x - scaled.x, bx = high.x * inverse.x - scaled.x;
    const float ay = low.y * inverse.y - scaled.y, by = high.y * inverse.y - scaled.y;
    const float az = low.z * inverse.z - scaled.z, bz = high.z * inverse.z - scaled.z;
    // Entry is clamped to 0 so a ray starting inside the box enters at once; exit is capped at
    // maxDistance so boxes beyond the current nearest hit count as missed.
    const float t0 = std::max(std::max(std::min(ax, bx), std::min(ay, by)), std::max(std::min(az, bz), 0.0f));
    const float t1 = std::min(std::min(std::max(ax, bx), std::max(ay, by)), std::min(std::max(az, bz), maxDistance));
    return t0 <= t1 ? t0 : std::numeric_limits<float>::infinity();
}

}  // namespace

// Any trailing corners beyond a multiple of three are ignored.
RayTracer::RayTracer(std::vector<Vec3> corners) : corners_(std::move(corners))
{
    const uint32_t count = uint32_t(corners_.size() / 3);
    order_.resize(count);
    centroids_.resize(count);
    for (uint32_t t = 0; t < count; ++t)
    {
        order_[t] = t;
        centroids_[t] = (corners_[t * 3] + corners_[t * 3 + 1] + corners_[t * 3 + 2]) / 3.0f;
    }
    // Only an estimate; Build reaches nodes by index rather than by reference, so growth past it
    // is harmless.
    nodes_.reserve(count * 2 / kLeafSize + 16);
    // The root exists even with no triangles; Trace returns before reading it in that case.
    nodes_.emplace_back();
    if (count > 0)
        Build(0, 0, count, 0);
}

// Fills node 'index' with the range [first, first + count) of order_: a leaf, or a split by the
// surface-area heuristic over binned centroids into two children built the same way.
void RayTracer::Build(uint32_t index, uint32_t first, uint32_t count, int depth)
{
    Box bounds, centres;
    for (uint32_t i = first; i < first + count; ++i)
    {
        const uint32_t t = order_[i];
        for (int k = 0; k < 3; ++k)
            bounds.Grow(corners_[t * 3 + uint32_t(k)]);
        centres.Grow(centroids_[t]);
    }
    nodes_[index].low = bounds.low;
    nodes_[index].high = bounds.high;
    // The depth cap forces a leaf however many triangles remain. Each descent in Trace pops one
    // entry and pushes at most two, so its stack grows by at most one per level, which keeps it
    // within 128 entries.
    if (count <= kLeafSize || depth > 60)
    {
        nodes_[index].first = first;
        nodes_[index].count = count;
        return;
    }
    int bestAxis = -1;
    float bestCost = std::numeric_limits<float>::infinity();
    float bestSplit = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float low = centres.low[axis], high = centres.high[axis];
        // Axes where all centroids coincide cannot be split and are skipped.
        if (high - low < 1e-6f)
            continue;
        Box binBoxes[kBins];
        uint32_t binCounts[kBins] = {};
        const float scale = float(kBins) / (high - low);
        for (uint32_t i = first; i < first + count; ++i)
        {
            const uint32_t t = order_[i];
            // The clamp puts a centroid lying exactly at high into the last bin. For example, low
            // 0, high 12 and scale 1 send 12 to bin 11.
            const int bin = std::min(kBins - 1, int((centroids_[t][axis] - low) * scale));
            ++binCounts[bin];
            for (int k = 0; k < 3; ++k)
                binBoxes[bin].Grow(corners_[t * 3 + uint32_t(k)]);
        }
        // Costs of every split between bins: area of each side times its triangle count.
        float leftArea[kBins - 1];
        uint32_t leftCount[kBins - 1];
        Box running;
        uint32_t runningCount = 0;
        for (int b = 0; b < kBins - 1; ++b)
        {
            running.Grow(binBoxes[b]);
            runningCount += binCounts[b];
            leftArea[b] = running.Area();
            leftCount[b] = runningCount;
        }
        running = Box();
        runningCount = 0;
        // Sweeping from the right, split b puts bins [0, b) on the left and [b, kBins) on the
        // right; the costs are only compared, so no constant traversal term is added.
        for (int b = kBins - 1; b > 0; --b)
        {
            running.Grow(binBoxes[b]);
            runningCount += binCounts[b];
            const float cost = leftArea[b - 1] * float(leftCount[b - 1]) + running.Area() * float(runningCount);
            // Splits that leave either side empty are never chosen.
            if (leftCount[b - 1] > 0 && runningCount > 0 && cost < bestCost)
            {
                bestCost = cost;
                bestAxis = axis;
                // The plane sits at the bin boundary. For example, low 0, high 24, 12 bins (scale
                // 0.5) and b = 5 give 10.
                bestSplit = low + float(b) / scale;
            }
        }
    }
    uint32_t middle = first;
    if (bestAxis >= 0)
    {
        // Rounding at the plane can still send every centroid to one side; the check below catches
        // that.
        middle = uint32_t(std::partition(order_.begin() + first, order_.begin() + first + count,
                                         [&](uint32_t t) { return centroids_[t][bestAxis] < bestSplit; }) -
                          order_.begin());
    }
    if (middle == first || middle == first + count)
    {
        // Centroids that do not separate: split the range in half along the widest axis.
        const Vec3 extent = centres.high - centres.low;
        const int axis = extent.x > extent.y ? (extent.x > extent.z ? 0 : 2) : (extent.y > extent.z ? 1 : 2);
        // Since count exceeds kLeafSize here, the median split always leaves both halves
        // non-empty.
        middle = first + count / 2;
        std::nth_element(order_.begin() + first, order_.begin() + middle, order_.begin() + first + count,
                         [&](uint32_t a, uint32_t b) { return centroids_[a][axis] < centroids_[b][axis]; });
    }
    // Children are appended as an adjacent pair before recursing; the inner node records the left
    // one's index and count 0.
    const uint32_t left = uint32_t(nodes_.size());
    nodes_.emplace_back();
    nodes_.emplace_back();
    nodes_[index].first = left;
    nodes_[index].count = 0;
    Build(left, first, middle - first, depth + 1);
    Build(left + 1, middle, first + count - middle, depth + 1);
}

template <bool AnyHit>
bool RayTracer::Trace(const Vec3& origin, const Vec3& direction, float maxDistance, Hit* hit) const
{
    if (corners_.empty())
        return false;
    // Zero components become a signed 1e-20, giving a huge finite inverse instead of an infinity;
    // copysign keeps -0 on the negative side.
    auto invert = [](float d) { return 1.0f / (std::fabs(d) > 1e-20f ? d : std::copysign(1e-20f, d)); };
    const Vec3 inverse(invert(direction.x), invert(direction.y), invert(direction.z));
    const Vec3 scaled = origin * inverse;
    constexpr float kMiss = std::numeric_limits<float>::infinity();
    // Starts at maxDistance and shrinks with each accepted hit, pruning later boxes and triangles.
    float nearest = maxDistance;
    bool found = false;
    // Nodes waiting to be visited, with the distance at which the ray enters them.
    struct Entry
    {
        uint32_t node;
        float enter;
    };
    Entry stack[128];
    int top = 0;
    const float rootEnter = EnterBox(nodes_[0].low, nodes_[0].high, inverse, scaled, nearest);
    if (rootEnter == kMiss)
        return false;
    stack[top++] = {0, rootEnter};
    while (top > 0)
    {
        const Entry entry = stack[--top];
        // A node queued before a nearer hit was found is dropped here.
        if (entry.enter > nearest)
            continue;
        const Node& node = nodes_[entry.node];
        if (node.count == 0)
        {
            const Node& a = nodes_[node.first];
            const Node& b = nodes_[node.first + 1];
            const float da = EnterBox(a.low, a.high, inverse, scaled, nearest);
            const float db = EnterBox(b.low, b.high, inverse, scaled, nearest);
            // The nearer child is visited first: pushed last.
            if (da <= db)
            {
                if (db != kMiss)
                    stack[top++] = {node.first + 1, db};
                if (da != kMiss)
                    stack[top++] = {node.first, da};
            }
            else
            {
                if (da != kMiss)
                    stack[top++] = {node.first, da};
                stack[top++] = {node.first + 1, db};
            }
            continue;
        }
        for (uint32_t i = node.first; i < node.first + node.count; ++i)
        {
            // Moller-Trumbore, both faces.
            const uint32_t t = order_[i];
            const Vec3& p0 = corners_[t * 3];
            const Vec3 e1 = corners_[t * 3 + 1] - p0, e2 = corners_[t * 3 + 2] - p0;
            const Vec3 pv = Cross(direction, e2);
            const float det = Dot(e1, pv);
            // A near-zero determinant means the ray runs parallel to the triangle's plane. The
            // sign is not checked, so both faces are hit.
            if (std::fabs(det) < 1e-12f)
                continue;
            const float inv = 1.0f / det;
            const Vec3 tv = origin - p0;
            const float u = Dot(tv, pv) * inv;
            if (u < 0 || u > 1)
                continue;
            const Vec3 qv = Cross(tv, e1);
            const float v = Dot(direction, qv) * inv;
            if (v < 0 || u + v > 1)
                continue;
            const float distance = Dot(e2, qv) * inv;
            // Hits closer than 1e-4 are rejected so a ray starting on a surface does not hit that
            // surface again.
            if (distance <= 1e-4f || distance >= nearest)
                continue;
            // Occluded passes a null hit; it returns at the first hit found and never writes one.
            if (AnyHit)
                return true;
            nearest = distance;
            found = true;
            hit->distance = distance;
            // t is the index in the order given, not the leaf position, so callers can use it
            // directly.
            hit->triangle = t;
            hit->u = u;
            hit->v = v;
        }
    }
    return found;
}

bool RayTracer::Nearest(const Vec3& origin, const Vec3& direction, float maxDistance, Hit& hit) const
{
    return Trace<false>(origin, direction, maxDistance, &hit);
}

bool RayTracer::Occluded(const Vec3& origin, const Vec3& direction, float maxDistance) const
{
    return Trace<true>(origin, direction, maxDistance, nullptr);
}

}  // namespace varnholm::media
