#include "ClockFont.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>

namespace varnholm::fonts
{
namespace
{

constexpr int kSheet = 256;
constexpr int kRowHeight = 64;
// Rows lie apart so that filtering at a glyph's top or bottom edge never reaches the row above
// or below (across a row, each glyph's own clear gap does the same).
constexpr int kRowPitch = kRowHeight + 8;
constexpr int kOutline = 2;  // pixels of dark edge around every glyph
constexpr int kGap = 1;      // clear pixels each side of a glyph's outline
constexpr double kSizeStep = 0.5;
constexpr int kClockBox24 = 300;  // the clock box's width at full scale, 24-hour texts
constexpr int kClockBox12 = 400;  // and 12-hour texts
const std::array<uint8_t, 3> kMagenta = {255, 0, 255};
const std::array<uint8_t, 3> kOutlineColour = {18, 20, 30};

// The clock's glyphs at one size, with the width each gets in the charset.
struct Rendering
{
    double size = 0;
    std::vector<Glyph> glyphs;  // in kClockCharacters order
    std::vector<int> widths;
    int ascent = 0;
    int descent = 0;
    int digitHeight = 0;

    int WidthOf(char c) const { return widths[std::string(kClockCharacters).find(c)]; }
    int TextWidth(const std::string& text) const
    {
        int width = 0;
        for (char c : text)
            width += WidthOf(c);
        return width;
    }
    bool Fits() const
    {
        return ascent + descent + 2 * kOutline <= kRowHeight && TextWidth("23:59:59") <= kClockBox24 &&
               TextWidth("12:59:59 pm") <= kClockBox12;
    }
};

Rendering RenderAt(FontFace& face, double size)
{
    face.SetPixelSize(size);
    Rendering rendering;
    rendering.size = size;
    int digitInk = 0;
    for (const char* c = kClockCharacters; *c; ++c)
    {
        Glyph glyph = face.Render(static_cast<unsigned char>(*c));
        rendering.ascent = std::max(rendering.ascent, glyph.top);
        rendering.descent = std::max(rendering.descent, glyph.Bottom());
        if (*c >= '0' && *c <= '9')
        {
            digitInk = std::max(digitInk, glyph.width);
            rendering.digitHeight = std::max(rendering.digitHeight, glyph.height);
        }
        // Ink, outline and gap; the blank is a quarter of the size.
        rendering.widths.push_back(*c == ' ' ? static_cast<int>(std::lround(size / 4))
                                             : glyph.width + 2 * (kOutline + kGap));
        rendering.glyphs.push_back(std::move(glyph));
    }
    // Digits all take the widest digit's width.
    for (size_t i = 0; i < 10; ++i)
        rendering.widths[i] = digitInk + 2 * (kOutline + kGap);
    return rendering;
}

// The coverage of the outline around a glyph's coverage: every pixel within kOutline of ink
// is fully covered, fading out over the next pixel.
std::vector<float> Dilate(const std::vector<float>& fill, int width, int height)
{
    std::vector<float> outline(fill.size(), 0.0f);
    constexpr int kReach = kOutline + 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            float best = 0.0f;
            for (int dy = -kReach; dy <= kReach; ++dy)
                for (int dx = -kReach; dx <= kReach; ++dx)
                {
                    const int sx = x + dx, sy = y + dy;
                    if (sx < 0 || sy < 0 || sx >= width || sy >= height)
                        continue;
                    const float weight = std::clamp(kReach - std::hypot(float(dx), float(dy)), 0.0f, 1.0f);
                    best = std::max(best, fill[static_cast<size_t>(sy) * width + sx] * weight);
                }
            outline[static_cast<size_t>(y) * width + x] = best;
        }
    return outline;
}

// Draws a glyph, white over its dark outline, into the box at (boxX, boxY) of boxWidth x 64
// pixels, with its ink centred in the box and its baseline at `baseline` rows down. Pixels that
// stay fully clear keep the magenta background.
void DrawGlyph(media::Bitmap& sheet, const Glyph& glyph, int boxX, int boxY, int boxWidth, int baseline)
{
    std::vector<float> fill(static_cast<size_t>(boxWidth) * kRowHeight, 0.0f);
    const int inkX = (boxWidth - glyph.width) / 2;
    const int inkY = baseline - glyph.top;
    for (int y = 0; y < glyph.height; ++y)
        for (int x = 0; x < glyph.width; ++x)
            fill[static_cast<size_t>(inkY + y) * boxWidth + inkX + x] = glyph.At(x, y) / 255.0f;
    const std::vector<float> outline = Dilate(fill, boxWidth, kRowHeight);

    for (int y = 0; y < kRowHeight; ++y)
        for (int x = 0; x < boxWidth; ++x)
        {
            // White fill over the dark outline, composited onto nothing.
            const float f = fill[static_cast<size_t>(y) * boxWidth + x];
            const float o = outline[static_cast<size_t>(y) * boxWidth + x];
            const float alpha = f + o * (1.0f - f);
            const auto alphaByte = static_cast<uint8_t>(std::lround(alpha * 255.0f));
            if (alphaByte == 0)
                continue;
            uint8_t* pixel = sheet.At(boxX + x, boxY + y);
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<uint8_t>(std::lround((255.0f * f + kOutlineColour[c] * o * (1.0f - f)) / alpha));
            pixel[3] = alphaByte;
        }
}

std::string RectKey(char c)
{
    return std::string("Rects[\"") + c + "\"]";
}

}  // namespace

FontFiles MakeClockFont(FontFace& face, int digitHeight)
{
    // Start where the digits are digitHeight high and shrink until everything fits.
    face.SetPixelSize(64);
    const double start = 64.0 * digitHeight / std::max(1, face.Render('0').height);
    Rendering rendering = RenderAt(face, start);
    while (!rendering.Fits() && rendering.size > 16)
        rendering = RenderAt(face, rendering.size - kSizeStep);
    if (!rendering.Fits())
        throw std::runtime_error("the clock font does not fit its rows and the clock boxes at any size");

    FontFiles files("64font.fs", "64font.css", "64font.tga", {kMagenta[0], kMagenta[1], kMagenta[2], 255});
    files.WriteFontText(face.FamilyName(), kRowHeight);
    files.WriteCharsetHeader(4, kRowHeight, kRowHeight, kMagenta.data());

    // Glyphs in rows of 64 pixels, left to right, the rows apart; the baseline leaves the outline room above the
    // tallest glyph and below the deepest, spare rows split evenly.
    const int spare = kRowHeight - rendering.ascent - rendering.descent - 2 * kOutline;
    const int baseline = kOutline + rendering.ascent + spare / 2;
    std::ostringstream rects;
    int x = 0, y = 0;
    for (size_t i = 0; kClockCharacters[i]; ++i)
    {
        const int width = rendering.widths[i];
        if (x + width > kSheet)
        {
            x = 0;
            y += kRowPitch;
            if (y + kRowHeight > kSheet)
                throw std::runtime_error("the clock glyphs do not fit one 256 x 256 image");
        }
        DrawGlyph(files.image, rendering.glyphs[i], x, y, width, baseline);
        rects << RectKey(kClockCharacters[i]) << " = array(" << x << ", " << y << ", " << x + width - 1 << ", "
              << y + kRowHeight - 1 << ");\n";
        x += width;
    }

    files.charsetText += rects.str();
    std::ostringstream summary;
    summary << face.FamilyName() << " at " << rendering.size << " px: digits " << rendering.digitHeight
            << " px high, " << rendering.WidthOf('0') << " px wide; \"23:59:59\" " << rendering.TextWidth("23:59:59")
            << " px, \"12:59:59 pm\" " << rendering.TextWidth("12:59:59 pm") << " px";
    files.summary = summary.str();
    return files;
}

}  // namespace varnholm::fonts
