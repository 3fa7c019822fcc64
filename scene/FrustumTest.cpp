/*
 * Classifies an axis-aligned box against each of the camera's frustum planes in turn.
 */
#include "scene/FrustumTest.h"

#include "render/Camera.h"

int FrustumTest(const AxisBox& box, Camera& camera)
{
    const FrustumPlane* planes = camera.GetFrustum();
    int result = FrustumInside;
    for (int i = 0; i < Camera::PlaneCount; ++i)
    {
        const FrustumPlane& plane = planes[i];
        Vector3 corner;
        // One rejecting plane ends the test at once, even after an earlier plane found the box
        // intersecting.
        if (plane.Distance(box.Corner(corner, plane.farCorner)) < 0.0f)
            return FrustumOutside;
        if (plane.Distance(box.Corner(corner, plane.nearCorner)) < 0.0f)
            result = FrustumIntersecting;
    }
    return result;
}
