#pragma once
// Scalar constants and helpers shared by the geometry types.

#include <cmath>
#include <concepts>
#include <cstdint>

inline constexpr float kQuarterPi = 0.785398163f;
inline constexpr float kHalfPi = 1.57079633f;
inline constexpr float kTwoPi = 6.28318531f;

// Results of the containment tests (points and boxes against a box or a
// rectangle).
enum ContainmentResult : int
{
    ContainmentTouching = 2,  // on the boundary
    ContainmentInside = 3,
    ContainmentOutside = 4,
};

// x wrapped into [lo, hi); a range narrower than 0.0001 gives lo.
template <std::floating_point T>
T WrapInRange(T x, T lo, T hi)
{
    const T d = hi - lo;
    if (std::fabs(d) <= T(0.0001))
    {
        return lo;
    }
    T r = (x - lo) - d * std::trunc((x - lo) / d);
    if (r < T(0))
    {
        r += d;
    }
    // A tiny negative remainder plus d can round to d itself; keep the result
    // inside the half-open range.
    if (d > T(0) && r >= d)
    {
        r = T(0);
    }
    return lo + r;
}

// WrapInRange in float.
float WrapFloat(float x, float lo, float hi);

// Intersection of the integer intervals [a0, a1] and [b0, b1] (each pair is
// ordered first): 2 when they overlap (lo and hi written), 1 when they only
// touch at one value (lo written), 0 when apart.
int IntersectIntervals(int a0, int a1, int b0, int b1, int& lo, int& hi);

// value truncated toward zero, limited to the 32-bit range (NaN gives 0).
std::int32_t TruncateToInt32(float value);

// value limited to the 32-bit range; integer geometry computes sums and
// differences in 64 bits and stores them through this.
std::int32_t ClampToInt32(std::int64_t value);
