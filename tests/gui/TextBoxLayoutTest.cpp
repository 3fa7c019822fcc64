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
        std::vector<std::vector<int>> lines;
        for (const LineShape& s : Shapes())
            lines.push_back({s.bottom, s.height, s.x, s.right, s.first, s.last});
        EXPECT_EQ(lines, c.lines) << c.lines.size();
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

TEST_F(TextBoxLayoutTest, FloatingImagesEndWhateverTheRowSpace)
{
    // A float beside lines that rise (negative RowSpace) and beside lines
    // that hold nothing: layout ends, and every character is placed.
    const char16_t* documents[] = {
        u"<IMG Src='x.png' Width=30 Height=40 TextFloat/>ab\n\n\ncd",
        u"ab<IMG Src='x.png' Width=30 Height=40 TextFloat/><IMG Src='y.png' Width=300 TextFloat/>\n\ncd",
        u"<IMG Src='x.png' Width=500 Height=4000 TextFloat/>abcdef",
    };
    TextStyle style;
    style.rowSpacing = -50;
    box.SetDefaultStyle(style);
    for (const char16_t* document : documents)
    {
        Make(document, 0, 0, 100, 100);
        ASSERT_LT(box.Lines().size(), 10u);
        EXPECT_GE(box.Lines().back().last, 3);
    }
    // Text goes on right of a float, and below it once past its bottom.
    style.rowSpacing = 0;
    box.SetDefaultStyle(style);
    Make(u"<IMG Src='x.png' Width=30 Height=20 TextFloat/>ab\ncd\nef");
    const std::vector<LineShape> lines = Shapes();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].right, 30 + 16);
    EXPECT_EQ(lines[1].x, 30);
    EXPECT_EQ(lines[2].x, 0);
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
        {0, false, 203, 0, false, "abc\ndef"},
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
