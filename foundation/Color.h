#pragma once
// A colour as four floats, alpha first; 1.0 is full intensity.

#include <cstdint>

#include "d3d9types.h"

struct Color
{
    // The default colour: opaque white (1, 1, 1, 1).
    constexpr Color() = default;
    constexpr Color(float ca, float cr, float cg, float cb) : a(ca), r(cr), g(cg), b(cb) {}

    // (1, r, g, b).
    static constexpr Color FromRgb(float r, float g, float b) { return Color(1.0f, r, g, b); }
    // (1, v, v, v).
    static constexpr Color FromGrey(float v) { return Color(1.0f, v, v, v); }
    // Bytes 0..255 scaled by 1/255, alpha 1.
    static Color FromRgbBytes(int r, int g, int b);
    static Color FromArgbBytes(int a, int r, int g, int b);
    // From 0xAARRGGBB.
    static Color FromArgbPacked(std::uint32_t argb);

    // 0xAARRGGBB with each byte = trunc(component x 256), limited to 0..255.
    std::uint32_t ToArgbPacked() const;
    // The device's colour-value layout (r, g, b, a).
    D3DCOLORVALUE ToRgba() const { return {r, g, b, a}; }
    // sqrt(r^2 + g^2 + b^2) x a.
    float Intensity() const;
    // All four components times f. Returns this colour.
    Color& Scale(float f);

    bool Equals(const Color& other) const;
    bool NotEquals(const Color& other) const { return !Equals(other); }

    static const Color Default;

    float a = 1.0f;
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
};

inline constexpr Color Color::Default{1.0f, 1.0f, 1.0f, 1.0f};
