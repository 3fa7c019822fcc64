#pragma once

#include <cstdint>

#include "foundation/Color.h"
#include "foundation/WideString.h"

// How a run of text looks: the record with which fonts, markup and text
// boxes describe text. A value type.
struct TextStyle
{
    static constexpr std::uint32_t Bold = 1;
    static constexpr std::uint32_t Italic = 2;

    static TextStyle CopyConstruct(const TextStyle& other) { return other; }

    // Nominal glyph height in pixels; selects the font.
    std::int32_t size = 14;
    std::uint32_t flags = 0;
    // Applied to glyph sizes when text is laid out.
    float scale = 1.0f;
    std::int32_t charSpacing = 0;
    std::int32_t rowSpacing = 0;
    Color textColor{1.0f, 1.0f, 1.0f, 1.0f};
    Color backgroundColor{1.0f, 0.0f, 0.0f, 0.0f};
    WideString fontName;
};
