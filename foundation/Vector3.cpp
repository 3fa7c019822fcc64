/*
 * Wraps the D3DX normalise and cross routines for Vector3, and builds a quarter turn and an
 * orthonormal pair from them.
 */
#include "foundation/Vector3.h"

Vector3& Vector3::Normalize(Vector3& out, const Vector3& v)
{
    D3DXVec3Normalize(&out, &v);
    return out;
}

Vector3& Vector3::Cross(Vector3& out, const Vector3& a, const Vector3& b)
{
    D3DXVec3Cross(&out, &a, &b);
    return out;
}

Vector3& Vector3::Perpendicular2D(Vector3& out, const Vector3& v)
{
    out = Vector3(-v.y, v.x, 0.0f);
    return out;
}

void Vector3::OrthonormalBasis(Vector3 axis, Vector3& reference, Vector3& side)
{
    Cross(side, axis, reference);
    Normalize(side, side);
    // Reference is recomputed from side, so it ends perpendicular to axis even when it started
    // tilted towards it.
    Cross(reference, side, axis);
    Normalize(reference, reference);
}
