#include "foundation/RandomValue.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{

constexpr std::uint32_t kUnusedWeightBits = 0xBF800000u;  // -1.0f
// Differences below these count as equal weights and an empty shape.
constexpr float kWeightTolerance = 0.0001f;
constexpr float kMinimumArea = 0.0001f;

}  // namespace

bool IsUnusedWeight(float weight)
{
    return std::bit_cast<std::uint32_t>(weight) == kUnusedWeightBits;
}

RandomValue RandomValue::FromConstant(float x0)
{
    RandomValue r;
    r.x0 = x0;
    return r;
}

RandomValue RandomValue::FromTwoPoints(float x0, float w0, float x1, float w1)
{
    RandomValue r;
    r.x0 = x0;
    r.w0 = w0;
    r.x1 = x1;
    r.w1 = w1;
    return r;
}

RandomValue RandomValue::FromThreePoints(float x0, float w0, float x1, float w1, float x2, float w2)
{
    RandomValue r = FromTwoPoints(x0, w0, x1, w1);
    r.x2 = x2;
    r.w2 = w2;
    return r;
}

bool RandomValue::IsConstant() const
{
    return IsUnusedWeight(w1) && IsUnusedWeight(w2);
}

float RandomValue::Uniform()
{
    // The float nearest to 1/32766: rand() mod 32767 spans 0..32766.
    constexpr float kScale = 1.0f / 32766.0f;
    return static_cast<float>(std::rand() % 32767) * kScale;
}

float RandomValue::Sample() const
{
    if (IsUnusedWeight(w1))
    {
        return x0;
    }
    if (IsUnusedWeight(w2))
    {
        return SampleTwoPoints();
    }
    // Twice the areas of the two trapezoids pick the segment.
    const float firstArea = (x1 - x0) * (w1 + w0);
    const float total = (x2 - x1) * (w2 + w1) + firstArea;
    if (total < kMinimumArea)
    {
        return x0;
    }
    if (firstArea / total > Uniform())
    {
        return FromTwoPoints(x0, w0, x1, w1).Sample();
    }
    return FromTwoPoints(x1, w1, x2, w2).Sample();
}

float RandomValue::SampleTwoPoints() const
{
    const float u1 = Uniform();
    const float u2 = Uniform();
    if (std::fabs(w0 - w1) < kWeightTolerance)
    {
        return x0 + (x1 - x0) * u1;
    }
    // A point set on a single value has nowhere else to go (and no slope).
    if (x1 == x0)
    {
        return x0;
    }
    // Reflection method: a candidate under the density line is kept, one above
    // it is mirrored about the middle of the range.
    const float candidate = x0 + u2 * (x1 - x0);
    const float height = u1 * (w0 + w1);
    const float slope = w0 < w1 ? std::fabs(w0 - w1) / (x1 - x0) : std::fabs(w0 - w1) / (x0 - x1);
    const float line = w0 + slope * (candidate - x0);
    return height < line ? candidate : x0 + x1 - candidate;
}
