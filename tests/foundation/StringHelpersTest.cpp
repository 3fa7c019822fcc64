/*
 * Tests the free text helpers on C strings and String: byte-wise comparison with null treated as
 * empty, ASCII-only case folding, blank trimming, stripping a repeated edge character, and
 * splitting on a multi-character separator into a reused Array.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/String.h"
#include "foundation/StringPrinter.h"

TEST(StringHelpers, CompareText)
{
    // Null compares equal to the empty string and below any text.
    EXPECT_EQ(CompareText(nullptr, ""), 0);
    EXPECT_EQ(CompareText(nullptr, "a"), -1);
    EXPECT_EQ(CompareText("a", nullptr), 1);
    EXPECT_EQ(CompareText("a", "\xE9"), -1);  // bytes compare unsigned
    EXPECT_EQ(CompareText("abc", "abd"), -1);
    EXPECT_EQ(CompareText("abc", "abc"), 0);
}

TEST(StringHelpers, CompareTextNoCase)
{
    EXPECT_EQ(CompareTextNoCase(nullptr, ""), 0);
    EXPECT_EQ(CompareTextNoCase("Media", "mEDIA"), 0);
    EXPECT_LT(CompareTextNoCase("_", "B"), 0);        // folds to 'b', and '_' < 'b'
    EXPECT_LT(CompareTextNoCase("\xC9", "\xE9"), 0);  // only A-Z fold
    EXPECT_LT(CompareTextNoCase("ab", "ABC"), 0);
}

TEST(StringHelpers, ToLowerCase)
{
    EXPECT_EQ(ToLowerCase(String("AbC_\xC9z")), "abc_\xC9z");
    EXPECT_TRUE(ToLowerCase(String()).IsEmpty());
}

TEST(StringHelpers, TrimBlanks)
{
    // Only spaces and tabs count as blanks; trimming everything leaves no block at all.
    EXPECT_EQ(TrimBlanks(String(" \ta b \t")), "a b");
    EXPECT_EQ(TrimBlanks(String("\t")).Data(), nullptr);
    EXPECT_TRUE(TrimBlanks(String()).IsEmpty());
    EXPECT_EQ(TrimBlanks(String("\na\n")), "\na\n");  // line breaks are not blanks
}

TEST(StringHelpers, StripChars)
{
    EXPECT_EQ(StripTrailingChar(String("a//"), '/'), "a");
    // Trailing stripping stops before the last character, so a string made only of that char keeps
    // one; the leading variant can empty it.
    EXPECT_EQ(StripTrailingChar(String("/"), '/'), "/");
    EXPECT_EQ(StripTrailingChar(String("//"), '/'), "/");
    EXPECT_TRUE(StripTrailingChar(String(), '/').IsEmpty());
    EXPECT_EQ(StripLeadingChar(String("//a/"), '/'), "a/");
    EXPECT_TRUE(StripLeadingChar(String("///"), '/').IsEmpty());
}

namespace
{

std::vector<std::string> Split(const char* text, const char* separator)
{
    // Copies the fields into a std::vector so mismatches print as plain strings.
    Array<String> fields(0, 10);
    SplitString(fields, String(text), String(separator));
    std::vector<std::string> result;
    for (const String& field : fields)
        result.emplace_back(field.Text());
    return result;
}

}  // namespace

TEST(StringHelpers, SplitString)
{
    using Fields = std::vector<std::string>;
    // N separators give N+1 fields, empties included; a separator that only half matches splits
    // nothing.
    EXPECT_EQ(Split("a,,b", ","), (Fields{"a", "", "b"}));
    EXPECT_EQ(Split("a,", ","), (Fields{"a", ""}));
    EXPECT_EQ(Split("", ","), (Fields{""}));
    EXPECT_EQ(Split(",a", ","), (Fields{"", "a"}));
    EXPECT_EQ(Split("one::two::", "::"), (Fields{"one", "two", ""}));
    EXPECT_EQ(Split("abc", ","), (Fields{"abc"}));
    EXPECT_EQ(Split("ab:", "::"), (Fields{"ab:"}));
    // An empty separator would never advance: the whole text is one field.
    EXPECT_EQ(Split("abc", ""), (Fields{"abc"}));
}

TEST(StringHelpers, SplitStringOverwritesFromTheStart)
{
    Array<String> fields(0, 10);
    SplitString(fields, String("x y z"), String(" "));
    // The second split writes only index 0; the count stays 3.
    SplitString(fields, String("1"), String(" "));
    ASSERT_EQ(fields.Count(), 3);  // later elements are left as they were
    EXPECT_EQ(fields[0], "1");
    EXPECT_EQ(fields[2], "z");
}
