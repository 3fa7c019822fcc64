/*
 * Out-of-line scalar helpers: float wrapping delegates to the template, two integer intervals are
 * intersected, and conversions to 32 bits saturate at the type's limits instead of overflowing.
 */
#include "foundation/MathUtil.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

float WrapFloat(float x, float lo, float hi)
{
    return WrapInRange(x, lo, hi);
}

int IntersectIntervals(int a0, int a1, int b0, int b1, int& lo, int& hi)
{
    if (a1 < a0)
    {
        std::swap(a0, a1);
    }
    if (b1 < b0)
    {
        std::swap(b0, b1);
    }
    // Overlap needs one start strictly before the other's end: a = [2, 5], b = [4, 9] gives lo 4,
    // hi 5; with b = [5, 9] both tests fail and the touching case below gives lo 5 and result 1.
    if (a0 <= b0 && b0 < a1)
    {
        lo = b0;
        hi = std::min(a1, b1);
        return 2;
    }
    if (b0 <= a0 && a0 < b1)
    {
        lo = a0;
        hi = std::min(a1, b1);
        return 2;
    }
    if (a1 == b0)
    {
        lo = a1;
        return 1;
    }
    if (a0 == b1)
    {
        lo = a0;
        return 1;
    }
    return 0;
}

std::int32_t TruncateToInt32(float value)
{
    if (std::isnan(value))
    {
        return 0;
    }
    // 2^31 is exactly representable; anything at or beyond it saturates.
    constexpr float kLimit = 2147483648.0f;
    // Converting a float outside the int32 range is undefined behaviour, so the limits are checked
    // first; -2^31 itself equals the minimum.
    if (value >= kLimit)
    {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= -kLimit)
    {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t ClampToInt32(std::int64_t value)
{
    if (value > std::numeric_limits<std::int32_t>::max())
    {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value < std::numeric_limits<std::int32_t>::min())
    {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}
