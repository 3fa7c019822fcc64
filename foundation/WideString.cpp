/*
 * Implements a string of UTF-16 units held in one heap block with a terminating zero unit, or a
 * null block when empty. Every change builds the new block first (NewJoinedBlock through
 * AdoptJoined, or the decoding loop in AssignBytes) and only then lets Adopt release the old one,
 * so a source lying inside the string's own block stays readable. Bytes of any TextEncoding come
 * in through DecodeCodePoint and go out unit by unit through EncodeCodePoint. Comparisons and
 * parsing read View, which ends at the first zero unit.
 */
#include "foundation/WideString.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "foundation/NumberText.h"
#include "foundation/String.h"
#include "foundation/UnitText.h"

namespace
{

// Written for any decoded code point above 0x10FFFF, which no pair of UTF-16 units can hold.
constexpr char16_t ReplacementCharacter = 0xFFFD;

int32_t WideTextLength(const char16_t* text)
{
    return unit_text::Length(text, "text too long for a WideString");
}

std::u16string_view WideTextView(const char16_t* text)
{
    return unit_text::View(text);
}

int32_t CompareWideViews(std::u16string_view a, std::u16string_view b)
{
    return unit_text::Compare(a, b);
}

}  // namespace

// --- Construction and assignment ---

WideString::WideString(const char16_t* text)
{
    AdoptJoined(text, WideTextLength(text), nullptr, 0);
}

WideString::WideString(const WideString& other)
{
    Assign(other);
}

// The moved-from string is left null with length 0, the same state Release leaves, so its
// destructor frees nothing.
WideString::WideString(WideString&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), length_(std::exchange(other.length_, 0))
{
}

WideString::~WideString()
{
    Release();
}

WideString& WideString::operator=(WideString&& other) noexcept
{
    // Without this guard, moving a string into itself would free its block and then take the freed
    // pointer back.
    if (this != &other)
    {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        length_ = std::exchange(other.length_, 0);
    }
    return *this;
}

void WideString::Release()
{
    delete[] data_;
    data_ = nullptr;
    length_ = 0;
}

// Takes ownership of a block from new[] (or null); length excludes the terminating zero.
void WideString::Adopt(char16_t* block, int32_t length)
{
    Release();
    data_ = block;
    length_ = length;
}

void WideString::AdoptJoined(const char16_t* a, int32_t aLength, const char16_t* b, int32_t bLength)
{
    int32_t length = 0;
    // Built before the old block goes: a or b may lie in it.
    char16_t* block = unit_text::NewJoinedBlock(a, aLength, b, bLength, &length, "WideString too long");
    Adopt(block, length);
}

WideString WideString::FromChar(char16_t unit)
{
    WideString result;
    // A zero unit gives a string of length 1 whose View is empty, because View stops at that zero.
    result.AdoptJoined(&unit, 1, nullptr, 0);
    return result;
}

WideString WideString::FromNarrowText(const char* text)
{
    WideString result;
    result.AssignNarrowText(text);
    return result;
}

WideString WideString::FromString(const String& s)
{
    WideString result;
    // Each byte becomes the unit of the same value, so byte 0xE9 becomes unit 0x00E9; a zero byte
    // ends the text.
    result.AssignBytes(s.Data(), s.Length(), TextEncoding::System);
    return result;
}

WideString WideString::FromDouble(double value, int32_t significantDigits)
{
    // The formatted number is plain bytes, widened one byte to one unit.
    const std::string text = FormatSignificantDigits(value, significantDigits);
    WideString result;
    result.AssignBytes(text.data(), static_cast<int32_t>(text.size()), TextEncoding::System);
    return result;
}

void WideString::Assign(const WideString& other)
{
    if (this == &other)
        return;
    AdoptJoined(other.data_, other.length_, nullptr, 0);
}

void WideString::AssignNarrowText(const char* text)
{
    // The byte count is clamped to INT32_MAX - 1 so it fits the int32_t parameter; null gives 0,
    // which empties the string.
    AssignBytes(text, text ? static_cast<int32_t>(std::min<size_t>(std::strlen(text), INT32_MAX - 1)) : 0,
                TextEncoding::System);
}

void WideString::AssignBytes(const void* bytes, int32_t count, TextEncoding encoding)
{
    // Null bytes or a count of zero or less leave the string empty.
    if (!bytes || count <= 0)
    {
        Release();
        return;
    }
    // Decoded into a new block before the old one goes: the bytes may lie in this string's own block.
    // No encoding yields more units than bytes: a character of two units takes four bytes.
    char16_t* block = new char16_t[static_cast<size_t>(count) + 1];
    int32_t length = 0;
    const uint8_t* at = static_cast<const uint8_t*>(bytes);
    const uint8_t* end = at + count;
    while (at < end)
    {
        int32_t consumed = 0;
        uint32_t codePoint = 0;
        const bool decoded = DecodeCodePoint(at, end, &consumed, &codePoint, encoding);
        // A decoded zero ends the text: bytes after an embedded zero are dropped.
        if (decoded && codePoint == 0)
            break;
        if (decoded)
        {
            if (codePoint <= 0xFFFF)
            {
                block[length++] = static_cast<char16_t>(codePoint);
            }
            else if (codePoint <= 0x10FFFF)
            {
                // Surrogate pair, e.g. U+1F600: 0x1F600 - 0x10000 = 0xF600, shifted right by 10
                // gives 0x3D, so the high unit is 0xD83D; the low ten bits 0x200 give 0xDE00.
                block[length++] = static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
                block[length++] = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
            }
            else
            {
                block[length++] = ReplacementCharacter;
            }
        }
        // A trailing fragment too short to decode (half a UTF-16 unit) consumes nothing: stop there.
        if (consumed <= 0)
            break;
        at += consumed;
    }
    // Nothing decoded: the block is freed so the empty string stays null, as elsewhere.
    if (length == 0)
    {
        delete[] block;
        block = nullptr;
    }
    else
    {
        block[length] = 0;
    }
    Adopt(block, length);
}

int32_t WideString::ToBytes(void* buffer, int32_t capacity, TextEncoding encoding) const
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    // A null buffer gives no room, so the call only counts the bytes needed.
    const int64_t room = out ? std::max(capacity, 0) : 0;
    int64_t total = 0;
    int64_t copied = 0;
    bool copying = true;
    for (int32_t i = 0; i < length_; ++i)
    {
        uint8_t scratch[8];
        int32_t produced = 0;
        // Each unit is encoded by itself; a unit the encoding cannot hold is skipped, neither
        // copied nor counted. Eight scratch bytes hold any one character.
        if (!EncodeCodePoint(scratch, scratch + sizeof scratch, &produced, data_[i], encoding))
            continue;
        // After the first character that does not fit nothing more is copied, but all are counted.
        if (copying && total + produced <= room)
        {
            std::memcpy(out + total, scratch, produced);
            // Copied marks the end of the prefix that fit; the zero byte goes there.
            copied = total + produced;
        }
        else
        {
            copying = false;
        }
        total += produced;
    }
    // Worked case: "abc" in UTF-16LE with capacity 5 copies "ab" (4 bytes), stops at "c" (6 > 5),
    // writes the zero at byte 4 and returns 6. The count excludes the zero byte and saturates at
    // INT32_MAX.
    const int32_t needed =
        static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
    // The zero byte follows the copied bytes; in a full buffer it takes the last byte. (It never
    // goes further out: the bytes between would be left as they were and read as text.)
    if (room > 0)
        out[std::min(copied, room - 1)] = 0;
    return needed;
}

void WideString::Append(const WideString& other)
{
    // Two empty strings leave this one null without building a block.
    if (length_ == 0 && other.length_ == 0)
        return;
    SetConcat(*this, other);
}

void WideString::SetConcat(const WideString& a, const WideString& b)
{
    AdoptJoined(a.data_, a.length_, b.data_, b.length_);
}

void WideString::SetConcatText(const WideString& a, const char16_t* text)
{
    AdoptJoined(a.data_, a.length_, text, WideTextLength(text));
}

void WideString::SetConcatTextString(const char16_t* text, const WideString& b)
{
    AdoptJoined(text, WideTextLength(text), b.data_, b.length_);
}

std::u16string_view WideString::View() const
{
    if (!data_)
        return {};
    const std::u16string_view all(data_, length_);
    // A string with an embedded zero unit reads, compares and parses as its text before that zero.
    return all.substr(0, all.find(u'\0'));
}

WideString WideString::Substring(int32_t first, int32_t last) const
{
    // Range is inclusive: for "hello", (1, 3) gives "ell", (2, -1) gives "llo", and a negative
    // first is raised to 0.
    if (!unit_text::ClampRange(length_, &first, &last))
        return WideString();
    WideString result;
    result.AdoptJoined(data_ + first, last - first + 1, nullptr, 0);
    return result;
}

int32_t WideString::Compare(const WideString& other) const
{
    return CompareWideViews(View(), other.View());
}

int32_t WideString::CompareText(const char16_t* text) const
{
    return CompareWideViews(View(), WideTextView(text));
}

bool WideString::ToInt(int32_t* out) const
{
    *out = 0;
    // An empty string counts as the number 0.
    if (length_ == 0)
        return true;
    // Only ASCII units can be part of a number; any other unit stands in as a byte that is not.
    std::string narrow;
    for (char16_t unit : View())
        narrow += unit < 0x80 ? static_cast<char>(unit) : '\x7F';
    double value = 0.0;
    if (!ParseDecimalText(narrow, &value))
        return false;
    *out = TruncateToInt32Bits(value);
    return true;
}

// --- Conversion to String ---

String String::FromWideString(const WideString& wide)
{
    // One byte per unit: the system encoding writes '?' for any unit above 255, surrogates
    // included, so the byte count equals the unit count; the extra byte takes ToBytes' zero.
    if (wide.IsEmpty())
        return String();
    const int32_t length = wide.Length();
    std::string bytes(static_cast<size_t>(length) + 1, '\0');
    wide.ToBytes(bytes.data(), length + 1, TextEncoding::System);
    return FromBytes(bytes.data(), length);
}

// --- Free helpers ---

WideString ConcatWideStrings(const WideString& a, const WideString& b)
{
    // Each free helper builds a fresh WideString through the named concatenating setter.
    return unit_text::Concat(&WideString::SetConcat, a, b);
}

WideString ConcatWideStringText(const WideString& a, const char16_t* text)
{
    return unit_text::Concat(&WideString::SetConcatText, a, text);
}

WideString ConcatWideTextString(const char16_t* text, const WideString& b)
{
    return unit_text::Concat(&WideString::SetConcatTextString, text, b);
}

bool IsBlankChar(char16_t unit)
{
    // Only space and tab count as blank; only '\n' counts as a newline, so '\r' is neither.
    return unit == u' ' || unit == u'\t';
}

bool IsNewlineChar(char16_t unit)
{
    return unit == u'\n';
}

int32_t CompareWideText(const char16_t* a, const char16_t* b)
{
    return CompareWideViews(WideTextView(a), WideTextView(b));
}

int32_t CompareWideTextN(const char16_t* a, const char16_t* b, int32_t n)
{
    // Null texts compare as empty.
    const char16_t* x = a ? a : u"";
    const char16_t* y = b ? b : u"";
    // At most n units are compared, stopping early at a zero both texts share; n of 0 or less
    // gives 0.
    for (int32_t i = 0; i < n; ++i)
    {
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
        if (x[i] == 0)
            break;
    }
    return 0;
}

WideString InsertWideString(const WideString& text, int32_t position, const WideString& insertion)
{
    // Position -1 or one past the end appends; other negatives insert at the front. For "abcd", 2
    // and "XY": "ab" + "XY" + "cd" gives "abXYcd".
    const int32_t at = position == -1 || position > text.Length() ? text.Length() : std::max(position, 0);
    WideString result = at > 0 ? text.Substring(0, at - 1) : WideString();
    result.Append(insertion);
    result.Append(text.Substring(at, -1));
    return result;
}
