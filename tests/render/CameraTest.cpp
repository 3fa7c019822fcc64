/*
 * Checks Camera against the D3DX left-handed perspective, its lazy rebuild behind the dirty flag,
 * which side of each frustum plane points fall on, and how a FrustumPlane picks the extreme
 * corners of a box. Setters only mark the camera dirty; the next getter, the frustum getter
 * included, brings the view, projection and planes up to date. The helpers compare matrices
 * element by element and project box corners onto a plane's normal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <span>

#include "foundation/AxisBox.h"
#include "foundation/MathUtil.h"
#include "render/Camera.h"

namespace
{

void ExpectMatrixNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected, float tolerance)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(actual.m[row][column], expected.m[row][column], tolerance)
                << "element " << row << ", " << column;
}

// Normal part only, without d: that is enough to rank corners along the normal, since d would add
// the same amount to each.
float Dot(const FrustumPlane& plane, const Vector3& p)
{
    return plane.a * p.x + plane.b * p.y + plane.c * p.z;
}

// The corners the plane chose must be the box's farthest and nearest corners along its normal.
void ExpectCornersAlongNormal(const FrustumPlane& plane, const AxisBox& box)
{
    Vector3 corner;
    float highest = -INFINITY, lowest = INFINITY;
    // Projects all eight corners to find the true extremes that the chosen indices must reach.
    for (int i = 0; i < 8; ++i)
    {
        const float along = Dot(plane, box.Corner(corner, i));
        highest = std::max(highest, along);
        lowest = std::min(lowest, along);
    }
    EXPECT_FLOAT_EQ(Dot(plane, box.Corner(corner, plane.farCorner)), highest)
        << "plane (" << plane.a << ", " << plane.b << ", " << plane.c << ")";
    EXPECT_FLOAT_EQ(Dot(plane, box.Corner(corner, plane.nearCorner)), lowest)
        << "plane (" << plane.a << ", " << plane.b << ", " << plane.c << ")";
}

}  // namespace

TEST(CameraTest, ProjectionMatchesThePlatformsPerspective)
{
    struct Case
    {
        float nearPlane, farPlane, fov, aspect;
    };
    const Case cases[] = {
        {1.0f, 1000.0f, 1.0471976f, 0.75f},
        {1.0f, 1000.0f, kHalfPi, 1.0f},
        {0.5f, 80.0f, 0.6f, 16.0f / 9.0f},
        {10.0f, 20000.0f, 1.2f, 1.25f},
    };
    for (const Case& c : cases)
    {
        Camera camera;
        camera.SetProjection(c.nearPlane, c.farPlane, c.fov, c.aspect);
        D3DXMATRIX expected;
        D3DXMatrixPerspectiveFovLH(&expected, c.fov, c.aspect, c.nearPlane, c.farPlane);
        const Matrix projection = camera.GetProjectionMatrix();
        // A tolerance of 1e-4 allows for float rounding with far planes as large as 20000.
        ExpectMatrixNear(projection, expected, 1e-4f);
        EXPECT_EQ(projection.kind, Matrix::KindGeneral);
        EXPECT_EQ(projection.valid, 1);
    }
}

TEST(CameraTest, NewCameraLooksAlongZFromTheOrigin)
{
    Camera camera;
    // A new camera starts dirty; the first view getter rebuilds it and clears the flag.
    EXPECT_TRUE(camera.IsDirty());
    ExpectMatrixNear(camera.GetViewMatrix(), Matrix::Identity, 1e-6f);
    EXPECT_FALSE(camera.IsDirty());
    const Matrix projection = camera.GetProjectionMatrix();
    // pi/3 vertically with aspect 0.75.
    EXPECT_NEAR(projection.m[1][1], 1.7320508f, 1e-5f);
    EXPECT_NEAR(projection.m[0][0], 1.7320508f / 0.75f, 1e-5f);

    camera.SetProjection(1.0f, 1000.0f, kHalfPi, 1.0f);
    const Matrix square = camera.GetProjectionMatrix();
    EXPECT_NEAR(square.m[0][0], 1.0f, 1e-6f);
    EXPECT_NEAR(square.m[1][1], 1.0f, 1e-6f);
    // With n = 1 and f = 1000: m[2][2] = f/(f-n) = 1000/999 and m[3][2] = -n f/(f-n) = -1000/999.
    EXPECT_NEAR(square.m[2][2], 1000.0f / 999.0f, 1e-6f);
    EXPECT_NEAR(square.m[3][2], -1000.0f / 999.0f, 1e-6f);
}

TEST(CameraTest, SettersOnlyMarkAndTheNextGetterRecomputesEverything)
{
    Camera camera;
    const Matrix before = camera.GetViewProjectionMatrix();
    camera.SetEye(0.0f, 0.0f, -10.0f);
    EXPECT_TRUE(camera.IsDirty());
    // The frustum getter brings the matrices up to date too.
    const FrustumPlane near = camera.GetFrustum()[Camera::PlaneNear];
    EXPECT_FALSE(camera.IsDirty());
    // Looking along +z from z = -10, the view translation moves the eye to the origin, so m[3][2]
    // is +10.
    EXPECT_NEAR(camera.GetViewMatrix().m[3][2], 10.0f, 1e-5f);
    EXPECT_NE(camera.GetViewProjectionMatrix(), before);
    // The near plane moved with the eye: z = -9 lies on it.
    EXPECT_NEAR(near.Distance(Vector3(0.0f, 0.0f, -9.0f)), 0.0f, 1e-3f);

    // The second argument is a direction, not a target: (0, 0, 2) looks along +z, so the x axis
    // stays (1, 0, 0) and m[3][0] = -eye.x = -1.
    camera.SetView(Vector3(1.0f, 2.0f, 3.0f), Vector3(0.0f, 0.0f, 2.0f), Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(camera.GetEye(), Vector3(1.0f, 2.0f, 3.0f));
    // GetAt returns the direction as it was given, without normalising it.
    EXPECT_EQ(camera.GetAt(), Vector3(0.0f, 0.0f, 2.0f));
    EXPECT_TRUE(camera.IsDirty());
    EXPECT_NEAR(camera.GetViewMatrix().m[3][0], -1.0f, 1e-5f);
}

TEST(CameraTest, EachPlaneKeepsInsideWhatTheViewShows)
{
    // A square 90-degree view from (0, 0, -5) along +z: the side planes are x = +-(z + 5) and
    // y = +-(z + 5), the near plane z = -4 and the far plane z = 95.
    Camera camera;
    camera.SetProjection(1.0f, 100.0f, kHalfPi, 1.0f);
    camera.SetEye(0.0f, 0.0f, -5.0f);
    struct Case
    {
        Camera::Plane plane;
        Vector3 inside, outside;
    };
    // Each pair sits 0.1 either side of its plane; at z = 0 the side planes lie at x or y = +-5.
    const Case cases[] = {
        {Camera::PlaneLeft, {-4.9f, 0.0f, 0.0f}, {-5.1f, 0.0f, 0.0f}},
        {Camera::PlaneRight, {4.9f, 0.0f, 0.0f}, {5.1f, 0.0f, 0.0f}},
        {Camera::PlaneTop, {0.0f, 4.9f, 0.0f}, {0.0f, 5.1f, 0.0f}},
        {Camera::PlaneBottom, {0.0f, -4.9f, 0.0f}, {0.0f, -5.1f, 0.0f}},
        {Camera::PlaneNear, {0.0f, 0.0f, -3.9f}, {0.0f, 0.0f, -4.1f}},
        {Camera::PlaneFar, {0.0f, 0.0f, 94.9f}, {0.0f, 0.0f, 95.1f}},
    };
    const FrustumPlane* planes = camera.GetFrustum();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.plane));
        EXPECT_GE(planes[c.plane].Distance(c.inside), 0.0f);
        EXPECT_LT(planes[c.plane].Distance(c.outside), 0.0f);
        EXPECT_TRUE(camera.ContainsPoint(c.inside));
        EXPECT_FALSE(camera.ContainsPoint(c.outside));
    }
    // The near plane as written for a camera at the origin: (0, 0, f/(f-n), -n f/(f-n)).
    Camera origin;
    origin.SetProjection(1.0f, 100.0f, kHalfPi, 1.0f);
    const FrustumPlane near = origin.GetFrustum()[Camera::PlaneNear];
    EXPECT_NEAR(near.c, 100.0f / 99.0f, 1e-5f);
    EXPECT_NEAR(near.d, -100.0f / 99.0f, 1e-5f);
    // (0.3, -0.2, 1) lies at depth n = 1, so c*1 + d = 100/99 - 100/99 = 0.
    EXPECT_NEAR(near.Distance(Vector3(0.3f, -0.2f, 1.0f)), 0.0f, 1e-5f);
}

TEST(CameraTest, TurnedCameraSeesWhatLiesAlongItsDirection)
{
    Camera camera;
    camera.SetProjection(1.0f, 50.0f, 1.0f, 1.5f);
    camera.SetView(Vector3(3.0f, 1.0f, 2.0f), Vector3(-1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
    // The eye is at (3, 1, 2) looking along -x with far 50. At 13 units ahead the horizontal
    // half-width is 13 * tan(0.5) * 1.5, about 10.7. So x = -10 is inside, x = -60 (63 ahead) is
    // past the far plane, and z = 30 (28 to the side) is outside.
    EXPECT_TRUE(camera.ContainsPoint(Vector3(-10.0f, 1.0f, 2.0f)));
    EXPECT_FALSE(camera.ContainsPoint(Vector3(10.0f, 1.0f, 2.0f)));   // behind
    EXPECT_FALSE(camera.ContainsPoint(Vector3(-60.0f, 1.0f, 2.0f)));  // beyond far
    EXPECT_FALSE(camera.ContainsPoint(Vector3(-10.0f, 1.0f, 30.0f)));  // off to the side
}

TEST(CameraTest, PlanesChooseTheFarthestAndNearestBoxCorners)
{
    AxisBox box;
    box.centre = Vector3(1.0f, -2.0f, 3.0f);
    box.size = Vector3(2.0f, 4.0f, 6.0f);

    // Every sign pattern, zeros among them (a zero counts as positive).
    const float components[] = {-1.5f, 0.0f, 0.7f};
    // 27 normals, each component negative, zero or positive.
    for (float a : components)
        for (float b : components)
            for (float c : components)
            {
                FrustumPlane plane;
                plane.a = a;
                plane.b = b;
                plane.c = c;
                plane.SelectCorners();
                ExpectCornersAlongNormal(plane, box);
            }

    // Only b and c are set, so a keeps its default value; the test pins the exact indices chosen
    // when a component is zero.
    FrustumPlane zeroA;
    zeroA.b = -1.0f;
    zeroA.c = 1.0f;
    zeroA.SelectCorners();
    EXPECT_EQ(zeroA.farCorner, 6);
    EXPECT_EQ(zeroA.nearCorner, 0);

    // And the planes of a real camera.
    Camera camera;
    // A camera turned away from the axes gives tilted planes to check the same rule against.
    camera.SetView(Vector3(4.0f, 2.0f, -3.0f), Vector3(-0.3f, -0.2f, 1.0f), Vector3(0.0f, 1.0f, 0.0f));
    for (const FrustumPlane& plane : std::span(camera.GetFrustum(), Camera::PlaneCount))
        ExpectCornersAlongNormal(plane, box);
}
