// Normal maps from height images.

#include "platform/d3dx9/image.h"

#include <algorithm>
#include <cmath>

namespace varnholm::d3dx9
{
namespace
{

float Height(const Image& image, uint32_t x, uint32_t y, uint32_t channel)
{
    const uint8_t* p = image.At(x, y);  // B, G, R, A
    switch (channel)
    {
        case normalmap::kChannelRed:
            return p[2] / 255.0f;
        case normalmap::kChannelGreen:
            return p[1] / 255.0f;
        case normalmap::kChannelBlue:
            return p[0] / 255.0f;
        case normalmap::kChannelAlpha:
            return p[3] / 255.0f;
        default:  // luminance, and any combination of channels
            return (0.2125f * p[2] + 0.7154f * p[1] + 0.0721f * p[0]) / 255.0f;
    }
}

// Index of a neighbour at offset -1 or +1: wrapped around, or mirrored back inside at the edges.
uint32_t Neighbour(uint32_t i, int offset, uint32_t size, bool mirror)
{
    int64_t n = int64_t(i) + offset;
    if (n >= 0 && n < int64_t(size))
        return uint32_t(n);
    if (mirror)
        return n < 0 ? std::min(1u, size - 1) : uint32_t(std::max<int64_t>(0, int64_t(size) - 2));
    return n < 0 ? size - 1 : 0;
}

uint8_t Encode(float value)
{
    return uint8_t(std::lround(std::clamp(value * 0.5f + 0.5f, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

Image ComputeNormalMap(const Image& heights, uint32_t flags, uint32_t channel, float amplitude)
{
    Image out(heights.width, heights.height);
    bool mirrorU = flags & normalmap::kMirrorU, mirrorV = flags & normalmap::kMirrorV;
    float sign = (flags & normalmap::kInvertSign) ? -1.0f : 1.0f;
    for (uint32_t y = 0; y < heights.height; ++y)
    {
        uint32_t up = Neighbour(y, -1, heights.height, mirrorV),
                 down = Neighbour(y, 1, heights.height, mirrorV);
        for (uint32_t x = 0; x < heights.width; ++x)
        {
            uint32_t left = Neighbour(x, -1, heights.width, mirrorU);
            uint32_t right = Neighbour(x, 1, heights.width, mirrorU);
            float du =
                (Height(heights, right, y, channel) - Height(heights, left, y, channel)) * 0.5f * amplitude;
            float dv =
                (Height(heights, x, down, channel) - Height(heights, x, up, channel)) * 0.5f * amplitude;
            float nx = -du * sign, ny = -dv * sign, nz = 1.0f;
            float length = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= length;
            ny /= length;
            nz /= length;
            uint8_t* o = out.At(x, y);
            o[0] = Encode(nz);
            o[1] = Encode(ny);
            o[2] = Encode(nx);
            // The occlusion term is the share of the hemisphere the slope leaves open: 1 on a flat texel.
            o[3] = (flags & normalmap::kComputeOcclusion) ? uint8_t(std::lround(nz * 255.0f)) : 255;
        }
    }
    return out;
}

}  // namespace varnholm::d3dx9
