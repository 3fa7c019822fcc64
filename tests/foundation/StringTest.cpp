/*
 * Tests String: null or empty input giving no block, deep copies, byte strings with embedded NULs,
 * appending and concatenation with aliased operands, lent bytes that are never freed, clamped
 * substrings, forward and backward search, comparison, and integer formatting in radixes 2 to 36.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/String.h"
#include "foundation/StringPrinter.h"

namespace
{

std::string Std(const String& s)
{
    // Built with the explicit length so embedded NULs survive.
    return std::string(s.Text(), s.Length());
}

}  // namespace

TEST(String, EmptyFromNullOrEmptyText)
{
    const String fromNull = String::FromText(nullptr);
    const String fromEmpty = String::FromText("");
    for (const String* s : {&fromNull, &fromEmpty})
    {
        EXPECT_EQ(s->Length(), 0);
        // Empty strings hold no block, yet Text still returns an empty C string.
        EXPECT_EQ(s->Data(), nullptr);
        EXPECT_TRUE(s->Equals(String()));
        EXPECT_STREQ(s->Text(), "");
    }
    EXPECT_TRUE(EmptyString.IsEmpty());
}

TEST(String, CopiesAreDeep)
{
    String a("abc");
    String b(a);
    String c = String::CopyConstruct(a);
    *a.At(0) = 'x';
    EXPECT_EQ(b, "abc");
    EXPECT_EQ(c, "abc");
    EXPECT_NE(b.Data(), c.Data());
    // Self-assignment keeps the text.
    b = b;
    EXPECT_EQ(b, "abc");
    b.AssignText(nullptr);
    EXPECT_EQ(b.Data(), nullptr);
}

TEST(String, FromBytesKeepsEmbeddedNuls)
{
    const String s = String::FromBytes("a\0b", 3);
    EXPECT_EQ(s.Length(), 3);
    // A terminator follows the given length.
    EXPECT_EQ(s.Data()[3], '\0');
    EXPECT_EQ(Std(s), std::string("a\0b", 3));
    // Text operations stop at the first NUL.
    EXPECT_TRUE(s.EqualsText("a"));
    // Zero length gives no block; a null source gives length 0 even with a nonzero count.
    EXPECT_EQ(String::FromBytes("x", 0).Data(), nullptr);
    EXPECT_EQ(String::FromBytes(nullptr, 5).Length(), 0);
    EXPECT_EQ(String::FromChar('q'), "q");
}

TEST(String, AppendAndConcatenation)
{
    String s("ab");
    s.Append("cd");
    EXPECT_EQ(s, "abcd");
    String empty;
    empty.Append(String());
    // Appending empty to empty allocates nothing.
    EXPECT_EQ(empty.Data(), nullptr);

    // Both operands alias the target; the result still holds two copies of the old text.
    s.SetConcat(s, s);
    EXPECT_EQ(s, "abcdabcd");
    EXPECT_EQ(s.Length(), 8);
    // A null text operand acts as empty.
    s.SetConcatText(String("x"), nullptr);
    EXPECT_EQ(s, "x");
    s.SetConcatTextString("<", s);
    EXPECT_EQ(s, "<x");
    EXPECT_EQ(String("a") + "b" + String("c"), "abc");
    EXPECT_EQ("z" + String("y"), "zy");
    EXPECT_EQ(ConcatStrings(String(), String()).Data(), nullptr);
}

TEST(String, LentBytesAreNeverFreedAndCopiesOwnTheirText)
{
    // No terminator, so lent reads must stay within the lent length of 3.
    const char resource[] = {'r', 'e', 's', '1', '2'};  // no terminator
    String lent;
    lent.Lend(resource, 3);
    EXPECT_TRUE(lent.IsLent());
    EXPECT_EQ(lent.View(), "res");
    EXPECT_TRUE(lent.EqualsText("res"));
    EXPECT_EQ(lent.Find("s"), 2);

    // Copying or moving lent text yields an owned string.
    String copy(lent);
    EXPECT_FALSE(copy.IsLent());
    EXPECT_NE(copy.Data(), resource);
    EXPECT_EQ(copy, "res");

    String moved(std::move(lent));
    EXPECT_FALSE(moved.IsLent());
    EXPECT_EQ(moved, "res");

    String appended;
    appended.Lend(resource, 3);
    appended.Append("!");  // a new owned block; the lent bytes are left alone
    EXPECT_FALSE(appended.IsLent());
    EXPECT_EQ(appended, "res!");

    String assigned;
    assigned.Lend(resource, 5);
    // Assigning replaces the lent bytes with an owned copy.
    assigned = "own";
    EXPECT_FALSE(assigned.IsLent());
    lent.Lend(resource, 5);  // the destructor must not free it
}

TEST(String, Substring)
{
    const String abc("abc");
    struct Case
    {
        int32_t first, last;
        const char* expected;
    };
    // Last is an inclusive index and -1 means the end; a negative first clamps to 0, a last past
    // the end clamps, and first past last gives empty.
    for (auto [first, last, expected] : {Case{2, -1, "c"}, Case{3, -1, ""}, Case{-4, 1, "ab"},
                                         Case{1, 100, "bc"}, Case{2, 1, ""}, Case{0, -1, "abc"}})
        EXPECT_EQ(abc.Substring(first, last), expected) << first << ".." << last;
    EXPECT_EQ(String().Substring(0, -1).Data(), nullptr);
}

TEST(String, Find)
{
    const String s("abcb");
    EXPECT_EQ(s.Find("b"), 1);
    // Passing true searches from the end.
    EXPECT_EQ(s.Find("b", true), 3);
    EXPECT_EQ(s.FindThunk("cb"), 2);
    EXPECT_EQ(s.Find("x"), -1);
    EXPECT_EQ(s.Find("x", true), -1);
    EXPECT_EQ(s.Find("abcbx", true), -1);
    // An empty needle matches at 0 going forward and at the length going backward, but not in an
    // empty String.
    EXPECT_EQ(s.Find("", true), 4);
    EXPECT_EQ(s.Find(""), 0);
    EXPECT_EQ(String().Find("b"), -1);
    EXPECT_EQ(String().Find("", true), -1);
    EXPECT_EQ(String("Hello World").FindNoCase("WORLD"), 6);
    EXPECT_EQ(String("aXbx").FindNoCase("x", true), 3);
}

TEST(String, Compare)
{
    EXPECT_EQ(String("a").Compare(String("b")), -1);
    EXPECT_EQ(String("b").Compare(String("a")), 1);
    // A longer string sorts after its own prefix.
    EXPECT_EQ(String("ab").Compare(String("a")), 1);
    EXPECT_EQ(String().Compare(String("")), 0);
    EXPECT_EQ(String("a").CompareText(nullptr), 1);
    EXPECT_TRUE(String("a").Less(String("\xE9")));
    EXPECT_TRUE(String("b").Greater(String("B")));
    EXPECT_TRUE(TextEqualsString("x", String("x")));
    EXPECT_TRUE(TextEqualsString(nullptr, String()));
    EXPECT_EQ(String::CompareNoCase(String("ABC"), String("abc")), 0);
    EXPECT_EQ(String::CompareNoCase(String("_"), String("B")), -1);
}

TEST(String, FromInt)
{
    struct Case
    {
        int32_t value, radix;
        const char* expected;
    };
    // Negative values in a radix other than 10 print as unsigned 32-bit; a radix outside 2..36
    // gives an empty string.
    for (auto [value, radix, expected] :
         {Case{0, 10, "0"}, Case{-42, 10, "-42"}, Case{INT32_MIN, 10, "-2147483648"}, Case{255, 16, "ff"},
          Case{-1, 16, "ffffffff"}, Case{5, 2, "101"}, Case{35, 36, "z"},
          Case{-1, 2, "11111111111111111111111111111111"}, Case{10, 1, ""}, Case{10, 0, ""},
          Case{10, 37, ""}})
        EXPECT_EQ(String::FromInt(value, radix), expected) << value << " radix " << radix;
    // FromUShort keeps the low 16 bits: -1 gives 65535, and 0x12345 gives 2345 in hex.
    EXPECT_EQ(String::FromUShort(-1, 10), "65535");
    EXPECT_EQ(String::FromUShort(0x12345, 16), "2345");
}
