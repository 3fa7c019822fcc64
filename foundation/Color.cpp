/*
 * Converts colours between four float components and byte forms. Bytes become floats by scaling
 * with 1/255, while packing multiplies each component by 256, truncates and limits it to 0..255.
 * The remaining members are component-wise arithmetic and exact comparison.
 */
#include "foundation/Color.h"

#include <cmath>

namespace
{

// The byte scale: the float nearest to 1/255.
constexpr float kByteScale = 1.0f / 255.0f;

std::uint32_t PackComponent(float component)
{
    // 0.5 packs as 128, and 1.0 gives 256, which is limited to 255.
    const float scaled = component * 256.0f;
    // Negative and NaN components pack as 0: a colour below black is black.
    if (!(scaled > 0.0f))
    {
        return 0;
    }
    if (scaled >= 255.0f)
    {
        return 255;
    }
    return static_cast<std::uint32_t>(scaled);
}

}  // namespace

Color Color::FromRgbBytes(int r, int g, int b)
{
    return Color(1.0f, static_cast<float>(r) * kByteScale, static_cast<float>(g) * kByteScale,
                 static_cast<float>(b) * kByteScale);
}

Color Color::FromArgbBytes(int a, int r, int g, int b)
{
    return Color(static_cast<float>(a) * kByteScale, static_cast<float>(r) * kByteScale,
                 static_cast<float>(g) * kByteScale, static_cast<float>(b) * kByteScale);
}

Color Color::FromArgbPacked(std::uint32_t argb)
{
    // Unpacks the bytes as alpha, red, green and blue, from the top byte down.
    return FromArgbBytes(static_cast<int>((argb >> 24) & 0xff), static_cast<int>((argb >> 16) & 0xff),
                         static_cast<int>((argb >> 8) & 0xff), static_cast<int>(argb & 0xff));
}

std::uint32_t Color::ToArgbPacked() const
{
    // Every component is limited to 0..255, so the four shifted bytes never overlap.
    return PackComponent(a) << 24 | PackComponent(r) << 16 | PackComponent(g) << 8 | PackComponent(b);
}

float Color::Intensity() const
{
    // Alpha scales the RGB length: (0.5, 1, 0, 0) gives 0.5.
    return std::sqrt(r * r + g * g + b * b) * a;
}

Color& Color::Scale(float f)
{
    a *= f;
    r *= f;
    g *= f;
    b *= f;
    return *this;
}

bool Color::Equals(const Color& other) const
{
    // Exact float comparison, with no tolerance.
    return a == other.a && r == other.r && g == other.g && b == other.b;
}
