/*
 * Converts between decimal text and numbers: a parser that reads sign, digits, point and exponent
 * itself and hands the unsigned span to from_chars, a wrapping double-to-int32 conversion, and a
 * formatter printing d significant digits in fixed or scientific form. The parser decides overflow
 * versus underflow by scanning the digits, because from_chars only reports that the value was out
 * of range.
 */
#include "foundation/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace
{

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLeadingSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

size_t SkipDigits(std::string_view text, size_t i)
{
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    return i;
}

// Decimal order of magnitude of a syntactically valid number whose conversion
// overflowed or underflowed: >= 0 means it is too large, < 0 too small.
int64_t OrderOfMagnitude(std::string_view mantissa, std::string_view exponentDigits, bool negativeExponent)
{
    int64_t exponent = 0;
    for (char c : exponentDigits)
        exponent = std::min<int64_t>(exponent * 10 + (c - '0'), 1'000'000'000);
    if (negativeExponent)
        exponent = -exponent;
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    for (size_t i = 0; i < mantissa.size(); ++i)
    {
        if (mantissa[i] == '.' || mantissa[i] == '0')
            continue;
        // Position of the first nonzero digit relative to the point: mantissa 0.00123 with
        // exponent -320 gives -3 - 320 = -323, so too small.
        const int64_t position =
            i < point ? static_cast<int64_t>(point - i - 1) : -static_cast<int64_t>(i - point);
        return position + exponent;
    }
    return -1;
}

}  // namespace

bool ParseDecimalText(std::string_view text, double* value)
{
    *value = 0.0;
    size_t i = 0;
    while (i < text.size() && IsLeadingSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const size_t mantissaStart = i;
    i = SkipDigits(text, i);
    size_t digitCount = i - mantissaStart;
    if (i < text.size() && text[i] == '.')
    {
        const size_t fractionStart = ++i;
        i = SkipDigits(text, i);
        digitCount += i - fractionStart;
    }
    // A lone point or sign has no digits and fails with value 0; .5 and 5. are both accepted.
    if (digitCount == 0)
        return false;
    const size_t mantissaEnd = i;

    std::string_view exponentDigits;
    bool negativeExponent = false;
    // The exponent is taken only with at least one digit: 1e stops before the e, writes 1 and
    // returns false.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            negativeExponent = text[j++] == '-';
        const size_t exponentEnd = SkipDigits(text, j);
        if (exponentEnd > j)
        {
            exponentDigits = text.substr(j, exponentEnd - j);
            i = exponentEnd;
        }
    }

    double magnitude = 0.0;
    const char* first = text.data() + mantissaStart;
    const char* last = text.data() + i;
    const auto result = std::from_chars(first, last, magnitude, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
    {
        const auto mantissa = text.substr(mantissaStart, mantissaEnd - mantissaStart);
        // from_chars leaves magnitude untouched on out-of-range input, so the result is chosen
        // here: 1e400 gives infinity, 1e-400 gives 0.
        magnitude = OrderOfMagnitude(mantissa, exponentDigits, negativeExponent) >= 0
                        ? std::numeric_limits<double>::infinity()
                        : 0.0;
    }
    *value = negative ? -magnitude : magnitude;
    return i == text.size();
}

int32_t TruncateToInt32Bits(double value)
{
    constexpr double twoTo63 = 9223372036854775808.0;
    int64_t whole = 0;
    if (std::isnan(value))
        whole = 0;
    else if (value >= twoTo63)
        whole = std::numeric_limits<int64_t>::max();
    else if (value < -twoTo63)
        whole = std::numeric_limits<int64_t>::min();
    else
        whole = static_cast<int64_t>(value);
    // Saturates into 64 bits, then keeps the low 32 bits: 3e9 becomes -1294967296, and anything at
    // or above 2^63 becomes -1.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(whole)));
}

std::string FormatSignificantDigits(double value, int32_t significantDigits)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    const int32_t d = std::clamp(significantDigits, 1, 40);

    // Correctly rounded digits and exponent of the value in d significant digits.
    char scratch[96];
    // Scientific form with d - 1 fractional digits yields d correctly rounded significant digits;
    // 96 bytes hold sign, 40 digits, point and exponent.
    const auto written =
        std::to_chars(scratch, scratch + sizeof scratch, value, std::chars_format::scientific, d - 1);
    const std::string_view formatted(scratch, written.ptr - scratch);
    const size_t ePos = formatted.find('e');
    std::string digits;
    for (char c : formatted.substr(0, ePos))
        if (IsDigit(c))
            digits += c;
    int exponent = 0;
    // Skips the '+', which from_chars does not accept for integers.
    std::from_chars(formatted.data() + ePos + (formatted[ePos + 1] == '+' ? 2 : 1),
                    formatted.data() + formatted.size(), exponent);

    // Negative zero prints without a sign.
    std::string out = std::signbit(value) && value != 0.0 ? "-" : "";
    std::string fraction;
    // Fixed notation for exponents -1 to d - 1: 12.5 with d = 4 gives digits 1250 and exponent 1,
    // hence 12 and fraction 50, printed as 12.5.
    if (exponent >= -1 && exponent <= d - 1)
    {
        if (exponent >= 0)
        {
            out += digits.substr(0, exponent + 1);
            fraction = digits.substr(exponent + 1);
        }
        else
        {
            out += '0';
            fraction = digits;
        }
    }
    else
    {
        out += digits[0];
        fraction = digits.substr(1);
    }
    // An all-zero fraction is erased completely, since npos + 1 is 0, leaving a bare point: 100
    // with d = 3 prints as 100 followed by the point.
    fraction.erase(fraction.find_last_not_of('0') + 1);
    out += '.';
    out += fraction;
    if (exponent < -1 || exponent > d - 1)
    {
        const int magnitude = exponent < 0 ? -exponent : exponent;
        out += exponent < 0 ? "e-" : "e+";
        // Double exponents in this form stay within three digits, zero-padded: 0.05 with d = 3
        // prints 5.e-002.
        out += static_cast<char>('0' + magnitude / 100);
        out += static_cast<char>('0' + magnitude / 10 % 10);
        out += static_cast<char>('0' + magnitude % 10);
    }
    return out;
}
