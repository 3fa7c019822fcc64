#pragma once

#include <cstdint>

// Bit fields of 1 to 32 bits packed in arrays of 32-bit words: bit 0 is the
// least significant bit of word 0, and a field may straddle two words.

// The field of bitCount bits at bitOffset, right-aligned. A bitCount outside
// 1..32 or a negative offset reads 0.
uint32_t GetBitField(const uint32_t* words, int32_t bitOffset, int32_t bitCount);
// Stores the low bitCount bits of value into the field; every other bit is kept.
// A bitCount outside 1..32 or a negative offset changes nothing.
void SetBitField(uint32_t* words, int32_t bitOffset, int32_t bitCount, uint32_t value);

// Stores a word into an object's first member (the shared setter of several classes).
inline void AssignFirstField(int32_t* firstField, int32_t word)
{
    *firstField = word;
}
