/*
 * Implements String's storage, conversions, searches and text helpers. Every owned block comes
 * from unit_text::NewJoinedBlock through AdoptJoined, which builds the new block before Adopt
 * releases the old one, so sources inside this string stay readable. A lent string (noFree_ set)
 * points at foreign bytes, and Release skips deleting them. Comparisons and forward searches go
 * through View, which stops at the first NUL; the free Concat helpers hand a SetConcat member to
 * unit_text::Concat.
 */
#include "foundation/String.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "foundation/NumberText.h"
#include "foundation/UnitText.h"

// constinit makes the shared empty string constant-initialized, so it is already valid when other
// static initializers run.
constinit const String EmptyString;

namespace
{

int32_t TextLength(const char* text)
{
    return unit_text::Length(text, "text too long for a String");
}

int32_t CompareViews(std::string_view a, std::string_view b)
{
    return unit_text::Compare(a, b);
}

unsigned char FoldCase(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

int32_t CompareViewsNoCase(std::string_view a, std::string_view b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i)
    {
        const unsigned char ca = FoldCase(static_cast<unsigned char>(a[i]));
        const unsigned char cb = FoldCase(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::string_view TextView(const char* text)
{
    return unit_text::View(text);
}

}  // namespace

// --- Construction and assignment ---

String::String(const char* text)
{
    AssignText(text);
}

String::String(const String& other)
{
    Assign(other);
}

// The members start at their defaults, so the move assignment's Release has nothing to free.
String::String(String&& other) noexcept
{
    *this = std::move(other);
}

String::~String()
{
    Release();
}

String& String::operator=(String&& other) noexcept
{
    if (this == &other)
        return *this;
    if (other.noFree_)
    {
        // Lent bytes stay with their lender: the moved-to string owns a copy.
        Assign(other);
        return *this;
    }
    // An owned block changes hands without copying; other is left empty and not lent.
    Release();
    data_ = std::exchange(other.data_, nullptr);
    length_ = std::exchange(other.length_, 0);
    return *this;
}

void String::Release()
{
    // A zero length means no block; lent bytes are never deleted, and clearing noFree_ makes the
    // next contents owned.
    if (length_ != 0 && !noFree_)
        delete[] data_;
    data_ = nullptr;
    length_ = 0;
    noFree_ = 0;
}

void String::Adopt(char* block, int32_t length)
{
    Release();
    data_ = block;
    length_ = length;
}

void String::AdoptJoined(const char* a, int32_t aLength, const char* b, int32_t bLength)
{
    int32_t length = 0;
    // Built before the old block goes: a or b may lie in it.
    char* block = unit_text::NewJoinedBlock(a, aLength, b, bLength, &length, "String too long");
    Adopt(block, length);
}

String String::FromBytes(const char* bytes, int32_t count)
{
    String result;
    if (bytes && count > 0)
    {
        result.AdoptJoined(bytes, count, nullptr, 0);
    }
    return result;
}

String String::FromChar(char ch)
{
    return FromBytes(&ch, 1);
}

String String::FromInt(int32_t value, int32_t radix)
{
    if (radix < 2 || radix > 36)
        return String();
    // Only radix 10 writes a sign; negating in 64 bits lets INT32_MIN become 2147483648, and other
    // radices show the raw pattern: -255 in radix 16 gives ffffff01.
    const bool negative = radix == 10 && value < 0;
    uint32_t magnitude =
        negative ? static_cast<uint32_t>(-static_cast<int64_t>(value)) : static_cast<uint32_t>(value);
    char digits[40];
    int32_t n = 0;
    // Digits come out least significant first and are reversed below; the do-while gives "0" for
    // zero, and 32 binary digits plus a sign fit in 40 bytes.
    do
    {
        digits[n++] = "0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % radix];
        magnitude /= radix;
    } while (magnitude != 0);
    if (negative)
        digits[n++] = '-';
    char text[40];
    for (int32_t i = 0; i < n; ++i)
        text[i] = digits[n - 1 - i];
    return FromBytes(text, n);
}

String String::FromUShort(int32_t value, int32_t radix)
{
    // Only the low 16 bits are kept, so -1 gives 65535.
    return FromInt(static_cast<int32_t>(static_cast<uint32_t>(value) & 0xFFFFu), radix);
}

String String::FromDouble(double value, int32_t significantDigits)
{
    const std::string text = FormatSignificantDigits(value, significantDigits);
    return FromBytes(text.data(), static_cast<int32_t>(text.size()));
}

void String::Assign(const String& other)
{
    if (this == &other)
        return;
    // Copies other's full length, so a lent source yields an owned string.
    AdoptJoined(other.data_, other.length_, nullptr, 0);
}

void String::AssignText(const char* text)
{
    AdoptJoined(text, TextLength(text), nullptr, 0);
}

void String::Append(const String& other)
{
    if (length_ == 0 && other.length_ == 0)
        return;
    SetConcat(*this, other);
}

void String::SetConcat(const String& a, const String& b)
{
    AdoptJoined(a.data_, a.length_, b.data_, b.length_);
}

void String::SetConcatText(const String& a, const char* text)
{
    AdoptJoined(a.data_, a.length_, text, TextLength(text));
}

void String::SetConcatTextString(const char* text, const String& b)
{
    AdoptJoined(text, TextLength(text), b.data_, b.length_);
}

void String::Lend(const char* bytes, int32_t length)
{
    Release();
    // Null bytes or a non-positive length leave the string empty and owned, not lent.
    if (!bytes || length <= 0)
        return;
    data_ = const_cast<char*>(bytes);
    length_ = length;
    noFree_ = 1;
}

std::string_view String::View() const
{
    if (!data_)
        return {};
    // The NUL search is bounded by length_, so lent bytes need no terminator; "ab\0cd" with length
    // 5 views as "ab".
    const void* nul = std::memchr(data_, '\0', length_);
    const size_t size = nul ? static_cast<const char*>(nul) - data_ : static_cast<size_t>(length_);
    return std::string_view(data_, size);
}

// --- Access and search ---

String String::Substring(int32_t first, int32_t last) const
{
    // ClampRange rewrites first and last in place or reports an empty range; the copy holds last -
    // first + 1 bytes, so 2..4 copies 3.
    if (!unit_text::ClampRange(length_, &first, &last))
        return String();
    return FromBytes(data_ + first, last - first + 1);
}

int32_t String::Find(const String& needle, bool fromEnd) const
{
    if (length_ == 0)
        return -1;
    if (!fromEnd)
    {
        const size_t at = View().find(needle.View());
        return at == std::string_view::npos ? -1 : static_cast<int32_t>(at);
    }
    // Start positions run from length_ - needleLength down to 0, so the rightmost match wins:
    // "abcab" with "ab" gives 3; an empty needle matches at length_, and a longer needle matches
    // nowhere.
    const int32_t needleLength = needle.length_;
    for (int32_t p = length_ - needleLength; p >= 0; --p)
        if (needleLength == 0 || std::memcmp(data_ + p, needle.data_, needleLength) == 0)
            return p;
    return -1;
}

int32_t String::FindNoCase(const String& needle, bool fromEnd) const
{
    // Lowering keeps each length, so indexes found in the copies hold for the originals.
    return ToLowerCase(*this).Find(ToLowerCase(needle), fromEnd);
}

// --- Number parsing ---

bool String::ToDouble(double* out) const
{
    if (length_ == 0)
    {
        *out = 0.0;
        return true;
    }
    return ParseDecimalText(View(), out);
}

bool String::ToFloat(float* out) const
{
    *out = 0.0f;
    double value = 0.0;
    if (!ToDouble(&value))
        return false;
    constexpr double largest = std::numeric_limits<float>::max();
    // A value beyond float range becomes an infinity of its sign, where a plain cast would be
    // undefined.
    if (value > largest || value < -largest)
        *out = value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    else
        *out = static_cast<float>(value);
    return true;
}

bool String::ToInt(int32_t* out) const
{
    *out = 0;
    double value = 0.0;
    if (!ToDouble(&value))
        return false;
    *out = TruncateToInt32Bits(value);
    return true;
}

// --- Comparison ---

int32_t String::Compare(const String& other) const
{
    return CompareViews(View(), other.View());
}

int32_t String::CompareText(const char* text) const
{
    return CompareViews(View(), TextView(text));
}

int32_t String::CompareNoCase(const String& a, const String& b)
{
    return CompareViewsNoCase(a.View(), b.View());
}

// --- Free helpers ---

String ConcatStrings(const String& a, const String& b)
{
    return unit_text::Concat(&String::SetConcat, a, b);
}

String ConcatStringText(const String& a, const char* text)
{
    return unit_text::Concat(&String::SetConcatText, a, text);
}

String ConcatTextString(const char* text, const String& b)
{
    return unit_text::Concat(&String::SetConcatTextString, text, b);
}

bool TextEqualsString(const char* text, const String& s)
{
    return s.CompareText(text) == 0;
}

int32_t CompareText(const char* a, const char* b)
{
    return CompareViews(TextView(a), TextView(b));
}

int32_t CompareTextNoCase(const char* a, const char* b)
{
    return CompareViewsNoCase(TextView(a), TextView(b));
}

String ToLowerCase(const String& s)
{
    String result = String::FromBytes(s.Data(), s.Length());
    for (int32_t i = 0; i < result.Length(); ++i)
        *result.At(i) = static_cast<char>(FoldCase(static_cast<unsigned char>(*result.At(i))));
    return result;
}

String TrimBlanks(const String& s)
{
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    int32_t first = 0;
    int32_t end = s.Length();
    // A text of only blanks leaves first equal to end and gives EmptyString.
    while (first < end && isBlank(*s.At(first)))
        ++first;
    while (end > first && isBlank(*s.At(end - 1)))
        --end;
    if (first == end)
        return EmptyString;
    return String::FromBytes(s.At(first), end - first);
}

String StripLeadingChar(const String& s, char ch)
{
    int32_t first = 0;
    while (first < s.Length() && *s.At(first) == ch)
        ++first;
    if (first == s.Length())
        return EmptyString;
    return String::FromBytes(s.At(first), s.Length() - first);
}

String StripTrailingChar(const String& s, char ch)
{
    if (s.IsEmpty())
        return EmptyString;
    int32_t end = s.Length();
    // Stopping at end 1 keeps the first character: "xxx" with 'x' gives "x".
    while (end > 1 && *s.At(end - 1) == ch)
        --end;
    return String::FromBytes(s.Data(), end);
}

void SplitString(Array<String>& out, const String& text, const String& separator)
{
    const int32_t length = text.Length();
    const int32_t separatorLength = separator.Length();
    int32_t field = 0;
    int32_t start = 0;
    if (separatorLength > 0)
    {
        int32_t p = 0;
        // Each match ends a field at p - 1 (empty when the field starts at p) and jumps past the
        // separator; otherwise p moves one byte. "a,,b" with "," gives "a", "", "b".
        while (p < length)
        {
            // The bound keeps memcmp within the text near its end.
            const bool atSeparator = p <= length - separatorLength &&
                                     std::memcmp(text.At(p), separator.Data(), separatorLength) == 0;
            if (!atSeparator)
            {
                ++p;
                continue;
            }
            out.GetOrGrow(field++) = p == start ? String() : text.Substring(start, p - 1);
            start = p + separatorLength;
            p = start;
        }
    }
    // The last field runs from start to the end, or is empty when start is past it: "a," gives "a"
    // then an empty field.
    out.GetOrGrow(field) = start > length - 1 ? String() : text.Substring(start, -1);
}
