/*
 * Float vector value types for 2D and 3D with component-wise arithmetic. Free functions add dot
 * and cross products, length, normalisation, component minimum and maximum, interpolation and
 * smoothing. Everything except the functions built on the square root is constexpr, so it can be
 * evaluated at compile time.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace varnholm::media
{

// Small value maths for the media tools (the engine's own types carry device semantics these
// tools do not need).
struct Vec2
{
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x, float y) : x(x), y(y) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2& operator+=(Vec2 o) { return *this = *this + o; }
};

struct Vec3
{
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x, float y, float z) : x(x), y(y), z(z) {}
    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    // Multiplies component by component and is not a dot or cross product: (1,2,3)*(4,5,6) is
    // (4,10,18).
    constexpr Vec3 operator*(const Vec3& o) const { return {x * o.x, y * o.y, z * o.z}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3& operator+=(const Vec3& o) { return *this = *this + o; }
    constexpr Vec3& operator-=(const Vec3& o) { return *this = *this - o; }
    constexpr Vec3& operator*=(float s) { return *this = *this * s; }
    // Any index other than 0 or 1 reads z. The non-const form below does the same for writes.
    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
};

constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
// The z part of the 3D cross product of the two vectors lying in a plane. It is positive when b
// lies counter-clockwise of a, so Cross((1,0),(0,1)) = 1.
constexpr float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
inline float Length(Vec2 v) { return std::sqrt(Dot(v, v)); }
inline Vec2 Normalize(Vec2 v)
{
    const float length = Length(v);
    // A zero vector gives back a zero vector instead of dividing by zero.
    return length > 0 ? v * (1 / length) : Vec2();
}
// v turned a quarter to the left (counter-clockwise seen from above, x right, y forward).
constexpr Vec2 Perpendicular(Vec2 v) { return {-v.y, v.x}; }

constexpr float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(const Vec3& v) { return std::sqrt(Dot(v, v)); }
inline Vec3 Normalize(const Vec3& v)
{
    const float length = Length(v);
    return length > 0 ? v * (1 / length) : Vec3();
}
constexpr Vec3 Min(const Vec3& a, const Vec3& b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
// Works component by component: Min((1,5,2),(3,0,2)) is (1,0,2).
constexpr Vec3 Max(const Vec3& a, const Vec3& b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

template <typename T>
constexpr T Lerp(const T& a, const T& b, float t)
{
    // t is not clamped. t = 0 gives a, t = 1 gives b, and t = 2 goes as far past b again.
    return a + (b - a) * t;
}
constexpr float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
constexpr float SmoothStep(float edge0, float edge1, float v)
{
    const float t = Clamp01((v - edge0) / (edge1 - edge0));
    // Applies the curve 3t²-2t³ to the clamped position. SmoothStep(0, 2, 0.5) has t = 0.25 and
    // returns 0.15625; below edge0 the result is 0 and above edge1 it is 1.
    return t * t * (3 - 2 * t);
}

constexpr float kPi = 3.14159265358979f;

}  // namespace varnholm::media
