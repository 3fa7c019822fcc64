#pragma once
// The camera: projection parameters and the eye frame, from which the
// projection, view and view-projection matrices and the six frustum planes
// are derived on demand. Setters only mark the camera dirty; the first getter
// after a change recomputes everything once.

#include <cstdint>

#include "foundation/Matrix.h"
#include "foundation/Vector3.h"

// One clipping plane a x + b y + c z + d = 0 with its normal (a, b, c)
// pointing into the frustum (not normalised), and the two box corners (in
// AxisBox::Corner numbering) a box test needs: the one farthest along the
// normal and the opposite one.
struct FrustumPlane
{
    // Picks the corner indices from the signs of a, b and c (0 counts as positive).
    void SelectCorners();
    // a x + b y + c z + d: not negative on the inner side.
    float Distance(const Vector3& p) const { return a * p.x + b * p.y + c * p.z + d; }

    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;
    std::int32_t farCorner = 0;   // farthest along the normal
    std::int32_t nearCorner = 0;  // the opposite corner
};

class Camera
{
public:
    enum Plane : int
    {
        PlaneLeft = 0,
        PlaneRight = 1,
        PlaneTop = 2,
        PlaneBottom = 3,
        PlaneNear = 4,
        PlaneFar = 5,
        PlaneCount = 6,
    };

    // Near 1, far 1000, a vertical field of view of pi/3, aspect 0.75, the eye
    // at the origin looking along +z with +y up; dirty.
    Camera();

    // fov is the vertical field of view in radians, aspect width / height.
    void SetProjection(float nearPlane, float farPlane, float fov, float aspect);
    // The view looks from eye towards eye + direction.
    void SetView(const Vector3& eye, const Vector3& direction, const Vector3& up);
    void SetEye(float x, float y, float z);

    // Plain reads of the parameters; nothing is recomputed.
    float GetNearPlane() const { return near_; }
    float GetFarPlane() const { return far_; }
    float GetFieldOfView() const { return fov_; }
    float GetAspect() const { return aspect_; }
    const Vector3& GetEye() const { return eye_; }
    // The viewing direction, an offset from the eye.
    const Vector3& GetAt() const { return direction_; }
    const Vector3& GetUp() const { return up_; }

    // Each brings the camera up to date first when it is dirty.
    Matrix GetProjectionMatrix();
    Matrix GetViewMatrix();
    Matrix GetViewProjectionMatrix();
    // The six planes in Plane order (left, right, top, bottom, near, far).
    const FrustumPlane* GetFrustum();

    // Recomputes the matrices and the planes and clears dirty.
    void Update();
    bool IsDirty() const { return dirty_; }

    // Whether p lies on the inner side of all six planes (brings the camera up to date).
    bool ContainsPoint(const Vector3& p);

private:
    void UpdateIfDirty()
    {
        if (dirty_)
            Update();
    }
    void ComputeFrustum();

    Matrix projection_;
    Matrix view_;
    Matrix viewProjection_;
    float near_ = 1.0f;
    float far_ = 1000.0f;
    float fov_ = 1.0471976f;
    float aspect_ = 0.75f;
    Vector3 eye_{0.0f, 0.0f, 0.0f};
    Vector3 direction_{0.0f, 0.0f, 1.0f};
    Vector3 up_{0.0f, 1.0f, 0.0f};
    FrustumPlane planes_[PlaneCount];
    bool dirty_ = true;
};
