/*
 * Builds the camera's projection, view and view-projection matrices from its stored parameters,
 * and from the view-projection matrix the six frustum planes, each with the two box corners its
 * test needs. Setters only store values and set dirty_. Every matrix or frustum getter goes
 * through UpdateIfDirty, so one Update serves all reads until the next change. Update must build
 * the matrices before the planes, because ComputeFrustum reads viewProjection_. ContainsPoint
 * reads the planes through GetFrustum, so it also brings the camera up to date.
 */
#include "render/Camera.h"

#include <array>
#include <cmath>
#include <span>

namespace
{

// Corner indices by the signs of (a, b, c), negative as a set bit: a 4, b 2,
// c 1. Each pair is the corner with those signs and the opposite corner.
constexpr std::int32_t kCornersBySigns[8][2] = {
    {5, 3},  // + + +
    {1, 7},  // + + -
    {6, 0},  // + - +
    {2, 4},  // + - -
    {4, 2},  // - + +
    {0, 6},  // - + -
    {7, 1},  // - - +
    {3, 5},  // - - -
};

// Selects the corners when the plane is built, so each box test reads them instead of checking the
// signs again.
FrustumPlane PlaneOf(float a, float b, float c, float d)
{
    FrustumPlane plane;
    plane.a = a;
    plane.b = b;
    plane.c = c;
    plane.d = d;
    plane.SelectCorners();
    return plane;
}

// Row-vector perspective with h = cot(fov / 2); fov must be nonzero and near must differ from far.
// Example with the defaults (fov pi/3, aspect 0.75, near 1, far 1000): h is about 1.732, m[0][0]
// about 2.309, and depth is about 1.001. Depth comes out as depth * (z - near) over w = z, which
// gives 0 at z = near and 1 at z = far.
Matrix PerspectiveProjection(float nearPlane, float farPlane, float fov, float aspect)
{
    const float h = std::cos(fov / 2.0f) / std::sin(fov / 2.0f);
    const float depth = farPlane / (farPlane - nearPlane);
    Matrix projection;
    projection.m[0][0] = h / aspect;
    projection.m[1][1] = h;
    projection.m[2][2] = depth;
    projection.m[2][3] = 1.0f;
    projection.m[3][2] = -nearPlane * depth;
    projection.kind = Matrix::KindGeneral;
    projection.valid = 1;
    return projection;
}

}  // namespace

void FrustumPlane::SelectCorners()
{
    // Example: a = -1, b = 2, c = -3 gives 4 | 0 | 1 = 5, so the row {0, 6} sets farCorner 0 and
    // nearCorner 6.
    const int signs = (a >= 0.0f ? 0 : 4) | (b >= 0.0f ? 0 : 2) | (c >= 0.0f ? 0 : 1);
    farCorner = kCornersBySigns[signs][0];
    nearCorner = kCornersBySigns[signs][1];
}

Camera::Camera() = default;

void Camera::SetProjection(float nearPlane, float farPlane, float fov, float aspect)
{
    near_ = nearPlane;
    far_ = farPlane;
    fov_ = fov;
    aspect_ = aspect;
    dirty_ = true;
}

void Camera::SetView(const Vector3& eye, const Vector3& direction, const Vector3& up)
{
    eye_ = eye;
    direction_ = direction;
    up_ = up;
    dirty_ = true;
}

void Camera::SetEye(float x, float y, float z)
{
    eye_ = Vector3(x, y, z);
    dirty_ = true;
}

Matrix Camera::GetProjectionMatrix()
{
    UpdateIfDirty();
    return projection_;
}

Matrix Camera::GetViewMatrix()
{
    UpdateIfDirty();
    return view_;
}

Matrix Camera::GetViewProjectionMatrix()
{
    UpdateIfDirty();
    return viewProjection_;
}

const FrustumPlane* Camera::GetFrustum()
{
    UpdateIfDirty();
    return planes_;
}

bool Camera::ContainsPoint(const Vector3& p)
{
    for (const FrustumPlane& plane : std::span(GetFrustum(), PlaneCount))
    {
        // A point exactly on a plane has distance 0 and still counts as inside; one negative
        // distance rejects it.
        if (plane.Distance(p) < 0.0f)
            return false;
    }
    return true;
}

void Camera::Update()
{
    // Projection and view first, then their product, then the planes built from that product.
    projection_ = PerspectiveProjection(near_, far_, fov_, aspect_);
    view_ = BuildLookAtMatrix(eye_, direction_, up_);
    viewProjection_ = Matrix::Multiply(view_, projection_);
    ComputeFrustum();
    dirty_ = false;
}

// A point p maps to the clip coordinates (p, 1) x M, so column j dotted with (p, 1) is clip
// component j. Each plane writes one clip inequality as a sum of columns, for example left as x +
// w >= 0 and right as w - x >= 0. The planes are not normalised, so Distance is scaled by the
// length of each normal.
void Camera::ComputeFrustum()
{
    // Column j of the view-projection matrix: (m[0][j], m[1][j], m[2][j], m[3][j]).
    const auto& m = viewProjection_.m;
    const auto column = [&m](int j, float sign) {
        return std::array<float, 4>{sign * m[0][j], sign * m[1][j], sign * m[2][j], sign * m[3][j]};
    };
    const auto sum = [](const std::array<float, 4>& p, const std::array<float, 4>& q) {
        return PlaneOf(p[0] + q[0], p[1] + q[1], p[2] + q[2], p[3] + q[3]);
    };
    // The near plane is column 2 alone (z >= 0) because Direct3D's clip depth starts at 0 rather
    // than at -w.
    const std::array<float, 4> none{0.0f, 0.0f, 0.0f, 0.0f};
    planes_[PlaneLeft] = sum(column(3, 1.0f), column(0, 1.0f));
    planes_[PlaneRight] = sum(column(3, 1.0f), column(0, -1.0f));
    planes_[PlaneTop] = sum(column(3, 1.0f), column(1, -1.0f));
    planes_[PlaneBottom] = sum(column(3, 1.0f), column(1, 1.0f));
    planes_[PlaneNear] = sum(column(2, 1.0f), none);
    planes_[PlaneFar] = sum(column(3, 1.0f), column(2, -1.0f));
}
