#pragma once
// The box test of frustum culling.

#include "foundation/AxisBox.h"

class Camera;

enum FrustumResult : int
{
    FrustumInside = 3,
    FrustumOutside = 4,
    FrustumIntersecting = 5,
};

// Where box lies against the camera's six frustum planes. Two corners per
// plane are tested: the one farthest along the plane's normal (behind the
// plane: the box is outside) and the opposite one (behind: it intersects).
int FrustumTest(const AxisBox& box, Camera& camera);
