/*
 * Samples a float image bilinearly and converts it to and from 8-bit Bitmaps. Sample and
 * SampleAlpha use the same method: Locate turns texture coordinates into two columns, two rows and
 * fractional weights, Place wraps or clamps each index, and three Lerps blend the four texels.
 * ToBitmap rounds through ToByte, and FromBitmap scales bytes by 1/255.
 */
#include "ColorImage.h"

#include <cmath>

namespace varnholm::media
{
namespace
{

// The four texels around a sample and their weights.
struct Footprint
{
    int x0, x1, y0, y1;
    float fx, fy;
};

// With wrap set, C++ % keeps the sign of i, so a negative remainder is shifted up by size. For
// example, i = -1 with size 4 gives 3.
int Place(int i, int size, bool wrap)
{
    if (wrap)
    {
        i %= size;
        return i < 0 ? i + size : i;
    }
    return std::clamp(i, 0, size - 1);
}

Footprint Locate(float u, float v, int width, int height, bool wrap)
{
    // The half-texel shift puts texel centres at integer x. For example, u = 0 with width 4 gives
    // x = -0.5, so x0 = -1 (3 when wrapping, 0 when clamped), x1 = 0 and fx = 0.5. When wrapping,
    // that blends the last and first columns equally.
    const float x = u * float(width) - 0.5f;
    const float y = v * float(height) - 0.5f;
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    return {Place(int(fx), width, wrap), Place(int(fx) + 1, width, wrap), Place(int(fy), height, wrap),
            Place(int(fy) + 1, height, wrap), x - fx, y - fy};
}

}  // namespace

uint8_t ToByte(float value)
{
    // Values are clamped to 0..1 before scaling, so 1.2 becomes 255 and -0.1 becomes 0.
    return uint8_t(std::lround(Clamp01(value) * 255.0f));
}

ColorImage::ColorImage(int width, int height, Vec3 fill, float alpha)
    : width_(width), height_(height), rgb_(size_t(width) * size_t(height), fill),
      alpha_(size_t(width) * size_t(height), alpha)
{
}

Vec3 ColorImage::Sample(float u, float v, bool wrap) const
{
    const Footprint f = Locate(u, v, width_, height_, wrap);
    const Vec3 top = Lerp(At(f.x0, f.y0), At(f.x1, f.y0), f.fx);
    const Vec3 bottom = Lerp(At(f.x0, f.y1), At(f.x1, f.y1), f.fx);
    return Lerp(top, bottom, f.fy);
}

float ColorImage::SampleAlpha(float u, float v, bool wrap) const
{
    const Footprint f = Locate(u, v, width_, height_, wrap);
    const float top = Lerp(AlphaAt(f.x0, f.y0), AlphaAt(f.x1, f.y0), f.fx);
    const float bottom = Lerp(AlphaAt(f.x0, f.y1), AlphaAt(f.x1, f.y1), f.fx);
    return Lerp(top, bottom, f.fy);
}

Bitmap ColorImage::ToBitmap(int channels) const
{
    Bitmap bitmap(width_, height_, channels);
    for (int y = 0; y < height_; ++y)
    {
        for (int x = 0; x < width_; ++x)
        {
            uint8_t* out = bitmap.At(x, y);
            const Vec3& c = At(x, y);
            out[0] = ToByte(c.x);
            // A 1-channel bitmap gets only the red value.
            if (channels >= 3)
            {
                out[1] = ToByte(c.y);
                out[2] = ToByte(c.z);
            }
            if (channels == 4)
                out[3] = ToByte(AlphaAt(x, y));
        }
    }
    return bitmap;
}

ColorImage ColorImage::FromBitmap(const Bitmap& bitmap)
{
    ColorImage image(bitmap.width, bitmap.height);
    for (int y = 0; y < bitmap.height; ++y)
    {
        for (int x = 0; x < bitmap.width; ++x)
        {
            const uint8_t* in = bitmap.At(x, y);
            // Grey bitmaps repeat channel 0 into all three colour components.
            const bool grey = bitmap.channels < 3;
            image.At(x, y) = Vec3(in[0], in[grey ? 0 : 1], in[grey ? 0 : 2]) * (1.0f / 255.0f);
            // Alpha is read only from the last byte of 2- or 4-channel pixels. Otherwise it keeps
            // the constructor's default of 1.
            if (bitmap.channels == 4 || bitmap.channels == 2)
                image.AlphaAt(x, y) = in[bitmap.channels - 1] / 255.0f;
        }
    }
    return image;
}

}  // namespace varnholm::media
