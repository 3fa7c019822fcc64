// Vectors, points, rectangles, colours, boxes and the scalar helpers.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "foundation/AxisBox.h"
#include "foundation/Color.h"
#include "foundation/MathUtil.h"
#include "foundation/Point.h"
#include "foundation/Rect.h"
#include "foundation/Vector3.h"

namespace
{

// Absolute tolerance for float comparisons in this file.
constexpr float kTolerance = 1e-5f;

void ExpectVectorNear(const Vector3& expected, const Vector3& actual, float tolerance = kTolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// size is the full extent: a centre of 10 with a size of 2 gives faces at 9 and 11, as the corner
// test shows.
AxisBox Box(Vector3 centre, Vector3 size)
{
    AxisBox box;
    box.centre = centre;
    box.size = size;
    return box;
}

TEST(Vector3Ops, NormalizeCrossAndPerpendicular)
{
    // out starts at 7s, so every result must overwrite it. Normalizing the zero vector gives zero
    // rather than dividing by zero.
    Vector3 out(7, 7, 7);
    ExpectVectorNear({0, 0.6f, 0.8f}, Vector3::Normalize(out, {0, 3, 4}));
    EXPECT_EQ(Vector3::Zero, Vector3::Normalize(out, Vector3::Zero));
    // (1,2,3) x (4,5,6) = (2*6-3*5, 3*4-1*6, 1*5-2*4) = (-3,6,-3). Perpendicular2D turns (x,y,z)
    // into (-y,x,0).
    EXPECT_EQ(Vector3(-3, 6, -3), Vector3::Cross(out, {1, 2, 3}, {4, 5, 6}));
    EXPECT_EQ(Vector3(-2, 1, 0), Vector3::Perpendicular2D(out, {1, 2, 3}));
}

TEST(Vector3Ops, OrthonormalBasisMakesReferencePerpendicular)
{
    Vector3 reference(1, 1, 0), side;
    // The axis (0,0,2) need not be unit length. The reference (1,1,0) comes back normalised as
    // (h,h,0), and side is (-h,h,0).
    Vector3::OrthonormalBasis({0, 0, 2}, reference, side);
    const float h = std::sqrt(0.5f);
    ExpectVectorNear({-h, h, 0}, side);
    ExpectVectorNear({h, h, 0}, reference);
}

TEST(PointOps, SubtractScaleAndOrders)
{
    Point out;
    EXPECT_TRUE(Point::Subtract(out, {5, 3}, {2, 7}).Equals({3, -4}));
    // 3*0.5 = 1.5 becomes 1 and -1.5 becomes -1, so the result truncates toward zero.
    EXPECT_TRUE(Point::Scale(out, {3, -3}, 0.5f).Equals({1, -1}));
    EXPECT_TRUE(Point(1, 2).NotEquals({1, 3}));
    // Less compares x first and uses y only when the x values are equal.
    EXPECT_TRUE(Point(1, 9).Less({2, 0}));
    EXPECT_TRUE(Point(1, 2).Less({1, 3}));
    EXPECT_FALSE(Point(1, 2).Less({1, 2}));
    EXPECT_TRUE(Point(2, 0).Greater({1, 9}));
}

TEST(PointOps, OutOfRangeResultsSaturate)
{
    Point out;
    // Results beyond int range clamp to INT_MAX or INT_MIN, and a NaN factor gives 0.
    EXPECT_TRUE(Point::Scale(out, {INT_MAX, INT_MIN}, 4.0f).Equals({INT_MAX, INT_MIN}));
    EXPECT_TRUE(Point::Scale(out, {1, 1}, NAN).Equals({0, 0}));
    EXPECT_TRUE(Point::Subtract(out, {INT_MIN, INT_MAX}, {1, -1}).Equals({INT_MIN, INT_MAX}));
}

TEST(RectForms, ConvertBetweenSizeAndEdgeForms)
{
    // In size form the values are x, y, width and height. In edge form they are left, top, right
    // and bottom: 2+10 = 12 and 3+20 = 23.
    Rect r(2, 3, 10, 20);
    Rect edges;
    EXPECT_TRUE(r.GetEdges(edges).Equals({2, 3, 12, 23}));
    r.ToEdgeForm();
    EXPECT_TRUE(r.Equals(edges));
    EXPECT_EQ(12, r.right);
    r.ToSizeForm();
    EXPECT_TRUE(r.Equals({2, 3, 10, 20}));
    EXPECT_EQ(10, r.ComponentAt(2));
    EXPECT_EQ(20, r.ComponentAt(3));
    // An index past 3 clamps to the last component, so 9 gives the height, 20.
    EXPECT_EQ(20, r.ComponentAt(9));
    Rect copy;
    r.CopyTo(copy);
    EXPECT_TRUE(copy.Equals(r));
    r.Clear();
    EXPECT_TRUE(r.Equals({0, 0, 0, 0}));
    EXPECT_TRUE(r.NotEquals(copy));
}

TEST(RectIntersect, TouchingCountsAndApartLeavesTheOutput)
{
    Rect out(9, 9, 9, 9);
    // With true both rects are in size form. x spans 0..10 and 10..15, which meet at 10 and give a
    // zero-width result.
    EXPECT_TRUE(Rect::Intersect({0, 0, 10, 10}, {10, 0, 5, 5}, out, true));
    EXPECT_TRUE(out.Equals({10, 0, 0, 5}));
    out = Rect(9, 9, 9, 9);
    // When the rects are apart the function returns false and out keeps its 9s.
    EXPECT_FALSE(Rect::Intersect({0, 0, 10, 10}, {11, 0, 5, 5}, out, true));
    EXPECT_TRUE(out.Equals({9, 9, 9, 9}));
    // With false the rects are in edge form: left max(0,5) = 5, top max(0,-5) = 0, right
    // min(10,20) = 10, bottom min(10,8) = 8.
    EXPECT_TRUE(Rect::Intersect({0, 0, 10, 10}, {5, -5, 20, 8}, out, false));
    EXPECT_TRUE(out.Equals({5, 0, 10, 8}));
}

TEST(RectClassifyPoint, EdgesTouchInsideAndOutside)
{
    const Rect sized(0, 0, 10, 10);
    // Both edges count: (0,5) and (10,10) lie on the boundary of 0..10, so they are touching
    // rather than inside.
    EXPECT_EQ(ContainmentTouching, Rect::ClassifyPoint(sized, {0, 5}, true));
    EXPECT_EQ(ContainmentTouching, Rect::ClassifyPoint(sized, {10, 10}, true));
    EXPECT_EQ(ContainmentInside, Rect::ClassifyPoint(sized, {5, 5}, true));
    EXPECT_EQ(ContainmentOutside, Rect::ClassifyPoint(sized, {11, 5}, true));
    EXPECT_EQ(ContainmentOutside, Rect::ClassifyPoint(sized, {5, -1}, true));
    // In edge form the right edge is at 20 and the bottom at 30, so (20,25) touches and (15,31) is
    // outside.
    const Rect edges(10, 10, 20, 30);
    EXPECT_EQ(ContainmentInside, Rect::ClassifyPoint(edges, {15, 25}, false));
    EXPECT_EQ(ContainmentTouching, Rect::ClassifyPoint(edges, {20, 25}, false));
    EXPECT_EQ(ContainmentOutside, Rect::ClassifyPoint(edges, {15, 31}, false));
}

TEST(IntervalIntersection, OrdersPairsAndReportsOverlapTouchOrNothing)
{
    // Each row gives the two intervals, the expected result and the expected lo and hi. lo and hi
    // start at -1, so a value left unwritten shows up as -1.
    struct Case
    {
        int a0, a1, b0, b1;
        int result, lo, hi;
    };
    // Endpoints may come in either order: 5,0 becomes 0..5, which meets 5..20 only at 5, so the
    // result is 1 with lo 5 and hi unwritten. 5..20 against 0..10 overlaps on 5..10 and gives 2.
    const Case cases[] = {
        {5, 0, 5, 20, 1, 5, -1},  {0, 10, 5, 20, 2, 5, 10}, {0, 5, 10, 20, 0, -1, -1},
        {5, 20, 0, 10, 2, 5, 10}, {0, 20, 5, 8, 2, 5, 8},   {10, 20, 0, 10, 1, 10, -1},
    };
    for (const Case& c : cases)
    {
        int lo = -1, hi = -1;
        EXPECT_EQ(c.result, IntersectIntervals(c.a0, c.a1, c.b0, c.b1, lo, hi))
            << c.a0 << " " << c.a1 << " " << c.b0 << " " << c.b1;
        EXPECT_EQ(c.lo, lo);
        EXPECT_EQ(c.hi, hi);
    }
}

TEST(RectClassifyIntersection, CornerSegmentAreaOrNothing)
{
    Point point;
    Rect segment, area;
    // The rects are in edge form. The expected codes are 12 for a shared corner (point), 10 for a
    // shared edge stretch (segment), 13 for overlap (area) and 0 when apart.
    EXPECT_EQ(12, Rect::ClassifyIntersection({0, 0, 10, 10}, {10, 10, 20, 20}, point, segment, area));
    EXPECT_TRUE(point.Equals({10, 10}));
    EXPECT_EQ(10, Rect::ClassifyIntersection({0, 0, 10, 10}, {10, 2, 20, 6}, point, segment, area));
    // A shared vertical edge gives a degenerate rect: x = 10 with y running over the common range
    // 2..6.
    EXPECT_TRUE(segment.Equals({10, 2, 10, 6}));
    EXPECT_EQ(10, Rect::ClassifyIntersection({0, 0, 10, 10}, {3, 10, 7, 20}, point, segment, area));
    EXPECT_TRUE(segment.Equals({3, 10, 7, 10}));
    EXPECT_EQ(13, Rect::ClassifyIntersection({0, 0, 10, 10}, {5, 5, 20, 20}, point, segment, area));
    EXPECT_TRUE(area.Equals({5, 5, 10, 10}));
    EXPECT_EQ(0, Rect::ClassifyIntersection({0, 0, 10, 10}, {11, 0, 20, 20}, point, segment, area));
}

TEST(ColorValues, FactoriesAndPacking)
{
    // The constructor order is a, r, g, b, and the default colour has all four at 1.
    const Color white;
    EXPECT_TRUE(white.Equals(Color::Default));
    EXPECT_TRUE(white.Equals({1, 1, 1, 1}));
    EXPECT_TRUE(Color::FromRgb(0.1f, 0.2f, 0.3f).Equals({1, 0.1f, 0.2f, 0.3f}));
    EXPECT_TRUE(Color::FromGrey(0.5f).Equals({1, 0.5f, 0.5f, 0.5f}));
    // Bytes are divided by 255, so 51 gives 0.2.
    const Color bytes = Color::FromRgbBytes(255, 0, 51);
    EXPECT_EQ(1.0f, bytes.a);
    EXPECT_FLOAT_EQ(1.0f, bytes.r);
    EXPECT_FLOAT_EQ(0.2f, bytes.b);

    const Color unpacked = Color::FromArgbPacked(0x80FF0000u);
    EXPECT_FLOAT_EQ(128.0f / 255.0f, unpacked.a);
    EXPECT_FLOAT_EQ(1.0f, unpacked.r);
    EXPECT_EQ(0.0f, unpacked.g);
    EXPECT_EQ(0.0f, unpacked.b);
    EXPECT_TRUE(unpacked.Equals(Color::FromArgbBytes(128, 255, 0, 0)));

    // Components are clamped to 0..1 before packing: 2 becomes FF, while negatives and NaN become
    // 00.
    EXPECT_EQ(0xFF8000FFu, Color(1, 0.5f, 0, 2).ToArgbPacked());
    EXPECT_EQ(0x00000000u, Color(-0.5f, -2, 0, NAN).ToArgbPacked());
    EXPECT_EQ(0xFEFFFF00u, Color(254.9f / 256, 1, 0.999f, 0).ToArgbPacked());
}

TEST(ColorValues, IntensityScaleAndDeviceLayout)
{
    Color c(0.5f, 0.3f, 0.4f, 0);
    EXPECT_FLOAT_EQ(0.25f, c.Intensity());
    // Scale multiplies all four components, alpha included: alpha 0.5 becomes 1.
    c.Scale(2);
    EXPECT_TRUE(c.Equals({1, 0.6f, 0.8f, 0}));
    // ToRgba reorders the components into the device layout, with r, g, b first and alpha last.
    const D3DCOLORVALUE v = c.ToRgba();
    EXPECT_EQ(0.6f, v.r);
    EXPECT_EQ(0.8f, v.g);
    EXPECT_EQ(0.0f, v.b);
    EXPECT_EQ(1.0f, v.a);
    EXPECT_TRUE(c.NotEquals(Color()));
}

TEST(AxisBoxCorners, SignPatternsAndClampedIndex)
{
    // The centre is (10,20,30) and the half extents are (1,2,3), so each corner picks plus or
    // minus per axis.
    const AxisBox box = Box({10, 20, 30}, {2, 4, 6});
    Vector3 corner;
    EXPECT_EQ(Vector3(9, 22, 27), box.Corner(corner, 0));
    EXPECT_EQ(Vector3(11, 18, 27), box.Corner(corner, 2));
    EXPECT_EQ(Vector3(11, 22, 33), box.Corner(corner, 5));
    EXPECT_EQ(Vector3(9, 18, 33), box.Corner(corner, 7));
    // Indices outside 0..7, both 9 and -1, clamp to corner 7.
    EXPECT_EQ(Vector3(9, 18, 33), box.Corner(corner, 9));
    EXPECT_EQ(Vector3(9, 18, 33), box.Corner(corner, -1));
}

TEST(AxisBoxBuild, MergePointsVerticesAndTransform)
{
    AxisBox out;
    // Along x the boxes span -1..1 and 4..6, so the merge spans -1..6 (centre 2.5, size 7). Along
    // y they span -1..1 and -2..2, giving size 4.
    AxisBox::Merge(out, Box({0, 0, 0}, {2, 2, 2}), Box({5, 0, 0}, {2, 4, 2}));
    EXPECT_EQ(Vector3(2.5f, 0, 0), out.centre);
    EXPECT_EQ(Vector3(7, 4, 2), out.size);

    const Vector3 points[] = {{1, 2, 3}, {-1, 4, 0}, {0, 0, 5}};
    // x spans -1..1, y 0..4 and z 0..5, giving centre (0,2,2.5) and size (2,4,5).
    AxisBox::FromPoints(out, points, 3);
    EXPECT_EQ(Vector3(0, 2, 2.5f), out.centre);
    EXPECT_EQ(Vector3(2, 4, 5), out.size);
    // The stride in bytes lets the count of 2 step over the middle point: (1,2,3) and (0,0,5) span
    // x 0..1, y 0..2 and z 3..5.
    AxisBox::FromVertices(out, points, 2, sizeof(Vector3) * 2);  // the first and the third
    EXPECT_EQ(Vector3(0.5f, 1, 4), out.centre);
    EXPECT_EQ(Vector3(1, 2, 2), out.size);
    // A count of zero gives a zero-size box.
    AxisBox::FromVertices(out, points, 0, sizeof(Vector3));
    EXPECT_EQ(Vector3::Zero, out.size);

    Matrix rotation;
    D3DXMatrixRotationY(&rotation, kHalfPi);
    Matrix translation;
    D3DXMatrixTranslation(&translation, 10, 0, 0);
    const Matrix world = Matrix::Multiply(rotation, translation);
    // Turning (0,0,1) a quarter turn about y gives (1,0,0), and the translation adds 10, giving
    // (11,0,0). The turn also swaps the x and z extents, so the size is (6,4,2).
    AxisBox::Transform(out, Box({0, 0, 1}, {2, 4, 6}), world);
    ExpectVectorNear({11, 0, 0}, out.centre);
    ExpectVectorNear({6, 4, 2}, out.size);
}

TEST(AxisBoxClassify, PointsOnFacesInsideAndOutside)
{
    const AxisBox box = Box({0, 0, 0}, {2, 2, 2});
    EXPECT_EQ(ContainmentTouching, AxisBox::ClassifyPoint(box, {1, 0.5f, 0}));
    // Points a hair beyond a face still count as touching, so there is a small tolerance.
    EXPECT_EQ(ContainmentTouching, AxisBox::ClassifyPoint(box, {0, -1.000004f, 0}));
    EXPECT_EQ(ContainmentTouching, AxisBox::ClassifyPoint(box, {1, 1, 1}));
    EXPECT_EQ(ContainmentInside, AxisBox::ClassifyPoint(box, {0, 0, 0}));
    EXPECT_EQ(ContainmentOutside, AxisBox::ClassifyPoint(box, {0, 0, 1.1f}));
    EXPECT_EQ(ContainmentOutside, AxisBox::ClassifyPoint(box, {1.1f, 0.5f, 0}));
}

TEST(AxisBoxClassify, BoxesInsideStraddlingAndEnclosing)
{
    const AxisBox box = Box({0, 0, 0}, {10, 10, 10});
    EXPECT_EQ(ContainmentInside, AxisBox::ClassifyBox(box, Box({1, 1, 1}, {2, 2, 2})));
    // A box spanning 4..6 on x crosses the face at 5, so it is touching rather than inside.
    EXPECT_EQ(ContainmentTouching, AxisBox::ClassifyBox(box, Box({5, 0, 0}, {2, 2, 2})));
    EXPECT_EQ(ContainmentOutside, AxisBox::ClassifyBox(box, Box({0, 0, 0}, {20, 20, 20})));
    // A box filling the tested one exactly has every corner on the surface.
    EXPECT_EQ(ContainmentOutside, AxisBox::ClassifyBox(box, box));
}

TEST(AxisBoxOverlap, SharedFacesOverlap)
{
    const AxisBox a = Box({0, 0, 0}, {2, 2, 2});
    // Boxes that share the face at x = 1 overlap, but a gap of 0.1 does not.
    EXPECT_TRUE(AxisBox::Overlaps(a, Box({2, 0, 0}, {2, 2, 2})));
    EXPECT_TRUE(AxisBox::Overlaps(a, Box({0.5f, 0.5f, 0.5f}, {1, 1, 1})));
    EXPECT_FALSE(AxisBox::Overlaps(a, Box({2.1f, 0, 0}, {2, 2, 2})));
    EXPECT_FALSE(AxisBox::Overlaps(a, Box({0, 0, -3}, {2, 2, 2})));
}

TEST(BoundingBoxBase, StartsInvalidAndComputesNothing)
{
    // The base box starts invalid, and ComputeBounds on it returns false, keeps it invalid and
    // leaves the size at zero.
    BoundingBox bounds;
    EXPECT_FALSE(bounds.IsValid());
    EXPECT_FALSE(bounds.ComputeBounds());
    EXPECT_FALSE(bounds.IsValid());
    EXPECT_EQ(Vector3::Zero, bounds.GetBox().size);
}

TEST(WrapFloatRange, WrapsIntoTheHalfOpenRange)
{
    // Values wrap into [lo, hi): -1 becomes 9, 25 becomes 5, and hi itself becomes lo. An empty
    // range 2..2 returns lo.
    EXPECT_FLOAT_EQ(9.0f, WrapFloat(-1, 0, 10));
    EXPECT_FLOAT_EQ(5.0f, WrapFloat(25, 0, 10));
    EXPECT_FLOAT_EQ(2.0f, WrapFloat(3, 2, 2));
    EXPECT_FLOAT_EQ(0.0f, WrapFloat(10, 0, 10));
    EXPECT_FLOAT_EQ(3.5f, WrapFloat(-0.5f, 2, 4));
    // A tiny negative must not round up to hi.
    EXPECT_LT(WrapFloat(-1e-9f, 0, 10), 10.0f);
}

TEST(ScalarConstants, MatchPiFractions)
{
    EXPECT_FLOAT_EQ(static_cast<float>(M_PI / 4), kQuarterPi);
    EXPECT_FLOAT_EQ(static_cast<float>(M_PI / 2), kHalfPi);
    EXPECT_FLOAT_EQ(static_cast<float>(2 * M_PI), kTwoPi);
}

}  // namespace
