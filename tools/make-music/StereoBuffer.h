#pragma once

#include <cstddef>
#include <vector>

namespace varnholm::music
{

// Two channels of float samples (full scale is 1.0), the same length.
struct StereoBuffer
{
    StereoBuffer() = default;
    explicit StereoBuffer(size_t frames) : left(frames, 0.0f), right(frames, 0.0f) {}

    size_t Frames() const { return left.size(); }

    std::vector<float> left;
    std::vector<float> right;
};

}  // namespace varnholm::music
