/*
 * Draws a centred line of text onto an RGB bitmap with FreeType. The text is first measured, then
 * rasterised into a per-pixel coverage grid the size of the image. That grid is box-blurred into a
 * shadow, and each pixel is then darkened by the shadow and blended toward near-white by the
 * letters' coverage. The FreeType library and face live only inside DrawTitle and are released
 * before the blur, so the helpers after Coverage work on plain float arrays. Characters are looked
 * up byte by byte, so each byte of the text counts as one character code.
 */
#include "TitleText.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace varnholm::media
{
namespace
{

// The text's coverage (0..1) on a canvas the size of the image.
std::vector<float> Coverage(FT_Face face, const std::string& text, int width, int height, int baseline)
{
    // First pass: the pen advance, to centre the line.
    int advance = 0;
    // previous holds the last glyph index so kerning is added between pairs; 0 at the start means
    // no kerning before the first glyph.
    FT_UInt previous = 0;
    for (unsigned char c : text)
    {
        const FT_UInt glyph = FT_Get_Char_Index(face, c);
        if (previous && FT_HAS_KERNING(face))
        {
            FT_Vector kerning;
            FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kerning);
            // Kerning and advances are 26.6 fixed point, and the shift keeps whole pixels: an
            // advance of 640 becomes 10.
            advance += int(kerning.x >> 6);
        }
        // FT_LOAD_DEFAULT loads without rendering, only for the advance; a glyph that fails to
        // load adds nothing.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0)
            advance += int(face->glyph->advance.x >> 6);
        previous = glyph;
    }
    std::vector<float> coverage(size_t(width) * size_t(height), 0);
    // Starts the pen so the measured line sits centred: width 800 and advance 300 give pen 250. A
    // line wider than the image gets a negative pen, and its ends are clipped below.
    int pen = (width - advance) / 2;
    previous = 0;
    for (unsigned char c : text)
    {
        const FT_UInt glyph = FT_Get_Char_Index(face, c);
        if (previous && FT_HAS_KERNING(face))
        {
            FT_Vector kerning;
            FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kerning);
            pen += int(kerning.x >> 6);
        }
        // Set before the load so that a glyph which fails to render still kerns with the next one,
        // as in the first pass.
        previous = glyph;
        if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned column = 0; column < bitmap.width; ++column)
            {
                // bitmap_left shifts the bitmap from the pen, and bitmap_top is its height above
                // the baseline, so rows run down from baseline - bitmap_top.
                const int x = pen + slot->bitmap_left + int(column);
                const int y = baseline - slot->bitmap_top + int(row);
                if (x < 0 || y < 0 || x >= width || y >= height)
                    continue;
                float& cell = coverage[size_t(y) * size_t(width) + size_t(x)];
                // Taking the maximum rather than the sum keeps overlapping glyphs at coverage 1 or
                // less.
                cell = std::max(cell, bitmap.buffer[row * unsigned(bitmap.pitch) + column] / 255.0f);
            }
        pen += int(slot->advance.x >> 6);
    }
    return coverage;
}

// A blurred copy (two box passes each way), for the shadow.
std::vector<float> Blur(const std::vector<float>& source, int width, int height, int radius)
{
    // a and b take turns as source and target: horizontal a to b, then vertical b to a, twice
    // over. The result therefore ends in a.
    std::vector<float> a = source, b(source.size());
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                float sum = 0;
                for (int k = -radius; k <= radius; ++k)
                    sum += a[size_t(y) * size_t(width) + size_t(std::clamp(x + k, 0, width - 1))];
                b[size_t(y) * size_t(width) + size_t(x)] = sum / float(2 * radius + 1);
            }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                float sum = 0;
                for (int k = -radius; k <= radius; ++k)
                    sum += b[size_t(std::clamp(y + k, 0, height - 1)) * size_t(width) + size_t(x)];
                a[size_t(y) * size_t(width) + size_t(x)] = sum / float(2 * radius + 1);
            }
    }
    return a;
}

}  // namespace

void DrawTitle(Bitmap& image, const std::string& text, const std::string& fontFile, int pixelSize, int baseline)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        throw std::runtime_error("FreeType does not start");
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontFile.c_str(), 0, &face) != 0)
    {
        FT_Done_FreeType(library);
        throw std::runtime_error("cannot read the font " + fontFile);
    }
    // A width of 0 tells FreeType to match it to the height.
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
    const std::vector<float> letters = Coverage(face, text, image.width, image.height, baseline);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    // The shadow radius grows with the type but is never below 2: a pixelSize of 48 gives 4, and
    // 12 gives 2.
    const std::vector<float> shadow = Blur(letters, image.width, image.height, std::max(2, pixelSize / 12));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            const size_t i = size_t(y) * size_t(image.width) + size_t(x);
            // Each pixel reads the shadow two pixels further right and down, clamped at the last
            // row and column, so the dark halo lies displaced up and left of the letters.
            const size_t offset = size_t(std::min(y + 2, image.height - 1)) * size_t(image.width) +
                                  size_t(std::min(x + 2, image.width - 1));
            // The shadow is strengthened by 1.6, capped at 1, then limited to 75% darkening: a
            // shadow of 0.5 gives 0.8, which gives 0.6.
            const float dark = std::min(1.0f, shadow[offset] * 1.6f) * 0.75f;
            uint8_t* pixel = image.At(x, y);
            for (int c = 0; c < 3; ++c)
            {
                float value = float(pixel[c]) * (1 - dark);
                // Blue goes to 255 and red and green to 246, a slightly cool white.
                const float white = c == 2 ? 255.0f : 246.0f;
                value = value * (1 - letters[i]) + white * letters[i];
                // Rounds to the nearest byte after clamping into 0..255.
                pixel[c] = uint8_t(std::lround(std::clamp(value, 0.0f, 255.0f)));
            }
        }
}

}  // namespace varnholm::media
