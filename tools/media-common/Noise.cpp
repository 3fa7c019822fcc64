/*
 * Produces repeatable two-dimensional noise from hashes of integer lattice points, with no shared
 * state. GradientNoise hashes each corner of the unit square around the point into a gradient
 * direction, takes the dot product of that direction with the point's offset from the corner, and
 * blends the four results with a smooth fade. FractalNoise sums octaves of GradientNoise, and
 * CellNoise places one hashed point in each cell and measures distances to the points in the
 * surrounding block. Every hash is taken after wrapping the lattice coordinates by the period,
 * which is what makes the output tile.
 */
#include "Noise.h"

#include <cmath>

namespace varnholm::media
{
namespace
{

// Wraps into [0, period), also for negative values: Wrap(-1, 4) gives -1 % 4 = -1, plus 4 is 3. A
// period of 0 or less leaves the value unchanged, so nothing repeats.
int Wrap(int value, int period)
{
    if (period <= 0)
        return value;
    const int remainder = value % period;
    return remainder < 0 ? remainder + period : remainder;
}

float Fade(float t)
{
    // 6t^5 - 15t^4 + 10t^3 is 0 at t = 0 and 1 at t = 1, and its first and second derivatives are
    // zero at both ends, so neighbouring cells join without visible creases.
    return t * t * t * (t * (t * 6 - 15) + 10);
}

float Corner(int x, int y, uint32_t seed, float dx, float dy)
{
    const uint32_t hash = HashCoordinates(x, y, seed);
    // The low 16 bits of the hash pick one of 65,536 evenly spaced angles over a full turn; the
    // cosine and sine give a unit gradient for the dot product.
    const float angle = float(hash & 0xFFFF) * (6.28318530718f / 65536.0f);
    return std::cos(angle) * dx + std::sin(angle) * dy;
}

}  // namespace

uint32_t HashCoordinates(int x, int y, uint32_t seed)
{
    // Multiplication binds tighter than ^, so the three products are XORed together; the xor-shift
    // and multiply rounds after that spread every input bit over the whole result.
    uint32_t h = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

float GradientNoise(float x, float y, uint32_t seed, int periodX, int periodY)
{
    // floor rather than truncation keeps negative inputs in the right cell: for x = -0.25, x0 is
    // -1 and dx is 0.75.
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int x0 = int(fx);
    const int y0 = int(fy);
    const float dx = x - fx;
    const float dy = y - fy;
    // Only the corner indices are wrapped, not the offsets. With period 4, x = 3.5 uses corners 3
    // and 0, so the gradient at x = 4 is the one at x = 0.
    const int ax = Wrap(x0, periodX), bx = Wrap(x0 + 1, periodX);
    const int ay = Wrap(y0, periodY), by = Wrap(y0 + 1, periodY);
    const float n00 = Corner(ax, ay, seed, dx, dy);
    const float n10 = Corner(bx, ay, seed, dx - 1, dy);
    const float n01 = Corner(ax, by, seed, dx, dy - 1);
    const float n11 = Corner(bx, by, seed, dx - 1, dy - 1);
    const float u = Fade(dx);
    const float v = Fade(dy);
    const float top = n00 + (n10 - n00) * u;
    const float bottom = n01 + (n11 - n01) * u;
    // The scale factor stretches the blended value toward the about -1..1 range the header gives.
    return (top + (bottom - top) * v) * 1.41421356f;
}

float FractalNoise(float x, float y, uint32_t seed, int octaves, float gain, int periodX, int periodY)
{
    float sum = 0;
    float amplitude = 1;
    float total = 0;
    float frequency = 1;
    for (int octave = 0; octave < octaves; ++octave)
    {
        // The period grows with the frequency, so each octave still repeats at the same input
        // distance: with periodX 4, octave 2 samples at frequency 4 with period 16, which is again
        // 4 input units.
        const int scale = 1 << octave;
        // Each octave gets its own seed, so octaves do not reuse the same gradients.
        sum += amplitude * GradientNoise(x * frequency, y * frequency, seed + uint32_t(octave) * 7919u,
                                         periodX * scale, periodY * scale);
        total += amplitude;
        amplitude *= gain;
        frequency *= 2;
    }
    // Dividing by the summed amplitudes keeps the range: with gain 0.5, three octaves divide by 1
    // + 0.5 + 0.25 = 1.75. Zero or negative octaves give 0.
    return total > 0 ? sum / total : 0;
}

CellSample CellNoise(float x, float y, uint32_t seed, int periodX, int periodY)
{
    const int cx = int(std::floor(x));
    const int cy = int(std::floor(y));
    CellSample sample;
    // The large starting distances let the first candidate replace both.
    sample.nearest = 1e9f;
    sample.second = 1e9f;
    // Searches the point's own cell and its eight neighbours.
    for (int oy = -1; oy <= 1; ++oy)
    {
        for (int ox = -1; ox <= 1; ++ox)
        {
            const int gx = cx + ox;
            const int gy = cy + oy;
            const uint32_t hash = HashCoordinates(Wrap(gx, periodX), Wrap(gy, periodY), seed);
            // The low 16 bits of the hash place the point within its cell in x and the high 16
            // bits in y, each in [0, 1).
            const float px = float(gx) + float(hash & 0xFFFF) / 65536.0f;
            const float py = float(gy) + float(hash >> 16) / 65536.0f;
            const float distance = std::hypot(px - x, py - y);
            if (distance < sample.nearest)
            {
                // A new nearest point moves the old nearest distance down to second.
                sample.second = sample.nearest;
                sample.nearest = distance;
                // The id comes from a differently seeded hash of the wrapped coordinates, so the
                // tiled copies of a cell share one id.
                sample.cell = HashCoordinates(Wrap(gx, periodX), Wrap(gy, periodY), seed ^ 0xA5A5A5A5u);
            }
            else if (distance < sample.second)
            {
                sample.second = distance;
            }
        }
    }
    return sample;
}

}  // namespace varnholm::media
