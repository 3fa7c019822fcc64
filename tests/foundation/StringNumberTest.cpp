#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "foundation/String.h"
#include "foundation/StringPrinter.h"

TEST(StringNumber, FromDoubleFiveDigits)
{
    struct Case
    {
        double value;
        const char* expected;
    };
    // The digit count is significant digits; trailing zeros are dropped but the point stays
    // ("3."), and exponents print with a sign and three digits. 99999.5 rounds to 100000, which
    // then takes the exponent form.
    for (auto [value, expected] :
         {Case{2.5, "2.5"}, Case{3.0, "3."}, Case{0.05, "5.e-002"}, Case{123456.0, "1.2346e+005"},
          Case{-2.5, "-2.5"}, Case{0.5, "0.5"}, Case{0.0, "0."}, Case{12345.0, "12345."},
          Case{99999.5, "1.e+005"},  // rounding moves the exponent
          Case{9.99996, "10."}, Case{0.123456, "0.12346"}, Case{1e300, "1.e+300"},
          Case{-1.5e-200, "-1.5e-200"}, Case{1234.5678, "1234.6"}})
        EXPECT_EQ(String::FromDouble(value, 5), expected) << value;
    EXPECT_EQ(String::FromDouble(3.14159, 3), "3.14");
    // One digit rounds 260 to 3 hundreds, giving 3.e+002.
    EXPECT_EQ(String::FromDouble(260.0, 1), "3.e+002");
    EXPECT_EQ(String::FromDouble(std::numeric_limits<double>::infinity(), 5), "inf");
}

TEST(StringNumber, ToIntCases)
{
    struct Case
    {
        const char* text;
        bool ok;
        int32_t value;
    };
    // Leading whitespace is skipped but trailing text fails; fractions truncate toward zero (-2.9
    // gives -2); exponents are applied; values past 32 bits keep their low word, so 4294967295
    // gives -1 and 4294967296 gives 0.
    for (auto [text, ok, value] :
         {Case{"12abc", false, 0}, Case{" 7", true, 7}, Case{"7 ", false, 0}, Case{"", true, 0},
          Case{"-2.9", true, -2}, Case{"2.9", true, 2}, Case{"1e3", true, 1000}, Case{"4294967295", true, -1},
          Case{"\t\n\r+5", true, 5}, Case{"0x10", false, 0}, Case{"inf", false, 0}, Case{"nan", false, 0},
          Case{"-", false, 0}, Case{".", false, 0}, Case{"3.", true, 3}, Case{".5", true, 0},
          Case{"1e", false, 0}, Case{"1e+", false, 0}, Case{"4294967296", true, 0}})
    {
        // Starts at 99 so the cases show that failure writes 0 rather than leaving the output
        // alone.
        int32_t out = 99;
        EXPECT_EQ(String(text).ToInt(&out), ok) << '"' << text << '"';
        EXPECT_EQ(out, value) << '"' << text << '"';
    }
}

TEST(StringNumber, ToIntSaturatesBeyondTheSixtyFourBitRange)
{
    // The 64-bit intermediate saturates; the result is its low 32 bits.
    int32_t out = 0;
    EXPECT_TRUE(String("1e30").ToInt(&out));
    EXPECT_EQ(out, -1);  // low word of INT64_MAX
    EXPECT_TRUE(String("-1e30").ToInt(&out));
    EXPECT_EQ(out, 0);  // low word of INT64_MIN
    EXPECT_TRUE(String("1e400").ToInt(&out));
    EXPECT_EQ(out, -1);
    EXPECT_TRUE(String("9223372036854775807").ToInt(&out));
    EXPECT_EQ(out, -1);
}

TEST(StringNumber, ToDoubleKeepsTheLeadingPartOnFailure)
{
    double d = 0;
    EXPECT_FALSE(String("1.5x").ToDouble(&d));
    EXPECT_EQ(d, 1.5);
    EXPECT_FALSE(String("abc").ToDouble(&d));
    EXPECT_EQ(d, 0.0);
    EXPECT_FALSE(String("2e").ToDouble(&d));
    EXPECT_EQ(d, 2.0);
    EXPECT_TRUE(String("-1.25E+2").ToDouble(&d));
    EXPECT_EQ(d, -125.0);
    // Overflow and underflow count as success, giving infinity and zero.
    EXPECT_TRUE(String("1e400").ToDouble(&d));
    EXPECT_TRUE(std::isinf(d));
    EXPECT_TRUE(String("-1e-400").ToDouble(&d));
    EXPECT_EQ(d, 0.0);
    EXPECT_TRUE(String("0.000000000000000000000000000000000000000000000000001e-300").ToDouble(&d));
    EXPECT_EQ(d, 0.0);
    EXPECT_TRUE(String("1e-310").ToDouble(&d));  // subnormal
    EXPECT_GT(d, 0.0);
    EXPECT_LT(d, 1e-300);
}

TEST(StringNumber, ToFloat)
{
    float f = 9;
    EXPECT_FALSE(String("1.5x").ToFloat(&f));
    // ToFloat writes 0 on failure; the empty string parses as 0 and succeeds.
    EXPECT_EQ(f, 0.0f);
    EXPECT_TRUE(String("0.25").ToFloat(&f));
    EXPECT_EQ(f, 0.25f);
    EXPECT_TRUE(String("1e39").ToFloat(&f));
    EXPECT_TRUE(std::isinf(f));
    EXPECT_TRUE(String("").ToFloat(&f));
    EXPECT_EQ(f, 0.0f);
}

TEST(StringNumber, IndependentOfTheProcessLocale)
{
    // A locale with a decimal comma must not change the text or its parsing.
    const char* locale = std::setlocale(LC_ALL, "de_DE.UTF-8");
    // Falls back to a second locale if the first is missing; the test then runs under whichever
    // locale is in effect.
    if (!locale)
        locale = std::setlocale(LC_ALL, "C.UTF-8");
    EXPECT_EQ(String::FromDouble(2.5, 5), "2.5");
    double d = 0;
    EXPECT_TRUE(String("2.5").ToDouble(&d));
    EXPECT_EQ(d, 2.5);
    // Restores the C locale so later tests are unaffected.
    std::setlocale(LC_ALL, "C");
}

TEST(StringNumber, ParsingStopsAtAnEmbeddedNul)
{
    int32_t out = 0;
    // The length is 4, yet parsing ends at the NUL and yields 12.
    EXPECT_TRUE(String::FromBytes("12\0x", 4).ToInt(&out));
    EXPECT_EQ(out, 12);
}

TEST(StringNumber, RoundTripsItsOwnFormat)
{
    for (double value : {3.0, 0.05, 123456.0, -7.25, 1e-5})
    {
        double parsed = 0;
        EXPECT_TRUE(String::FromDouble(value, 5).ToDouble(&parsed)) << value;
        // The tolerance is relative, 1e-4 of the value, matching five significant digits.
        EXPECT_NEAR(parsed, value, std::fabs(value) * 1e-4);
    }
}
