/*
 * Builds and tests axis-aligned boxes kept as a centre and full edge lengths. Every builder
 * (Merge, FromVertices, FromPoints, Transform) first finds a lower and an upper corner and hands
 * them to FromBounds, which turns them back into centre and size. Transform rebuilds a box from
 * the eight points that Corner gives, through FromPoints, and ClassifyBox tests those same corners
 * with ClassifyPoint. The tests compare doubled distances from the centre, or twice the centre
 * gap, with full edge lengths, so no size is ever halved.
 */
#include "foundation/AxisBox.h"

#include <algorithm>
#include <cmath>

#include "foundation/MathUtil.h"

namespace
{

AxisBox FromBounds(const Vector3& lower, const Vector3& upper)
{
    AxisBox box;
    // Midpoint and extent: lower (0, 0, 0) and upper (4, 2, 6) give centre (2, 1, 3) and size (4,
    // 2, 6).
    box.centre = (lower + upper) / 2.0f;
    box.size = upper - lower;
    return box;
}

// The distance from the centre to p along one axis, doubled so that it
// compares with the full edge length.
float DoubledDistance(float centre, float p)
{
    const float difference = std::fabs(centre - p);
    return difference * 2.0f;
}

}  // namespace

Vector3& AxisBox::Corner(Vector3& out, int index) const
{
    // Signs of x, y and z for corners 0..7.
    static constexpr float kSigns[8][3] = {
        {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1},
    };
    // Negative indices map to corner 7 as well as indices above 6.
    const int i = (index < 0 || index > 6) ? 7 : index;
    // Each axis moves half the edge length in the sign's direction: centre (0, 0, 0), size (2, 4,
    // 6) and corner 1 (+, +, -) give (1, 2, -3).
    out = Vector3(centre.x + kSigns[i][0] * size.x / 2.0f, centre.y + kSigns[i][1] * size.y / 2.0f,
                  centre.z + kSigns[i][2] * size.z / 2.0f);
    return out;
}

AxisBox& AxisBox::Merge(AxisBox& out, AxisBox a, AxisBox b)
{
    // Turns both boxes into bounds so that the union is a per-axis min and max.
    const Vector3 aLower = a.centre - a.size / 2.0f, aUpper = a.centre + a.size / 2.0f;
    const Vector3 bLower = b.centre - b.size / 2.0f, bUpper = b.centre + b.size / 2.0f;
    const Vector3 lower(std::min(aLower.x, bLower.x), std::min(aLower.y, bLower.y),
                        std::min(aLower.z, bLower.z));
    const Vector3 upper(std::max(aUpper.x, bUpper.x), std::max(aUpper.y, bUpper.y),
                        std::max(aUpper.z, bUpper.z));
    out = FromBounds(lower, upper);
    return out;
}

AxisBox& AxisBox::FromVertices(AxisBox& out, const Vector3* first, std::uint32_t count, std::uint32_t stride)
{
    Vector3 lower, upper;
    // A failed computation leaves the empty box at the origin, not uninitialised bounds.
    if (FAILED(D3DXComputeBoundingBox(first, count, stride, &lower, &upper)))
    {
        lower = upper = Vector3::Zero;
    }
    out = FromBounds(lower, upper);
    return out;
}

AxisBox& AxisBox::FromPoints(AxisBox& out, const Vector3* points, int count)
{
    // A null array or a count below 1 gives the empty box at the origin.
    if (points == nullptr || count < 1)
    {
        out = FromBounds(Vector3::Zero, Vector3::Zero);
        return out;
    }
    // Seeding with the first point means no sentinel extremes are needed.
    Vector3 lower = points[0], upper = points[0];
    for (int i = 1; i < count; ++i)
    {
        const Vector3& p = points[i];
        lower = Vector3(std::min(lower.x, p.x), std::min(lower.y, p.y), std::min(lower.z, p.z));
        upper = Vector3(std::max(upper.x, p.x), std::max(upper.y, p.y), std::max(upper.z, p.z));
    }
    out = FromBounds(lower, upper);
    return out;
}

AxisBox& AxisBox::Transform(AxisBox& out, const AxisBox& box, const Matrix& m)
{
    // Only the eight corners are transformed; the axis-aligned box around them encloses the
    // transformed box and can be larger than it after a rotation.
    Vector3 corners[8];
    for (int i = 0; i < 8; ++i)
    {
        box.Corner(corners[i], i);
        D3DXVec3TransformCoord(&corners[i], &corners[i], &m);
    }
    return FromPoints(out, corners, 8);
}

int AxisBox::ClassifyPoint(const AxisBox& box, const Vector3& p)
{
    constexpr float kSurfaceTolerance = 0.00001f;
    const float dx = DoubledDistance(box.centre.x, p.x);
    const float dy = DoubledDistance(box.centre.y, p.y);
    const float dz = DoubledDistance(box.centre.z, p.z);
    const Vector3& s = box.size;
    // The three touching tests come before the outside test, so a point on a face is touching, not
    // inside. Only the face's own axis allows a tolerance; the other two must lie within the size.
    // Example: centre 0, size (2, 2, 2), p (1, 0.5, 0) gives dx 2, so |2 - 2| = 0 and the point
    // touches.
    if (std::fabs(dx - s.x) <= kSurfaceTolerance && dy <= s.y && dz <= s.z)
    {
        return ContainmentTouching;
    }
    if (std::fabs(dy - s.y) <= kSurfaceTolerance && dx <= s.x && dz <= s.z)
    {
        return ContainmentTouching;
    }
    if (std::fabs(dz - s.z) <= kSurfaceTolerance && dx <= s.x && dy <= s.y)
    {
        return ContainmentTouching;
    }
    // A point beyond the box on any single axis is outside.
    if (dx > s.x || dy > s.y || dz > s.z)
    {
        return ContainmentOutside;
    }
    return ContainmentInside;
}

int AxisBox::ClassifyBox(const AxisBox& box, const AxisBox& other)
{
    int inside = 0;
    for (int i = 0; i < 8; ++i)
    {
        Vector3 corner;
        // Only corners classified as inside count; a corner on box's surface classifies as
        // touching and adds nothing.
        if (ClassifyPoint(box, other.Corner(corner, i)) == ContainmentInside)
        {
            ++inside;
        }
    }
    if (inside == 8)
    {
        return ContainmentInside;
    }
    return inside > 0 ? ContainmentTouching : ContainmentOutside;
}

bool AxisBox::Overlaps(const AxisBox& a, const AxisBox& b)
{
    const Vector3 apart = a.centre - b.centre;
    // The boxes are apart along an axis when twice the centre gap exceeds the sum of the sizes.
    // Example: a at x 0 with size 2, b at x 3 with size 4: 6 is not greater than 6, so they
    // overlap (they touch at x = 1).
    return !(2.0f * std::fabs(apart.x) > a.size.x + b.size.x ||
             2.0f * std::fabs(apart.y) > a.size.y + b.size.y ||
             2.0f * std::fabs(apart.z) > a.size.z + b.size.z);
}
