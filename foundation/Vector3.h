#pragma once
// Three-component vectors and rotation quaternions, in the platform's layouts
// so they can be handed to the D3DX maths directly.

#include "d3dx9math.h"

struct Vector3 : D3DXVECTOR3
{
    constexpr Vector3() : D3DXVECTOR3(0.0f, 0.0f, 0.0f) {}
    constexpr Vector3(float vx, float vy, float vz) : D3DXVECTOR3(vx, vy, vz) {}
    constexpr Vector3(const D3DVECTOR& v) : D3DXVECTOR3(v) {}

    // out = v / |v|; a zero vector gives (0, 0, 0). Returns out.
    static Vector3& Normalize(Vector3& out, const Vector3& v);
    // out = a x b. Returns out; out may be a or b.
    static Vector3& Cross(Vector3& out, const Vector3& a, const Vector3& b);
    // out = (-v.y, v.x, 0): v turned a quarter in the xy plane. Returns out.
    static Vector3& Perpendicular2D(Vector3& out, const Vector3& v);
    // side := normalise(axis x reference), then reference := normalise(side x axis).
    static void OrthonormalBasis(Vector3 axis, Vector3& reference, Vector3& side);

    static const Vector3 Zero;
};

inline constexpr Vector3 Vector3::Zero{0.0f, 0.0f, 0.0f};

// A rotation quaternion (x, y, z vector part, w scalar part); the default is
// the identity rotation.
struct Quaternion : D3DXQUATERNION
{
    constexpr Quaternion() : D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f) {}
    constexpr Quaternion(float qx, float qy, float qz, float qw) : D3DXQUATERNION(qx, qy, qz, qw) {}
    constexpr Quaternion(const D3DXQUATERNION& q) : D3DXQUATERNION(q) {}
};
