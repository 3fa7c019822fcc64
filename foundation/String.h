#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/Array.h"

// The engine's 8-bit text. A value type: every copy owns its own block of
// exactly length + 1 bytes (the text and a NUL); an empty string has no block.
// A string may be made to refer to bytes it does not own (Lend); such a string
// never frees them, and every assignment or constructor makes an owned string again.
class String
{
public:
    constexpr String() = default;
    // Copy of a NUL-terminated text; null or "" gives the empty string.
    String(const char* text);
    String(const String& other);
    String(String&& other) noexcept;
    ~String();

    String& operator=(const String& other)
    {
        Assign(other);
        return *this;
    }
    String& operator=(String&& other) noexcept;
    String& operator=(const char* text)
    {
        AssignText(text);
        return *this;
    }

    static String CopyConstruct(const String& other) { return String(other); }
    // Copy of a NUL-terminated text; null or "" gives the empty string.
    static String FromText(const char* text) { return String(text); }
    // Copy of exactly count bytes (NULs included) followed by a NUL.
    static String FromBytes(const char* bytes, int32_t count);
    static String FromChar(char ch);
    // Digits of the value, most significant first, lower-case letters above 9.
    // Radix 10 writes a sign; any other radix writes the 32-bit pattern unsigned.
    // A radix outside 2..36 gives the empty string.
    static String FromInt(int32_t value, int32_t radix = 10);
    // As FromInt with the low 16 bits of the value taken unsigned.
    static String FromUShort(int32_t value, int32_t radix = 10);
    // The value with the given number of significant digits: fixed notation when
    // the decimal exponent lies in -1..digits-1, else "d.ddde+XXX"; trailing zeros
    // of the fraction are dropped, the decimal point stays ("3.", "5.e-002").
    static String FromDouble(double value, int32_t significantDigits);
    // The units encoded byte for code point (a unit above 255 becomes '?').
    static String FromWideString(const class WideString& wide);

    void Assign(const String& other);
    // Null or "" gives the empty string.
    void AssignText(const char* text);
    // this = this followed by other.
    void Append(const String& other);
    // this = a followed by b; a or b may be this string.
    void SetConcat(const String& a, const String& b);
    void SetConcatText(const String& a, const char* text);
    void SetConcatTextString(const char* text, const String& b);

    String& operator+=(const String& other)
    {
        Append(other);
        return *this;
    }

    // Makes the string refer to length bytes it does not own (a resource or a
    // lent block); they must outlive the string's use of them. Operations that
    // work on text stop at the first NUL or at the length, whichever comes first.
    void Lend(const char* bytes, int32_t length);
    bool IsLent() const { return noFree_ != 0; }

    // The text, or null when empty.
    const char* Data() const { return data_; }
    // The text, "" when empty: safe to hand on as a NUL-terminated text.
    const char* Text() const { return data_ ? data_ : ""; }
    int32_t Length() const { return length_; }
    bool IsEmpty() const { return length_ == 0; }
    // Address of the character at index; the index must lie within 0..Length().
    char* At(int32_t index) { return data_ + index; }
    const char* At(int32_t index) const { return data_ + index; }
    // The characters up to the first NUL (or the length).
    std::string_view View() const;

    // Characters first..last inclusive; last -1 means the last character;
    // out-of-range bounds are clamped, an empty range gives the empty string.
    String Substring(int32_t first, int32_t last) const;
    // Index of the first (or with fromEnd the last) occurrence of needle, -1 when none.
    int32_t Find(const String& needle, bool fromEnd = false) const;
    int32_t FindThunk(const String& needle, bool fromEnd = false) const { return Find(needle, fromEnd); }
    int32_t FindNoCase(const String& needle, bool fromEnd = false) const;

    // Decimal parsing; true only when the whole text is a number (the empty string is 0).
    // On failure ToDouble leaves the value of the leading numeric part, the others 0.
    bool ToDouble(double* out) const;
    bool ToFloat(float* out) const;
    // Truncates toward zero to 64 bits (saturating beyond that range) and keeps the low 32 bits.
    bool ToInt(int32_t* out) const;

    bool Equals(const String& other) const { return Compare(other) == 0; }
    bool EqualsText(const char* text) const { return CompareText(text) == 0; }
    // Case-sensitive three-way compare of unsigned bytes: -1, 0 or 1.
    int32_t Compare(const String& other) const;
    int32_t CompareText(const char* text) const;
    bool Less(const String& other) const { return Compare(other) < 0; }
    bool Greater(const String& other) const { return Compare(other) > 0; }
    // Three-way compare with A-Z folded to a-z: -1, 0 or 1.
    static int32_t CompareNoCase(const String& a, const String& b);

    friend bool operator==(const String& a, const String& b) { return a.Equals(b); }
    friend bool operator==(const String& a, const char* b) { return a.EqualsText(b); }
    friend bool operator<(const String& a, const String& b) { return a.Less(b); }

private:
    void Release();
    // Takes an owned block of length + 1 bytes (NUL included); null for length 0.
    void Adopt(char* block, int32_t length);
    // Adopts a new block holding a then b (either may be this string's own units).
    void AdoptJoined(const char* a, int32_t aLength, const char* b, int32_t bLength);

    char* data_ = nullptr;
    int32_t length_ = 0;
    int32_t noFree_ = 0;
};

// The shared empty string.
extern const String EmptyString;

String ConcatStrings(const String& a, const String& b);
String ConcatStringText(const String& a, const char* text);
String ConcatTextString(const char* text, const String& b);
inline String operator+(const String& a, const String& b)
{
    return ConcatStrings(a, b);
}
inline String operator+(const String& a, const char* text)
{
    return ConcatStringText(a, text);
}
inline String operator+(const char* text, const String& b)
{
    return ConcatTextString(text, b);
}

bool TextEqualsString(const char* text, const String& s);
// Null-safe three-way compare of two texts (null equals ""), bytes unsigned: -1, 0 or 1.
int32_t CompareText(const char* a, const char* b);
// As CompareText with A-Z folded to a-z.
int32_t CompareTextNoCase(const char* a, const char* b);

// Copy with A-Z turned to a-z.
String ToLowerCase(const String& s);
// Copy without leading and trailing spaces and tabs.
String TrimBlanks(const String& s);
// Copy without the run of ch at the start.
String StripLeadingChar(const String& s, char ch);
// Copy without the run of ch at the end; the first character always stays.
String StripTrailingChar(const String& s, char ch);
// Splits text at each separator into out (fields from index 0, empty fields kept;
// a text ending with the separator, and the empty text, end with an empty field).
// An empty separator yields the whole text as one field.
void SplitString(Array<String>& out, const String& text, const String& separator);
