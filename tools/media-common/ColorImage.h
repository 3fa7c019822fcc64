#pragma once

#include <cstdint>
#include <vector>

#include "Bitmap.h"
#include "VectorMath.h"

namespace varnholm::media
{

// A floating-point image being painted: linear values, RGB in a Vec3 and a separate alpha,
// 0..1 for what a file stores (values above 1 saturate when written).
class ColorImage
{
public:
    ColorImage() = default;
    ColorImage(int width, int height, Vec3 fill = Vec3(), float alpha = 1);

    int Width() const { return width_; }
    int Height() const { return height_; }
    Vec3& At(int x, int y) { return rgb_[size_t(y) * size_t(width_) + size_t(x)]; }
    const Vec3& At(int x, int y) const { return rgb_[size_t(y) * size_t(width_) + size_t(x)]; }
    float& AlphaAt(int x, int y) { return alpha_[size_t(y) * size_t(width_) + size_t(x)]; }
    float AlphaAt(int x, int y) const { return alpha_[size_t(y) * size_t(width_) + size_t(x)]; }

    // Bilinear sample at texture coordinates (0..1 across the image, texel centres at
    // (i + 0.5) / size); wraps when wrap is set, else clamps at the edges.
    Vec3 Sample(float u, float v, bool wrap = true) const;
    float SampleAlpha(float u, float v, bool wrap = true) const;

    // An 8-bit bitmap: 1 (grey: the red channel), 3 or 4 channels, rounded and clamped.
    Bitmap ToBitmap(int channels) const;
    static ColorImage FromBitmap(const Bitmap& bitmap);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Vec3> rgb_;
    std::vector<float> alpha_;
};

// Rounds a 0..1 value to a byte, clamping.
uint8_t ToByte(float value);

}  // namespace varnholm::media
