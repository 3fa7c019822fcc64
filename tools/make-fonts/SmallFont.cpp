#include "SmallFont.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace varnholm::fonts
{
namespace
{

constexpr int kCell = 14;
constexpr int kPerLine = 18;
constexpr int kCodes = 256;
constexpr double kLargestSize = 14.0;
constexpr double kSmallestSize = 8.0;
constexpr double kSizeStep = 0.25;

// The glyphs at one size, and whether they all fit their cells.
struct Rendering
{
    std::vector<Glyph> glyphs;  // by code; empty glyphs where there is none
    int ascent = 0;             // rows above the baseline, over all glyphs
    int descent = 0;            // rows below it
    bool fits = false;
};

// The column where a glyph's image starts inside its cell: its own bearing, but never left of
// the cell's edge.
int InkOffset(const Glyph& glyph)
{
    return std::max(0, glyph.left);
}

// The width the charset gives a glyph: its advance, widened to its ink, at most a cell.
int CellWidth(const Glyph& glyph)
{
    return std::min(kCell, std::max(glyph.advance, InkOffset(glyph) + glyph.width));
}

Rendering RenderAt(FontFace& face, double size)
{
    face.SetPixelSize(size);
    Rendering rendering;
    rendering.glyphs.resize(kCodes);
    rendering.fits = true;
    for (int code = 0; code < kCodes; ++code)
    {
        if (!SmallFontHasGlyph(code) || !face.HasGlyph(static_cast<uint32_t>(code)))
            continue;
        Glyph glyph = face.Render(static_cast<uint32_t>(code));
        if (glyph.height > 0)
        {
            rendering.ascent = std::max(rendering.ascent, glyph.top);
            rendering.descent = std::max(rendering.descent, glyph.Bottom());
        }
        rendering.fits = rendering.fits && glyph.advance <= kCell && InkOffset(glyph) + glyph.width <= kCell;
        rendering.glyphs[code] = std::move(glyph);
    }
    rendering.fits = rendering.fits && rendering.ascent + rendering.descent <= kCell;
    return rendering;
}

}  // namespace

bool SmallFontHasGlyph(int code)
{
    return (code >= 32 && code <= 126) || (code >= 160 && code <= 255);
}

FontFiles MakeSmallFont(FontFace& face)
{
    double size = kLargestSize;
    Rendering rendering = RenderAt(face, size);
    while (!rendering.fits && size > kSmallestSize)
    {
        size -= kSizeStep;
        rendering = RenderAt(face, size);
    }
    if (!rendering.fits)
        throw std::runtime_error("the text font does not fit 14-pixel cells at any size");

    // White everywhere, so filtering at a glyph's edge never darkens it; coverage in alpha.
    FontFiles files("sylfaen.fs", "sylfaen_eng_14.css", "sylfaen_eng_14.png", {255, 255, 255, 0});
    files.WriteFontText(face.FamilyName(), kCell);
    files.WriteCharsetHeader(kPerLine, kCell, kCell);

    // The baseline sits so the tallest ascender and the deepest descender both fit, with any
    // spare row split above and below.
    const int baseline = rendering.ascent + (kCell - rendering.ascent - rendering.descent) / 2;
    std::ostringstream sizes;
    for (int code = 0; code < kCodes; ++code)
    {
        const Glyph& glyph = rendering.glyphs[code];
        const bool drawn = glyph.advance > 0 || glyph.width > 0;
        const int width = drawn ? CellWidth(glyph) : 0;
        sizes << (code % 16 == 0 ? "\n    " : " ") << width << (code + 1 < kCodes ? "," : "");
        const int cellX = (code % kPerLine) * kCell + InkOffset(glyph);
        const int cellY = (code / kPerLine) * kCell + baseline - glyph.top;
        for (int y = 0; y < glyph.height; ++y)
            for (int x = 0; x < glyph.width; ++x)
                files.image.At(cellX + x, cellY + y)[3] = glyph.At(x, y);
    }

    files.charsetText += "Sizes = array(" + sizes.str() + "\n);\n";
    std::ostringstream summary;
    summary << face.FamilyName() << " at " << size << " px: " << rendering.ascent << " rows above the baseline, "
            << rendering.descent << " below";
    files.summary = summary.str();
    return files;
}

}  // namespace varnholm::fonts
