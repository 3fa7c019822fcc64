/*
 * Checks WideString, a string of char16_t units, through narrow and byte-encoding conversions,
 * concatenation, substrings, comparison, number parsing and the free helper functions. Most tests
 * build a value, convert or edit it, and then compare its units through Units. Several tests
 * expect an empty result to hold no block at all, so they assert that Data() is null rather than
 * only that the length is zero.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "foundation/String.h"
#include "foundation/StringPrinter.h"
#include "foundation/WideString.h"

namespace
{

// Copies exactly Length() units starting at Text(), so the check sees the stored units rather than
// a zero-terminated reading of them.
std::u16string Units(const WideString& s)
{
    return std::u16string(s.Text(), s.Length());
}

}  // namespace

TEST(WideString, EmptyFromNullOrEmptyText)
{
    // A null pointer and an empty literal both give a string with no block, and CompareWideText
    // treats null as equal to empty text.
    EXPECT_EQ(WideString::FromWideText(nullptr).Data(), nullptr);
    EXPECT_EQ(WideString::FromWideText(u"").Data(), nullptr);
    EXPECT_EQ(WideString::FromNarrowText(nullptr).Data(), nullptr);
    EXPECT_TRUE(WideString(u"").Equals(WideString()));
    EXPECT_EQ(CompareWideText(nullptr, u""), 0);
}

TEST(WideString, NarrowConversionIsByteForCodePoint)
{
    // Narrow conversion maps each byte to the code point of the same value, so byte 0xE9 becomes
    // the single unit U+00E9 and converts back unchanged.
    const WideString e = WideString::FromNarrowText("\xE9");
    EXPECT_EQ(Units(e), std::u16string(1, u'\u00E9'));
    EXPECT_EQ(String::FromWideString(e), "\xE9");

    // Every nonzero byte round-trips: unit b - 1 must equal b, and the narrow string made back
    // must not be lent.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    const WideString wide = WideString::FromString(String(all.c_str()));
    ASSERT_EQ(wide.Length(), 255);
    for (int b = 1; b < 256; ++b)
        EXPECT_EQ(*wide.At(b - 1), b);
    EXPECT_EQ(String::FromWideString(wide), all.c_str());
    EXPECT_FALSE(String::FromWideString(wide).IsLent());
    EXPECT_EQ(String::FromWideString(WideString()).Data(), nullptr);
}

TEST(WideString, NarrowConversionIgnoresTheProcessLocale)
{
    // Even under a UTF-8 process locale, the two bytes stay two units instead of being decoded as
    // one. The locale is then set back to "C" so that later tests are not affected.
    std::setlocale(LC_ALL, "C.UTF-8");
    const WideString e = WideString::FromNarrowText("\xC3\xA9");
    EXPECT_EQ(Units(e), (std::u16string{u'\u00C3', u'\u00A9'}));
    EXPECT_EQ(String::FromWideString(e), "\xC3\xA9");
    std::setlocale(LC_ALL, "C");
}

TEST(WideString, UnitsWithoutAByteBecomeAQuestionMark)
{
    // A unit above 0xFF has no single byte, so narrowing writes '?' in its place and keeps its
    // neighbours.
    EXPECT_EQ(String::FromWideString(WideString(u"a\u20ACb")), "a?b");
}

TEST(WideString, AssignBytesStopsAtAZeroCharacter)
{
    WideString s(u"old");
    // Under System, decoding stops at the first zero byte even though the count is 3. A zero count
    // empties the string to no block, and a null source with a positive count leaves it empty.
    s.AssignBytes("a\0b", 3, TextEncoding::System);
    EXPECT_EQ(Units(s), u"a");
    s.AssignBytes("x", 0, TextEncoding::System);
    EXPECT_EQ(s.Data(), nullptr);
    s.AssignBytes(nullptr, 5, TextEncoding::System);
    EXPECT_EQ(s.Length(), 0);
}

TEST(WideString, AssignBytesFromItsOwnBlock)
{
    WideString s(u"AB");
    // The source is the string's own block, whose 4 bytes are its two little-endian units. The
    // result must still read AB, so the old block has to be read before it is replaced.
    s.AssignBytes(s.Data(), 4, TextEncoding::Utf16LE);
    EXPECT_EQ(Units(s), u"AB");
}

TEST(WideString, AssignBytesInEachEncoding)
{
    struct Case
    {
        std::string bytes;
        TextEncoding encoding;
        std::u16string expected;
    };
    // Each case pairs raw bytes and an encoding with the units expected. The cast value 9 is
    // expected to give empty text.
    const Case cases[] = {
        {"\xE2\x82\xAC!", TextEncoding::Utf8, u"\u20AC!"},
        {"\x80z", TextEncoding::Utf8, u"z"},  // a stray continuation byte is skipped
        {"\xF0\x9F\x98\x80", TextEncoding::Utf8, u"\U0001F600"},
        {std::string("a\0b\0", 4), TextEncoding::Utf16LE, u"ab"},
        {std::string("\0a\0b", 4), TextEncoding::Utf16BE, u"ab"},
        {std::string("\x3D\xD8\x00\xDE", 4), TextEncoding::Utf16LE, u"\U0001F600"},
        {std::string("a\0b", 3), TextEncoding::Utf16LE, u"a"},  // an odd byte at the end is dropped
        {std::string("\x00\xF6\x01\x00", 4), TextEncoding::Utf32LE, u"\U0001F600"},
        {std::string("\x00\x00\x00\x41\x7F\x00\x00\x00", 8), TextEncoding::Utf32BE, u"A\uFFFD"},
        {"abc", static_cast<TextEncoding>(9), u""},
    };
    for (const Case& c : cases)
    {
        WideString s;
        s.AssignBytes(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), c.encoding);
        // The encoding number is streamed into the failure message so the failing case can be told
        // apart.
        EXPECT_EQ(Units(s), c.expected) << "encoding " << static_cast<int>(c.encoding);
    }
}

TEST(WideString, ToBytesCountsEverythingAndCopiesWhatFits)
{
    const WideString abc(u"abc");
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // ToBytes returns the count the whole text needs, 3 here without a terminator, and writes only
    // what fits with a zero after it. With room for 2 it writes 'a' and a zero; with room for 4 it
    // writes all three bytes and a zero.
    EXPECT_EQ(abc.ToBytes(buffer, 2, TextEncoding::System), 3);
    EXPECT_EQ(std::string(buffer, 2), std::string("a\0", 2));
    EXPECT_EQ(abc.ToBytes(buffer, 4, TextEncoding::System), 3);
    EXPECT_EQ(std::string(buffer, 4), std::string("abc\0", 4));
    std::memset(buffer, 'x', sizeof buffer);
    // A zero size writes nothing but still reports 3, and a null buffer with a large size does the
    // same.
    EXPECT_EQ(abc.ToBytes(buffer, 0, TextEncoding::System), 3);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(abc.ToBytes(nullptr, 100, TextEncoding::System), 3);

    // A character that does not fit stops the copying even when a later one would fit.
    const WideString mixed(u"a\u20ACb");
    std::memset(buffer, 'x', sizeof buffer);
    // The 5 counts 'a', the three UTF-8 bytes of U+20AC and 'b'. With 3 bytes of room, 'a' and the
    // zero are written, and buffer[2] keeps its 'x'.
    EXPECT_EQ(mixed.ToBytes(buffer, 3, TextEncoding::Utf8), 5);
    EXPECT_EQ(std::string(buffer, 3), std::string("a\0x", 3));

    // Big-endian output puts the high byte 0x00 first. The count 2 excludes the terminator, and
    // the byte after the unit is zero.
    EXPECT_EQ(WideString(u"\u00E9").ToBytes(buffer, 8, TextEncoding::Utf16BE), 2);
    EXPECT_EQ(std::string(buffer, 3), std::string("\x00\xE9\x00", 3));
}

TEST(WideString, ConcatenationAndSubstring)
{
    WideString s(u"ab");
    // Both operands alias the target, and the result must still be abab.
    s.SetConcat(s, s);
    EXPECT_EQ(Units(s), u"abab");
    s.Append(WideString(u"!"));
    EXPECT_EQ(s, u"abab!");
    // A null text operand counts as empty, and SetConcatTextString accepts the target itself as
    // its right operand.
    s.SetConcatText(WideString(u"x"), nullptr);
    EXPECT_EQ(s, u"x");
    s.SetConcatTextString(u"<", s);
    EXPECT_EQ(s, u"<x");
    EXPECT_EQ(WideString(u"a") + u"b" + WideString(u"c"), u"abc");
    WideString empty;
    // Appending an empty string to an empty one allocates nothing.
    empty.Append(WideString());
    EXPECT_EQ(empty.Data(), nullptr);

    const WideString abc(u"abc");
    // The results fit a second argument that is an inclusive last index. In (-4, 1) the start
    // clamps to 0 and units 0..1 give ab. In (1, 100) the end clamps to the length, -1 runs to the
    // end, and both a last index below the start and a start at the length give empty text.
    EXPECT_EQ(abc.Substring(2, -1), u"c");
    EXPECT_TRUE(abc.Substring(3, -1).IsEmpty());
    EXPECT_EQ(abc.Substring(-4, 1), u"ab");
    EXPECT_EQ(abc.Substring(1, 100), u"bc");
    EXPECT_TRUE(abc.Substring(2, 1).IsEmpty());

    // Writing through the copy's At leaves the original unchanged. The move then carries the
    // edited text over.
    WideString copy(abc);
    *copy.At(0) = u'z';
    EXPECT_EQ(abc, u"abc");
    WideString moved(std::move(copy));
    EXPECT_EQ(moved, u"zbc");
}

TEST(WideString, Compare)
{
    // Compare returns -1 or 1 and orders units as unsigned, so 0xFFFF sorts after 'a'. A longer
    // string with an equal prefix compares greater.
    EXPECT_EQ(WideString(u"a").Compare(WideString(u"b")), -1);
    EXPECT_EQ(WideString(u"\uFFFF").Compare(WideString(u"a")), 1);  // units unsigned
    EXPECT_EQ(WideString(u"ab").CompareText(u"a"), 1);
    // Null text orders before nonempty text. CompareWideTextN looks at no more than n units, stops
    // at a shared zero unit, and also treats null as empty.
    EXPECT_EQ(CompareWideText(nullptr, u"a"), -1);
    EXPECT_EQ(CompareWideText(u"a", nullptr), 1);
    EXPECT_EQ(CompareWideTextN(u"abc", u"abd", 2), 0);
    EXPECT_LT(CompareWideTextN(u"abc", u"abd", 3), 0);
    EXPECT_EQ(CompareWideTextN(u"ab", u"ab", 10), 0);  // stops at the zero unit
    EXPECT_EQ(CompareWideTextN(nullptr, u"", 5), 0);
    EXPECT_GT(CompareWideTextN(u"a", nullptr, 5), 0);
}

TEST(WideString, ToIntAndFromDouble)
{
    int32_t out = 9;
    // Leading blanks are skipped and the fraction is cut off, so " -2.9" gives -2. Empty text
    // succeeds with 0, while a trailing blank fails.
    EXPECT_TRUE(WideString(u" -2.9").ToInt(&out));
    EXPECT_EQ(out, -2);
    EXPECT_TRUE(WideString().ToInt(&out));
    EXPECT_EQ(out, 0);
    EXPECT_FALSE(WideString(u"7 ").ToInt(&out));
    EXPECT_EQ(out, 0);
    EXPECT_FALSE(WideString(u"\u0661").ToInt(&out));   // only ASCII digits count
    EXPECT_FALSE(WideString(u"1\u0130").ToInt(&out));  // a unit whose low byte is '0' is not a digit
    // 1e30 is accepted although it is outside the int32_t range, and the value read back is -1.
    EXPECT_TRUE(WideString(u"1e30").ToInt(&out));
    EXPECT_EQ(out, -1);
    // With 5 digits, a whole number ends in a bare point and a small one is written with a
    // three-digit signed exponent.
    EXPECT_EQ(WideString::FromDouble(0.05, 5), u"5.e-002");
    EXPECT_EQ(WideString::FromDouble(3.0, 5), u"3.");
}

TEST(WideString, Helpers)
{
    // Only the space and the tab count as blanks, and only '\n' counts as a newline.
    EXPECT_TRUE(IsBlankChar(u' '));
    EXPECT_TRUE(IsBlankChar(u'\t'));
    EXPECT_FALSE(IsBlankChar(u'\n'));
    EXPECT_TRUE(IsNewlineChar(u'\n'));
    EXPECT_FALSE(IsNewlineChar(u'\r'));

    const WideString abc(u"abc");
    const WideString x(u"X");
    // Text x goes in before the given index, and -1 or an index past the end appends it. Inserting
    // into an empty string gives x alone.
    EXPECT_EQ(InsertWideString(abc, 1, x), u"aXbc");
    EXPECT_EQ(InsertWideString(abc, 0, x), u"Xabc");
    EXPECT_EQ(InsertWideString(abc, 3, x), u"abcX");
    EXPECT_EQ(InsertWideString(abc, -1, x), u"abcX");
    EXPECT_EQ(InsertWideString(abc, 7, x), u"abcX");
    EXPECT_EQ(InsertWideString(WideString(), -1, x), u"X");
}
