#pragma once

#include <cstdint>

namespace varnholm::media
{

// Gradient noise in two dimensions, smooth, about -1..1, repeating every period units along x
// and y (a period of 0 never repeats), so textures made from it tile without seams.
float GradientNoise(float x, float y, uint32_t seed, int periodX = 0, int periodY = 0);

// Fractal sum of octaves of GradientNoise: each octave doubles the frequency (and the period)
// and scales the amplitude by gain; normalised to about -1..1.
float FractalNoise(float x, float y, uint32_t seed, int octaves, float gain = 0.5f, int periodX = 0,
                   int periodY = 0);

// Cellular (Worley) noise: the distances to the nearest and second-nearest of one random point
// per unit cell, repeating like GradientNoise. Also the id of the nearest cell.
struct CellSample
{
    float nearest = 0;
    float second = 0;
    uint32_t cell = 0;
};
CellSample CellNoise(float x, float y, uint32_t seed, int periodX = 0, int periodY = 0);

// A well-mixed 32-bit hash of integer coordinates and a seed.
uint32_t HashCoordinates(int x, int y, uint32_t seed);

}  // namespace varnholm::media
