#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

// Internal pieces shared by String (bytes) and WideString (UTF-16 units): the
// same block and comparison logic over either unit type. Not part of the
// public interface.
namespace unit_text
{

// Units before the terminating zero; 0 for null. Throws when the text could not
// be held in a string (tooLong is the message).
template <typename Unit>
int32_t Length(const Unit* text, const char* tooLong)
{
    if (!text)
        return 0;
    const size_t length = std::char_traits<Unit>::length(text);
    if (length > static_cast<size_t>(std::numeric_limits<int32_t>::max() - 1))
        throw std::length_error(tooLong);
    return static_cast<int32_t>(length);
}

// A new block holding a then b and a zero unit; null when both are empty.
// Throws when the joined text would be too long (tooLong is the message).
template <typename Unit>
Unit* NewJoinedBlock(const Unit* a, int32_t aLength, const Unit* b, int32_t bLength, int32_t* length,
                     const char* tooLong)
{
    const int64_t total = static_cast<int64_t>(aLength) + bLength;
    if (total > std::numeric_limits<int32_t>::max() - 1)
        throw std::length_error(tooLong);
    *length = static_cast<int32_t>(total);
    if (total == 0)
        return nullptr;
    Unit* block = new Unit[total + 1];
    if (aLength > 0)
        std::memcpy(block, a, aLength * sizeof(Unit));
    if (bLength > 0)
        std::memcpy(block + aLength, b, bLength * sizeof(Unit));
    block[total] = Unit{0};
    return block;
}

template <typename Unit>
std::basic_string_view<Unit> View(const Unit* text)
{
    return text ? std::basic_string_view<Unit>(text) : std::basic_string_view<Unit>();
}

// -1, 0 or 1: units compared as unsigned values, then the shorter text first.
template <typename Unit>
int32_t Compare(std::basic_string_view<Unit> a, std::basic_string_view<Unit> b)
{
    const int byUnits = a.compare(b);
    return byUnits < 0 ? -1 : (byUnits > 0 ? 1 : 0);
}

// Clamps the inclusive range first..last (last -1: to the end) to a text of
// length units; false when nothing of it lies in the text.
inline bool ClampRange(int32_t length, int32_t* first, int32_t* last)
{
    if (length == 0)
        return false;
    if (*last == -1)
        *last = length - 1;
    if (*first > length - 1 || *last < *first)
        return false;
    *last = std::min(*last, length - 1);
    *first = std::max(*first, 0);
    return true;
}

// Builds a string of type S through one of its concatenating setters.
template <typename S, typename A, typename B>
S Concat(void (S::*set)(A, B), std::type_identity_t<A> a, std::type_identity_t<B> b)
{
    S result;
    (result.*set)(a, b);
    return result;
}

}  // namespace unit_text
