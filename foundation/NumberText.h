#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Number text shared by String and WideString. Independent of the C library's
// locale: the decimal point is always '.'.

// Parses a decimal number from the start of text: leading spaces, tabs and line
// breaks, an optional sign, digits with an optional fraction, an optional
// exponent. No hexadecimal, infinities or NaNs. *value receives what the leading
// numeric part spells (0 when there is none; overflow gives an infinity).
// Returns true only when the number took the whole text.
bool ParseDecimalText(std::string_view text, double* value);

// Truncates toward zero to a 64-bit integer (saturating beyond its range, 0 for
// NaN) and returns the low 32 bits.
int32_t TruncateToInt32Bits(double value);

// The value with significantDigits significant digits (clamped to 1..40): fixed
// notation when its decimal exponent lies in -1..digits-1, otherwise one digit,
// the point, the rest and 'e' with a sign and three exponent digits. Trailing
// zeros of the fraction are dropped and the point kept: "2.5", "3.", "5.e-002".
std::string FormatSignificantDigits(double value, int32_t significantDigits);
