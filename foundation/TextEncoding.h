#pragma once

#include <cstdint>

// The byte encodings of text.
enum class TextEncoding : int32_t
{
    // The system encoding: a byte b stands for the code point b (0-255),
    // whatever the process locale.
    System = 1,
    Utf8 = 2,
    Utf16LE = 3,
    Utf16BE = 4,
    Utf32LE = 5,
    Utf32BE = 6,
};

// Decodes one character from [bytes, end). Returns true when a character was
// decoded; *consumed says how many bytes to skip in either case (0 when there
// was nothing to decode). Malformed UTF-8 lead bytes and truncated sequences
// fail with the count given for each encoding; continuation bytes and UTF-16
// low surrogates are taken as they come.
bool DecodeCodePoint(const uint8_t* bytes, const uint8_t* end, int32_t* consumed, uint32_t* codePoint,
                     TextEncoding encoding);

// Encodes one character into [out, outEnd). Returns true when it was written
// and *produced says how many bytes; 0 on failure (no room for the whole
// character, or a code point the encoding cannot hold: above 0xFFFF in the
// system encoding, from 0x200000 in UTF-8, above 0x10FFFF in UTF-16). In the system encoding
// code points 256 to 0xFFFF have no byte and are written as '?'.
bool EncodeCodePoint(uint8_t* out, uint8_t* outEnd, int32_t* produced, uint32_t codePoint,
                     TextEncoding encoding);
