#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnholm::media
{

// An 8-bit image in memory: rows top to bottom, channels interleaved (1 grey, 3 RGB, 4 RGBA).
struct Bitmap
{
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> pixels;

    Bitmap() = default;
    Bitmap(int width, int height, int channels)
        : width(width), height(height), channels(channels), pixels(size_t(width) * height * channels, 0)
    {
    }
    uint8_t* At(int x, int y) { return pixels.data() + (size_t(y) * width + x) * channels; }
    const uint8_t* At(int x, int y) const { return pixels.data() + (size_t(y) * width + x) * channels; }
};

}  // namespace varnholm::media
