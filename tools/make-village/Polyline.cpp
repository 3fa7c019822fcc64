/*
 * Provides 2D polyline geometry: arc-length lookup of points and tangents, nearest-point
 * projection, sub-pieces, Catmull-Rom smoothing, and distance to a polygon. The constructor caches
 * cumulative arc lengths in lengths_, one per point, plus a closing entry for closed lines with
 * two or more points. PointAt and Project index this table by segment, so it must stay in step
 * with points_. Piece and SmoothCurve build new polylines by sampling.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "VillagePlan.h"

namespace varnholm::media
{
namespace
{

// Writes the nearest point's clamped 0–1 parameter to along. A zero-length segment gives t = 0,
// which is the distance to a.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b, float* along)
{
    const Vec2 ab = b - a;
    const float lengthSquared = Dot(ab, ab);
    const float t = lengthSquared > 0 ? Clamp01(Dot(p - a, ab) / lengthSquared) : 0;
    *along = t;
    return Length(p - (a + ab * t));
}

}  // namespace

Polyline::Polyline(std::vector<Vec2> points, bool closed) : points_(std::move(points)), closed_(closed)
{
    // For points (0,0), (3,4), (3,10), lengths_ is 0, 5, 11. When closed, it gains 11 + |(3,10) −
    // (0,0)| ≈ 21.44.
    float run = 0;
    for (size_t i = 0; i < points_.size(); ++i)
    {
        if (i > 0)
            run += ::varnholm::media::Length(points_[i] - points_[i - 1]);
        lengths_.push_back(run);
    }
    if (closed_ && points_.size() > 1)
        lengths_.push_back(run + ::varnholm::media::Length(points_.front() - points_.back()));
}

Vec2 Polyline::PointAt(float s) const
{
    if (points_.empty())
        return Vec2();
    const float total = Length();
    // Closed lines wrap s into the range 0 to total. With a total of 20, -5 becomes 15 and 45
    // becomes 5.
    if (closed_ && total > 0)
        s -= std::floor(s / total) * total;
    s = std::clamp(s, 0.0f, total);
    // upper_bound minus one finds the last cumulative length that is at most s, which is the
    // segment starting at or before s.
    const size_t segment = size_t(std::max<std::ptrdiff_t>(
        0, std::upper_bound(lengths_.begin(), lengths_.end(), s) - lengths_.begin() - 1));
    // s at the very end hits the last entry. An open line returns its last point; a closed line
    // returns its first, where the closing segment ends.
    if (segment + 1 >= lengths_.size())
        return closed_ ? points_.front() : points_.back();
    const Vec2 a = points_[segment];
    const Vec2 b = points_[(segment + 1) % points_.size()];
    const float span = lengths_[segment + 1] - lengths_[segment];
    // Duplicate consecutive points give a zero span and return a, which avoids dividing by zero.
    return span > 0 ? Lerp(a, b, (s - lengths_[segment]) / span) : a;
}

Vec2 Polyline::TangentAt(float s) const
{
    // Central difference over ±2 units. Closed lines wrap through PointAt, while open lines clamp,
    // so the difference becomes one-sided near the ends.
    const float delta = 2.0f;
    Vec2 before = PointAt(s - delta), after = PointAt(s + delta);
    if (!closed_)
    {
        before = PointAt(std::max(0.0f, s - delta));
        after = PointAt(std::min(Length(), s + delta));
    }
    return Normalize(after - before);
}

float Polyline::Project(Vec2 p, float* distance) const
{
    float best = 1e30f, bestAt = 0;
    // Lines with fewer than two points skip the loop and return 0, reporting a distance of 1e30.
    const size_t segments = closed_ ? points_.size() : points_.size() - 1;
    for (size_t i = 0; i < segments && points_.size() > 1; ++i)
    {
        float along = 0;
        const float d = SegmentDistance(p, points_[i], points_[(i + 1) % points_.size()], &along);
        if (d < best)
        {
            best = d;
            // Converts the segment parameter to arc length. On a closed line's last segment,
            // lengths_[i + 1] is the closing entry.
            bestAt = lengths_[i] + along * (lengths_[i + 1] - lengths_[i]);
        }
    }
    if (distance)
        *distance = best;
    return bestAt;
}

float Polyline::DistanceTo(Vec2 p) const
{
    float distance = 0;
    Project(p, &distance);
    return distance;
}

Polyline Polyline::Piece(float a, float b, float step) const
{
    const float span = b - a;
    // At least one interval is used. For example, a = 0, b = 10 and step 3 give count 4 and
    // samples at 0, 2.5, 5, 7.5 and 10. When b < a the piece runs backwards, and the result is
    // always open.
    const int count = std::max(1, int(std::ceil(std::fabs(span) / step)));
    std::vector<Vec2> points;
    for (int i = 0; i <= count; ++i)
        points.push_back(PointAt(a + span * float(i) / float(count)));
    return Polyline(std::move(points));
}

Polyline SmoothCurve(const std::vector<Vec2>& controls, bool closed, float step)
{
    std::vector<Vec2> points;
    const size_t n = controls.size();
    const size_t segments = closed ? n : n - 1;
    // Closed curves index controls with a positive modulo. Open curves invent phantom end points
    // by reflection, for example control(-1) = 2·c0 − c1. An open curve therefore needs at least
    // two controls.
    auto control = [&](std::ptrdiff_t i) {
        if (closed)
            return controls[size_t((i % std::ptrdiff_t(n) + std::ptrdiff_t(n)) % std::ptrdiff_t(n))];
        // Open ends repeat their end point's direction.
        if (i < 0)
            return controls[0] * 2 - controls[1];
        if (i >= std::ptrdiff_t(n))
            return controls[n - 1] * 2 - controls[n - 2];
        return controls[size_t(i)];
    };
    for (size_t s = 0; s < segments; ++s)
    {
        const Vec2 p0 = control(std::ptrdiff_t(s) - 1), p1 = control(std::ptrdiff_t(s)), p2 = control(std::ptrdiff_t(s) + 1),
                   p3 = control(std::ptrdiff_t(s) + 2);
        // Sampling density follows chord length divided by step, with at least 2 samples. t stops
        // short of 1, so each segment's end is the next segment's start. An open curve appends its
        // last control explicitly.
        const int count = std::max(2, int(Length(p2 - p1) / step));
        for (int i = 0; i < count; ++i)
        {
            const float t = float(i) / float(count);
            const float t2 = t * t, t3 = t2 * t;
            points.push_back((p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 +
                              (p1 * 3 - p0 - p2 * 3 + p3) * t3) *
                             0.5f);
        }
    }
    if (!closed)
        points.push_back(controls.back());
    return Polyline(std::move(points), closed);
}

float DistanceToPolygon(Vec2 p, const std::vector<Vec2>& polygon)
{
    bool inside = true;
    float best = 1e30f;
    for (size_t i = 0; i < polygon.size(); ++i)
    {
        const Vec2 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        float along = 0;
        best = std::min(best, SegmentDistance(p, a, b, &along));
        // A negative cross product puts p to the right of an edge. A counter-clockwise polygon has
        // p inside only when no edge has it on its right, and points on an edge count as inside.
        if (Cross(b - a, p - a) < 0)
            inside = false;
    }
    // A polygon wound the other way round: inside when every cross product is negative.
    if (!inside)
    {
        bool insideReversed = true;
        for (size_t i = 0; i < polygon.size(); ++i)
            if (Cross(polygon[(i + 1) % polygon.size()] - polygon[i], p - polygon[i]) > 0)
                insideReversed = false;
        inside = insideReversed;
    }
    // Returns 0 inside and the unsigned distance to the nearest edge outside. The same-side test
    // describes inside for convex polygons.
    return inside ? 0 : best;
}

}  // namespace varnholm::media
