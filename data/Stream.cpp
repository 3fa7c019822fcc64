/*
 * Reads a UTF-16 text as one block of 2 * count bytes, low byte first; count 3 reads 6 bytes, and
 * a failed read leaves the text empty.
 */
#include "data/Stream.h"

#include <vector>

#include "foundation/TextEncoding.h"
#include "foundation/WideString.h"

int32_t Stream::ReadWideString(WideString& text, int32_t count)
{
    text = WideString();
    if (count <= 0)
        return 0;
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * 2);
    const int32_t result = Read(bytes.data(), static_cast<int32_t>(bytes.size()));
    if (result != 0)
        text.AssignBytes(bytes.data(), static_cast<int32_t>(bytes.size()), TextEncoding::Utf16LE);
    return result;
}
