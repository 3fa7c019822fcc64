#include "render/Camera.h"

void Camera::SetView(const Vector3& eye, const Vector3& direction, const Vector3& up)
{
    eye_ = eye;
    direction_ = direction;
    up_ = up;
}
