#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/TextEncoding.h"

class String;

// The engine's UTF-16 text. A value type: every copy owns its own block of
// length + 1 units (the text and a zero unit); an empty string has no block.
// Units are stored as they are: surrogates are neither paired nor checked.
// Conversions from and to String are byte for code point (bytes 0-255 are
// U+0000 to U+00FF).
class WideString
{
public:
    constexpr WideString() = default;
    // Copy of a zero-terminated wide text; null or empty gives the empty string.
    WideString(const char16_t* text);
    WideString(const WideString& other);
    WideString(WideString&& other) noexcept;
    ~WideString();

    WideString& operator=(const WideString& other)
    {
        Assign(other);
        return *this;
    }
    WideString& operator=(WideString&& other) noexcept;

    static WideString CopyConstruct(const WideString& other) { return WideString(other); }
    static WideString FromWideText(const char16_t* text) { return WideString(text); }
    static WideString FromChar(char16_t unit);
    // Decodes a NUL-terminated narrow text byte for code point; null gives the empty string.
    static WideString FromNarrowText(const char* text);
    // Decodes the string's bytes byte for code point (up to a NUL byte, which ends the text).
    static WideString FromString(const String& s);
    // The text of String::FromDouble, decoded.
    static WideString FromDouble(double value, int32_t significantDigits);

    void Assign(const WideString& other);
    void AssignNarrowText(const char* text);
    // Replaces the contents by the text decoded from count bytes. A decoded zero
    // ends the text; undecodable bytes are skipped. Characters above U+FFFF become
    // a surrogate pair, and values beyond U+10FFFF the replacement character U+FFFD.
    void AssignBytes(const void* bytes, int32_t count, TextEncoding encoding);
    // Encodes the text into buffer, writing whole characters until the first one
    // that does not fit, then a zero byte right after them (in a full buffer the
    // last byte becomes the zero byte).
    // Returns the number of bytes the whole text needs, terminator not counted.
    // Units the encoding cannot hold are skipped.
    int32_t ToBytes(void* buffer, int32_t capacity, TextEncoding encoding) const;

    void Append(const WideString& other);
    // this = a followed by b; a or b may be this string. A null text counts as empty.
    void SetConcat(const WideString& a, const WideString& b);
    void SetConcatText(const WideString& a, const char16_t* text);
    void SetConcatTextString(const char16_t* text, const WideString& b);

    WideString& operator+=(const WideString& other)
    {
        Append(other);
        return *this;
    }

    // The units, or null when empty.
    const char16_t* Data() const { return data_; }
    // The units, u"" when empty.
    const char16_t* Text() const { return data_ ? data_ : u""; }
    int32_t Length() const { return length_; }
    bool IsEmpty() const { return length_ == 0; }
    // Address of the unit at index; the index must lie within 0..Length().
    char16_t* At(int32_t index) { return data_ + index; }
    const char16_t* At(int32_t index) const { return data_ + index; }
    // The units up to the first zero unit.
    std::u16string_view View() const;

    // Units first..last inclusive, clamped as String::Substring.
    WideString Substring(int32_t first, int32_t last) const;

    // Three-way compare of unsigned 16-bit units: -1, 0 or 1.
    int32_t Compare(const WideString& other) const;
    int32_t CompareText(const char16_t* text) const;
    bool Equals(const WideString& other) const { return Compare(other) == 0; }
    bool EqualsText(const char16_t* text) const { return CompareText(text) == 0; }

    // String::ToInt on the text: true only when the whole text is a number.
    bool ToInt(int32_t* out) const;

    friend bool operator==(const WideString& a, const WideString& b) { return a.Equals(b); }
    friend bool operator==(const WideString& a, const char16_t* b) { return a.EqualsText(b); }
    friend bool operator<(const WideString& a, const WideString& b) { return a.Compare(b) < 0; }

private:
    void Release();
    void Adopt(char16_t* block, int32_t length);
    // Adopts a new block holding a then b (either may be this string's own units).
    void AdoptJoined(const char16_t* a, int32_t aLength, const char16_t* b, int32_t bLength);

    char16_t* data_ = nullptr;
    int32_t length_ = 0;
};

WideString ConcatWideStrings(const WideString& a, const WideString& b);
WideString ConcatWideStringText(const WideString& a, const char16_t* text);
WideString ConcatWideTextString(const char16_t* text, const WideString& b);
inline WideString operator+(const WideString& a, const WideString& b)
{
    return ConcatWideStrings(a, b);
}
inline WideString operator+(const WideString& a, const char16_t* text)
{
    return ConcatWideStringText(a, text);
}
inline WideString operator+(const char16_t* text, const WideString& b)
{
    return ConcatWideTextString(text, b);
}

// Space or tab.
bool IsBlankChar(char16_t unit);
// Line feed only.
bool IsNewlineChar(char16_t unit);
// Null-safe three-way compare (null equals the empty text), units unsigned: -1, 0 or 1.
int32_t CompareWideText(const char16_t* a, const char16_t* b);
// As CompareWideText over at most n units.
int32_t CompareWideTextN(const char16_t* a, const char16_t* b, int32_t n);
// text with insertion placed before the unit at position; -1 or a position past
// the end appends (a position below -1 inserts at the start).
WideString InsertWideString(const WideString& text, int32_t position, const WideString& insertion);
