/*
 * Keeps a placement's parts and builds its matrix lazily. Every setter and Reset mark it dirty,
 * and GetMatrix rebuilds and caches it only while dirty, so repeated reads after one change cost
 * one build.
 */
#include "scene/Transform.h"

void Transform::Reset()
{
    base_ = Matrix::Identity;
    scale_ = Vector3(1.0f, 1.0f, 1.0f);
    direction_ = Vector3(0.0f, 0.0f, 1.0f);
    up_ = Vector3(0.0f, 1.0f, 0.0f);
    position_ = Vector3();
    // Dirty even if the parts already held these defaults, so the next GetMatrix rebuilds.
    dirty_ = true;
}

void Transform::SetPosition(float x, float y, float z)
{
    position_ = Vector3(x, y, z);
    dirty_ = true;
}

void Transform::SetDirection(float x, float y, float z)
{
    direction_ = Vector3(x, y, z);
    dirty_ = true;
}

void Transform::SetUp(float x, float y, float z)
{
    up_ = Vector3(x, y, z);
    dirty_ = true;
}

void Transform::SetOrientation(const Vector3& direction, const Vector3& up)
{
    direction_ = direction;
    up_ = up;
    dirty_ = true;
}

void Transform::SetScale(float sx, float sy, float sz)
{
    scale_ = Vector3(sx, sy, sz);
    dirty_ = true;
}

void Transform::SetBaseMatrix(Matrix base)
{
    base_ = base;
    dirty_ = true;
}

void Transform::GetOrientation(Vector3& direction, Vector3& up) const
{
    direction = direction_;
    up = up_;
}

Matrix Transform::GetMatrix()
{
    if (dirty_)
    {
        const Matrix frame = Matrix::FromFrame(position_, direction_, up_);
        // The scale scales the rows of the frame built from position, direction and up; that
        // product is then multiplied with the base, base on the left.
        cached_ = Matrix::Multiply(base_, Matrix::ScaleRows(frame, scale_.x, scale_.y, scale_.z));
        dirty_ = false;
    }
    return cached_;
}

bool Transform::Evaluate(float, Matrix& out)
{
    // The time is ignored: a transform gives the same matrix at every time and always succeeds.
    out = GetMatrix();
    return true;
}
