#pragma once
// The camera: the eye frame from which the view is taken. Scene nodes that
// face the camera read its viewing direction and up vector.

#include "foundation/Vector3.h"

class Camera
{
public:
    Camera() = default;

    // Stores the eye, the viewing direction (an offset from the eye: the view
    // looks at eye + direction) and the up vector.
    void SetView(const Vector3& eye, const Vector3& direction, const Vector3& up);

    // The viewing direction.
    const Vector3& GetAt() const { return direction_; }
    const Vector3& GetUp() const { return up_; }

private:
    Vector3 eye_;
    Vector3 direction_{0.0f, 0.0f, 1.0f};
    Vector3 up_{0.0f, 1.0f, 0.0f};
};
