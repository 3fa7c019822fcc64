/*
 * Checks the font maker on real font files. The small font must be a white 256 x 256 RGBA sheet
 * whose ink stays inside the cells its charset widths give, with a shared baseline. The clock
 * font, at digit heights 48 and 30, must keep ink inside 64-row rectangles on a colour key, leave
 * rectangle edges clear for filtering, and size its digits near the height asked. Parse and Number
 * read the charset text through the engine's property parser.
 */
#include "ClockFont.h"
#include "FontFace.h"
#include "SmallFont.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/MemoryStream.h"
#include "data/PropsParser.h"

using namespace varnholm::fonts;

namespace
{

struct Rect
{
    // All four edges are inside, so a rectangle's width is x2 - x1 + 1.
    int x1, y1, x2, y2;  // inclusive
    bool Contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

std::unique_ptr<PropsMap> Parse(const std::string& text)
{
    auto document = std::make_unique<PropsMap>();
    MemoryStream stream;
    // The stream is filled with the text's bytes, then opened for reading with no name.
    stream.Buffer() = String::FromBytes(text.data(), static_cast<int32_t>(text.size()));
    stream.Open("", Stream::ModeRead);
    EXPECT_TRUE(PropsParser::ParseStream(stream, *document, nullptr));
    return document;
}

int Number(const PropsMap& map, const char* key)
{
    const PropsNode* node = map.FindChild(key);
    // A missing key gives -1, which no rectangle coordinate checked here can equal.
    return node ? node->GetInt() : -1;
}

class MakeFontsTest : public ::testing::Test
{
protected:
    // The font paths come from build definitions.
    FontFace regular{VARNHOLM_DEJAVU_SANS};
    FontFace bold{VARNHOLM_DEJAVU_SANS_BOLD};
};

TEST_F(MakeFontsTest, TextGlyphsStayInsideTheRectanglesTheirWidthsGive)
{
    const FontFiles font = MakeSmallFont(regular);
    ASSERT_EQ(font.image.width, 256);
    ASSERT_EQ(font.image.height, 256);
    ASSERT_EQ(font.image.channels, 4);
    const auto charset = Parse(font.charsetText);
    const PropsNode* sizes = charset->FindChild("Sizes");
    ASSERT_NE(sizes, nullptr);

    // The engine's grid: code k in column k mod 18, row k div 18 of 14 x 14 cells, its
    // rectangle as wide as its width.
    std::vector<Rect> rects;
    for (int code = 0; code < 256; ++code)
    {
        const PropsNode* size = sizes->FindChild(String::FromInt(code));
        ASSERT_NE(size, nullptr) << code;
        const int width = size->GetInt();
        // A code has a positive width exactly when the small font has a glyph for it.
        EXPECT_EQ(width > 0, SmallFontHasGlyph(code)) << code;
        EXPECT_LE(width, 14) << code;
        if (width > 0)
        {
            // For 'a', code 97: column 7 and row 5, so its cell starts at x 98, y 70, and its
            // width decides where the rectangle ends.
            rects.push_back({code % 18 * 14, code / 18 * 14, code % 18 * 14 + width - 1, code / 18 * 14 + 13});
        }
    }
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
        {
            const uint8_t* pixel = font.image.At(x, y);
            // Every texel is white, ink lies in alpha alone, and fully transparent texels are
            // skipped.
            ASSERT_TRUE(pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255) << x << ", " << y;
            if (pixel[3] == 0)
                continue;
            EXPECT_TRUE(std::any_of(rects.begin(), rects.end(), [&](const Rect& r) { return r.Contains(x, y); }))
                << "ink outside every glyph at " << x << ", " << y;
        }
    // Letters share a baseline: the bottom rows of 'a' and 'x' are the same, 'g' reaches lower.
    const auto lowest = [&](int code) {
        // The lowest row of the cell holding a texel with alpha over 128; -1 if the cell is empty.
        int bottom = -1;
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 14; ++x)
                if (font.image.At(code % 18 * 14 + x, code / 18 * 14 + y)[3] > 128)
                    bottom = y;
        return bottom;
    };
    EXPECT_EQ(lowest('a'), lowest('x'));
    EXPECT_GT(lowest('g'), lowest('a'));
}

// The clock rectangles from the charset text, by character.
std::vector<std::pair<char, Rect>> ClockRects(const PropsMap& charset)
{
    std::vector<std::pair<char, Rect>> rects;
    const PropsNode* node = charset.FindChild("Rects");
    auto* entry = node ? node->first : nullptr;
    for (int i = 0; node && i < node->count; ++i, entry = entry->next)
    {
        const PropsNode& r = *entry->value.Get();
        rects.push_back({entry->key.Text()[0], {Number(r, "0"), Number(r, "1"), Number(r, "2"), Number(r, "3")}});
    }
    return rects;
}

TEST_F(MakeFontsTest, ClockGlyphsAreOutlinedInsideTheirRectanglesOnTheColourKey)
{
    for (int digitHeight : {48, 30})
    {
        SCOPED_TRACE(digitHeight);
        const FontFiles font = MakeClockFont(bold, digitHeight);
        const auto rects = ClockRects(*Parse(font.charsetText));
        // One rectangle for each clock character.
        ASSERT_EQ(rects.size(), std::string(kClockCharacters).size());
        int digitWidth = 0, clock24 = 0, clock12 = 0;
        for (const auto& [c, r] : rects)
        {
            // Every rectangle is 64 rows tall.
            EXPECT_EQ(r.y2 - r.y1, 63) << c;
            const bool digit = c >= '0' && c <= '9';
            if (digit && digitWidth == 0)
                digitWidth = r.x2 - r.x1 + 1;
            // Every digit is as wide as the first digit listed.
            EXPECT_TRUE(!digit || r.x2 - r.x1 + 1 == digitWidth) << c;
        }
        for (const char* text : {"23:59:59", "12:59:59 pm"})
        {
            // Only the 12-hour string has a ninth character, so text[8] picks which total to add
            // to.
            int& width = text[8] ? clock12 : clock24;
            for (const char* c = text; *c; ++c)
            {
                for (const auto& [d, r] : rects)
                    width += d == *c ? r.x2 - r.x1 + 1 : 0;
            }
        }
        EXPECT_LE(clock24, 300);
        EXPECT_LE(clock12, 400);

        int dark = 0, tallest = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
            {
                const uint8_t* p = font.image.At(x, y);
                // The key is opaque colour 255, 0, 255; every other texel counts as ink.
                const bool key = p[0] == 255 && p[1] == 0 && p[2] == 255 && p[3] == 255;
                if (key)
                    continue;
                EXPECT_TRUE(std::any_of(rects.begin(), rects.end(), [&](const auto& e) { return e.second.Contains(x, y); }))
                    << "ink outside every glyph at " << x << ", " << y;
                // Opaque texels with little red count as dark outline; more than 500 are required.
                dark += p[3] == 255 && p[0] < 64;
            }
        EXPECT_GT(dark, 500);
        // Bilinear filtering at a rectangle's edge mixes in the next texel outside it: the edge
        // columns stay clear and the rows above and below are background.
        const auto clear = [&](int x, int y) {
            const uint8_t* p = font.image.At(x, y);
            return p[0] == 255 && p[1] == 0 && p[2] == 255;
        };
        for (const auto& [c, r] : rects)
        {
            for (int y = r.y1; y <= r.y2; ++y)
                EXPECT_TRUE(clear(r.x1, y) && clear(r.x2, y)) << c << " row " << y;
            for (int x = r.x1; x <= r.x2; ++x)
                EXPECT_TRUE((r.y1 == 0 || clear(x, r.y1 - 1)) && (r.y2 == 255 || clear(x, r.y2 + 1))) << c << " column " << x;
        }
        // The digits come out as high as asked, or lower when the boxes demand it.
        for (const auto& [c, r] : rects)
        {
            if (c != '8')
                continue;
            // Measured on the white fill of '8', from its top to its bottom row relative to the
            // rectangle.
            int top = 64, bottom = -1;
            for (int y = r.y1; y <= r.y2; ++y)
                for (int x = r.x1; x <= r.x2; ++x)
                {
                    const uint8_t* p = font.image.At(x, y);
                    if (p[3] == 255 && p[0] == 255 && p[1] == 255 && p[2] == 255)
                        top = std::min(top, y - r.y1), bottom = std::max(bottom, y - r.y1);
                }
            tallest = bottom - top + 1;
        }
        EXPECT_LE(tallest, digitHeight + 1);
        // For 48 this allows 38 to 49 rows, for 30 it allows 24 to 31.
        EXPECT_GE(tallest, digitHeight * 8 / 10);
    }
}

TEST(FontFaceTest, AFileThatIsNoFontIsRefused)
{
    EXPECT_THROW(FontFace("/nonexistent/font.ttf"), std::runtime_error);
    // A missing path and a file that is not a font both throw std::runtime_error.
    EXPECT_THROW(FontFace(VARNHOLM_NOT_A_FONT), std::runtime_error);
}

}  // namespace
