// Text box logic without a device: lines, glyph records, caret keys and
// mouse selection, over the fixture font's glyph sizes.
#include "gui/TextBox.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "FixtureFont.h"
#include "gui/WindowManager.h"

namespace
{

using fixture_font::kGlyphHeight;
using fixture_font::kWidth;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

class TextBoxLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override { fixture_font::LoadWithoutTextures(); }

    // A shown text box at (x, y, width, height) with markup, laid out.
    void Make(const std::u16string& markup, int x = 0, int y = 0, int width = 200, int height = 100)
    {
        box.SetRect(x, y, width, height);
        box.Show();
        box.SetMarkup(WideString(markup.c_str()));
        box.BuildGlyphs();
    }

    struct LineShape
    {
        int bottom, height, x, right, first, last;
        bool operator==(const LineShape&) const = default;
    };

    std::vector<LineShape> Shapes() const
    {
        std::vector<LineShape> shapes;
        for (const TextBox::Line& line : box.Lines())
            shapes.push_back({line.bottom, line.height, line.x, line.right, line.first, line.last});
        return shapes;
    }

    // Each line as {bottom, height, x, right, first, last}.
    std::vector<std::vector<int>> LineRows() const
    {
        std::vector<std::vector<int>> rows;
        for (const LineShape& s : Shapes())
            rows.push_back({s.bottom, s.height, s.x, s.right, s.first, s.last});
        return rows;
    }

    std::string Text()
    {
        std::string text;
        MarkupPosition position{&box.Document(), 0};
        while (position.Settle())
        {
            text += static_cast<char>(position.Char());
            position.Advance(1);
        }
        return text;
    }

    // The enabled image windows, in document order, relative to the box.
    std::vector<Rect> ImageRects()
    {
        std::vector<Rect> rects;
        for (MarkupNode* node = box.Document().NextOfKind(MarkupNode::KindImage, true); node != nullptr;
             node = node->NextOfKind(MarkupNode::KindImage, false))
        {
            if (node->GetImage()->IsEnabled())
                rects.push_back(node->GetImage()->GetRect());
        }
        return rects;
    }

    // No glyph lies under an image and no two images overlap (the box
    // stands at the origin, so glyph and image rectangles compare as they are).
    void ExpectNothingCovered()
    {
        const std::vector<Rect> images = ImageRects();
        for (std::size_t i = 0; i < images.size(); ++i)
        {
            for (const TextBox::Glyph& glyph : box.Glyphs())
            {
                const Rect cell(glyph.left, glyph.top, glyph.right - glyph.left, glyph.bottom - glyph.top);
                EXPECT_FALSE(Overlap(cell, images[i]))
                    << "glyph " << static_cast<char>(glyph.character) << " under image " << i;
            }
            for (std::size_t j = i + 1; j < images.size(); ++j)
                EXPECT_FALSE(Overlap(images[i], images[j])) << "images " << i << " and " << j;
        }
    }

    static bool Overlap(const Rect& a, const Rect& b)
    {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    }

    TextBox box;
};

struct LayoutCase
{
    const char16_t* markup;
    std::vector<std::vector<int>> lines;  // bottom, height, x, right, first, last
    int widest;
};

TEST_F(TextBoxLayoutTest, LinesOfDocuments)
{
    const int h = kGlyphHeight;
    const LayoutCase cases[] = {
        // An empty document: one line of the default charset's height.
        {u"", {{h, h, 0, 0, -1, -1}}, 0},
        // Two newlines make an empty middle line with an index of its own.
        {u"abc\n\nd", {{h, h, 0, 24, 0, 2}, {2 * h, h, 0, 0, 3, 3}, {3 * h, h, 0, 8, 4, 4}}, 24},
        // Lines end only at newlines: this one runs past the 200-pixel width.
        {u"aaaaaaaaaa aaaaaaaaaa aaaaaaaaaa", {{h, h, 0, 30 * kWidth + 8, 0, 31}}, 30 * kWidth + 8},
        // A word spans nodes; blanks are characters of their own.
        {u"ab<B>cd</B>e W", {{h, h, 0, 5 * kWidth + 4 + 12, 0, 6}}, 5 * kWidth + 16},
        // A final newline leaves an empty last line holding the next index.
        {u"abc\n", {{h, h, 0, 24, 0, 2}, {2 * h, h, 0, 0, 3, 3}}, 24},
        {u"\n", {{h, h, 0, 0, 0, 0}, {2 * h, h, 0, 0, 1, 1}}, 0},
        // The tallest run sets the line's height; an uncovered character
        // takes the default charset's cell.
        {u"a<F Size=64>5a</F>", {{64, 64, 0, 8 + 32 + 16, 0, 2}}, 56},
        // CharSpace after every character, RowSpace below the line.
        {u"<S CharSpace=3 RowSpace=5>ab\nc</S>", {{h, h, 0, 22, 0, 1}, {2 * h + 5, h, 0, 11, 2, 2}}, 22},
    };
    for (const LayoutCase& c : cases)
    {
        Make(c.markup);
        EXPECT_EQ(LineRows(), c.lines) << c.lines.size();
        EXPECT_EQ(box.GetWidest(), c.widest);
    }
}

TEST_F(TextBoxLayoutTest, PlainTextShowsAsItStands)
{
    Make(u"<b>old</b>");
    box.SetText(WideString(u"1:45 <b>pm</b>"));
    EXPECT_EQ(Text(), "1:45 <b>pm</b>");
}

TEST_F(TextBoxLayoutTest, ScaleShrinksGlyphs)
{
    TextStyle style;
    style.size = 64;
    style.scale = 0.5f;
    box.SetDefaultStyle(style);
    Make(u"55");
    ASSERT_EQ(box.Lines().size(), 1u);
    EXPECT_EQ(box.Lines()[0].height, 32);
    EXPECT_EQ(box.Lines()[0].right, 32);
}

struct FloatCase
{
    const char* name;
    const char16_t* markup;
    int rowSpacing;
    std::vector<std::vector<int>> lines;  // bottom, height, x, right, first, last
    std::vector<Rect> images;             // in document order, relative to the box
    std::vector<Point> glyphs;            // left and top of every glyph record, in order
};

TEST_F(TextBoxLayoutTest, FloatingImagesAndTheTextBesideThem)
{
    const int h = kGlyphHeight;
    const FloatCase cases[] = {
        {"text goes on right of a float, and below it once past its bottom",
         u"<IMG Src='x.png' Width=30 Height=20 TextFloat/>ab\ncd\nef", 0,
         {{h, h, 0, 46, 0, 1}, {2 * h, h, 30, 46, 2, 3}, {3 * h, h, 0, 16, 4, 5}},
         {{0, 0, 30, 20}},
         {{30, 0}, {38, 0}, {30, 16}, {38, 16}, {0, 32}, {8, 32}}},
        {"a float after a line that starts right of an earlier float goes below that float",
         u"<IMG Src='x.png' Width=40 Height=60 TextFloat/>first line\n"
         u"<IMG Src='y.png' Width=30 Height=20 TextFloat/>second line",
         0,
         {{h, h, 0, 116, 0, 9}, {60, 44, 40, 40, -1, -1}, {60 + h, h, 0, 114, 10, 20}},
         {{0, 0, 40, 60}, {0, 60, 30, 20}},
         {{40, 0}, {48, 0}, {56, 0}, {64, 0}, {72, 0}, {80, 0}, {84, 0}, {92, 0}, {100, 0}, {108, 0},
          {30, 60}, {38, 60}, {46, 60}, {54, 60}, {62, 60}, {70, 60}, {78, 60}, {82, 60}, {90, 60}, {98, 60},
          {106, 60}}},
        {"a float after text ends the line; the next float ends the float's line at its bottom",
         u"ab<IMG Src='x.png' Width=30 Height=40 TextFloat/><IMG Src='y.png' Width=300 TextFloat/>\n\ncd", 0,
         {{h, h, 0, 16, 0, 1}, {56, 40, 0, 30, -1, -1}, {76, 20, 0, 300, 2, 2}, {92, h, 0, 0, 3, 3},
          {108, h, 0, 16, 4, 5}},
         {{0, 16, 30, 40}, {0, 56, 300, 20}},
         {{0, 0}, {8, 0}, {0, 92}, {8, 92}}},
        {"empty lines beside a float reach down to its bottom",
         u"<IMG Src='x.png' Width=30 Height=40 TextFloat/>ab\n\n\ncd", 0,
         {{h, h, 0, 46, 0, 1}, {40, 24, 30, 30, 2, 2}, {56, h, 0, 0, 3, 3}, {72, h, 0, 16, 4, 5}},
         {{0, 0, 30, 40}},
         {{30, 0}, {38, 0}, {0, 56}, {8, 56}}},
        // Rising lines (negative RowSpace) stay beside a float until one
        // starts at or below its bottom; layout ends all the same.
        {"rising empty lines beside a float",
         u"<IMG Src='x.png' Width=30 Height=40 TextFloat/>ab\n\n\ncd", -50,
         {{h, h, 0, 46, 0, 1}, {40, 74, 30, 30, 2, 2}, {40, 50, 30, 30, 3, 3}, {6, h, 30, 46, 4, 5}},
         {{0, 0, 30, 40}},
         {{30, 0}, {38, 0}, {30, -10}, {38, -10}}},
        {"rising lines with two floats",
         u"ab<IMG Src='x.png' Width=30 Height=40 TextFloat/><IMG Src='y.png' Width=300 TextFloat/>\n\ncd",
         -50,
         {{h, h, 0, 16, 0, 1}, {6, 40, 0, 30, -1, -1}, {-24, 20, 0, 300, 2, 2}, {-24, 50, 300, 300, 3, 3},
          {-58, h, 300, 316, 4, 5}},
         {{0, -34, 30, 40}, {0, -44, 300, 20}},
         {{0, 0}, {8, 0}}},
        // Wider than the box: one character per run, all in the float's line;
        // the first glyph is already cut by the right edge.
        {"a float wider than the box",
         u"<IMG Src='x.png' Width=500 Height=4000 TextFloat/>abcdef", -50,
         {{h, h, 0, 548, 0, 5}},
         {{0, 0, 500, 2000}},
         {{500, 0}}},
    };
    for (const FloatCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextStyle style;
        style.rowSpacing = c.rowSpacing;
        box.SetDefaultStyle(style);
        Make(c.markup, 0, 0, 200, 200);
        EXPECT_EQ(LineRows(), c.lines);
        const std::vector<Rect> images = ImageRects();
        ASSERT_EQ(images.size(), c.images.size());
        for (std::size_t i = 0; i < images.size(); ++i)
        {
            EXPECT_EQ(images[i].x, c.images[i].x) << "image " << i;
            EXPECT_EQ(images[i].y, c.images[i].y) << "image " << i;
            EXPECT_EQ(images[i].width, c.images[i].width) << "image " << i;
            EXPECT_EQ(images[i].height, c.images[i].height) << "image " << i;
        }
        ASSERT_EQ(box.Glyphs().size(), c.glyphs.size());
        for (std::size_t i = 0; i < c.glyphs.size(); ++i)
        {
            EXPECT_EQ(box.Glyphs()[i].left, c.glyphs[i].x) << "glyph " << i;
            EXPECT_EQ(box.Glyphs()[i].top, c.glyphs[i].y) << "glyph " << i;
        }
        // Rising lines overlap one another whatever floats do.
        if (c.rowSpacing >= 0)
            ExpectNothingCovered();
    }
}

TEST_F(TextBoxLayoutTest, ImagesAreDrawnWhereTheyWereMeasured)
{
    // An image's run is its width, without CharSpace; placing it advances
    // by the same, so the text after it ends where its line does.
    Make(u"<S CharSpace=10>a<IMG Src='x.png' Width=30/><IMG Src='y.png' Width=30/>b</S>");
    ASSERT_EQ(Shapes(), (std::vector<LineShape>{{20, 20, 0, 96, 0, 1}}));
    const std::vector<Rect> images = ImageRects();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].x, 18);
    EXPECT_EQ(images[1].x, 48);
    ASSERT_EQ(box.Glyphs().size(), 2u);
    const TextBox::Glyph& last = box.Glyphs()[1];
    EXPECT_EQ(last.left, 78);
    EXPECT_EQ(last.right + last.advance, box.Lines()[0].right);
    ExpectNothingCovered();
}

TEST_F(TextBoxLayoutTest, HugeSpacingsSaturate)
{
    Make(u"<S CharSpace=2000000000>abc</S>");
    EXPECT_EQ(box.Lines()[0].right, kMax);
    EXPECT_EQ(box.GetWidest(), kMax);
    Make(u"<S RowSpace=2000000000>a\nb\nc\nd</S>");
    ASSERT_EQ(box.Lines().size(), 4u);
    EXPECT_EQ(box.Lines()[3].bottom, kMax);
    Make(u"<S CharSpace=\"-2000000000\">abc</S>");
    EXPECT_EQ(box.Lines()[0].right, std::numeric_limits<std::int32_t>::min());
}

TEST_F(TextBoxLayoutTest, GlyphsStandOnTheirLines)
{
    Make(u"ab\ncWd", 10, 20);
    const std::vector<TextBox::Glyph>& glyphs = box.Glyphs();
    ASSERT_EQ(glyphs.size(), 5u);
    struct Edges
    {
        int left, top, right, bottom;
    };
    const Edges expected[] = {{10, 20, 18, 36}, {18, 20, 26, 36}, {10, 36, 18, 52}, {18, 36, 30, 52}, {30, 36, 38, 52}};
    for (std::size_t i = 0; i < glyphs.size(); ++i)
    {
        EXPECT_EQ(glyphs[i].left, expected[i].left) << i;
        EXPECT_EQ(glyphs[i].top, expected[i].top) << i;
        EXPECT_EQ(glyphs[i].right, expected[i].right) << i;
        EXPECT_EQ(glyphs[i].bottom, expected[i].bottom) << i;
        EXPECT_EQ(glyphs[i].textColor, 0xFFFFFFFFu);
    }
    ASSERT_EQ(box.ShownLines().size(), 2u);
    EXPECT_EQ(box.ShownLines()[1].firstIndex, 2);
    EXPECT_EQ(box.ShownLines()[1].lastIndex, 4);
}

TEST_F(TextBoxLayoutTest, TheViewCutsLinesAndGlyphs)
{
    // 20 pixels wide: c reaches the right edge and is the last record; 20
    // pixels high: the second line is cut by the bottom and is the last shown.
    Make(u"abcd\nef\ngh", 0, 0, 20, 20);
    ASSERT_EQ(box.ShownLines().size(), 2u);
    EXPECT_EQ(box.ShownLines()[0].glyphCount, 3);
    EXPECT_EQ(box.ShownLines()[0].lastIndex, 2);
    EXPECT_EQ(box.ShownLines()[1].firstIndex, 4);
}

TEST_F(TextBoxLayoutTest, DragSelectsBackwards)
{
    Make(u"abcdefgh");
    // Press on glyph 5, drag to glyph 2.
    auto pointer = [](int kind, int x) {
        Event event(kind);
        event.SetPositions(Point(x, 5), Point(x, 5));
        return event;
    };
    box.OnEvent(pointer(EventLeftButtonDown, 5 * kWidth + 2));
    box.OnEvent(pointer(EventPointerMoved, 2 * kWidth + 2));
    box.OnEvent(pointer(EventLeftButtonUp, 2 * kWidth + 2));
    EXPECT_EQ(box.GetSelectionStart(), 2);
    EXPECT_EQ(box.GetSelectionEnd(), 5);
    EXPECT_EQ(box.GetCaretIndex(), 2);
    box.BuildGlyphs();
    for (int i = 0; i < 8; ++i)
    {
        const bool selected = i >= 2 && i < 5;
        EXPECT_EQ(box.Glyphs()[i].textColor, selected ? TextBox::kSelectionText.ToArgbPacked() : 0xFFFFFFFFu) << i;
        EXPECT_EQ(box.Glyphs()[i].backgroundColor,
                  selected ? TextBox::kSelectionBackground.ToArgbPacked() : TextStyle().backgroundColor.ToArgbPacked());
    }
    // The press focused the box.
    EXPECT_TRUE(box.IsFocused());
    EXPECT_EQ(TheWindowManager.GetFocusedWindow(), &box);
    box.KillFocus();
}

struct KeyCase
{
    int index;
    bool after;
    int key;
    int expectedIndex;
    bool expectedAfter;
    const char* text;
};

TEST_F(TextBoxLayoutTest, CaretKeys)
{
    const KeyCase cases[] = {
        {1, false, 199, 0, false, "abc\ndef"},   // Home
        {4, false, 199, 3, false, "abc\ndef"},
        {0, false, 207, 2, true, "abc\ndef"},    // End
        {2, false, 205, 2, true, "abc\ndef"},    // Right at a line's last character
        {2, true, 205, 3, false, "abc\ndef"},    // and on to the next line
        {5, true, 205, 5, true, "abc\ndef"},     // nothing after the last one
        {3, false, 203, 2, true, "abc\ndef"},    // Left from a line's first character
        {2, true, 203, 2, false, "abc\ndef"},
        {1, false, 203, 0, false, "abc\ndef"},
        {0, false, 203, 0, false, "abc\ndef"},   // nothing before the first one
        {1, false, 208, 4, false, "abc\ndef"},   // Down, same column
        {5, false, 200, 2, false, "abc\ndef"},   // Up
        {1, false, 200, 1, false, "abc\ndef"},   // nothing above the first line
        {4, false, 208, 4, false, "abc\ndef"},   // nothing below the last
        {1, false, 211, 1, false, "ac\ndef"},    // Delete
        {2, true, 211, 2, true, "abcdef"},       // Delete after a line's end joins the lines
        {5, true, 211, 5, true, "abc\ndef"},     // Delete at the end does nothing
        {1, false, 30, 1, false, "abc\ndef"},    // other keys change nothing
    };
    for (const KeyCase& c : cases)
    {
        Make(u"abc\ndef");
        box.SetCaretIndex(c.index, c.after);
        box.BuildGlyphs();
        Event key(EventKeyDown);
        key.SetKeyCode(c.key);
        box.OnEvent(key);
        EXPECT_EQ(box.GetCaretIndex(), c.expectedIndex) << c.index << " key " << c.key;
        EXPECT_EQ(box.IsCaretAfter(), c.expectedAfter) << c.index << " key " << c.key;
        EXPECT_EQ(Text(), c.text) << c.index << " key " << c.key;
    }
    EXPECT_EQ(TheWindowManager.GetFocusedWindow(), &box);
    box.KillFocus();
}

TEST_F(TextBoxLayoutTest, EventsWithoutPositionsMoveNothing)
{
    Make(u"abc");
    box.SetCaretIndex(1, false);
    box.OnEvent(Event(EventFocusGained));
    box.OnEvent(Event(EventFocusLost));
    Event key(EventKeyUp);
    key.SetKeyCode(205);
    box.OnEvent(key);
    EXPECT_EQ(box.GetCaretIndex(), 1);
    EXPECT_EQ(box.GetPosition().x, 0);
    EXPECT_EQ(box.GetPosition().y, 0);
}

}  // namespace
