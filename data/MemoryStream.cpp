/*
 * Reads a String buffer as a stream. position_ indexes the buffer, while Tell and Seek work in
 * outside offsets that include baseOffset_.
 */
#include "data/MemoryStream.h"

#include <algorithm>
#include <cstring>

bool MemoryStream::Open(const String& name, uint32_t mode)
{
    mode_ = mode;
    position_ = 0;
    return true;
}

bool MemoryStream::Seek(int32_t offset, int32_t origin)
{
    eof_ = false;
    int64_t target = offset;
    if (origin == SeekCurrent)
        target += Tell();
    else if (origin != SeekStart)
        target += buffer_.Length();
    // Example: base 100, Size 50; Seek(120, SeekStart) lands at buffer position 20, while Seek(40,
    // SeekStart) fails.
    const int64_t position = target - baseOffset_;
    if (position < 0 || position > buffer_.Length())
        return false;
    position_ = static_cast<int32_t>(position);
    return true;
}

int32_t MemoryStream::Read(void* buffer, int32_t count)
{
    // A read that merely reaches the end leaves eof clear; only the read after it sets eof.
    if (position_ >= buffer_.Length())
    {
        eof_ = true;
        return 0;
    }
    const int32_t available = std::min(std::max(count, 0), buffer_.Length() - position_);
    if (available > 0)
        std::memcpy(buffer, buffer_.At(position_), static_cast<size_t>(available));
    position_ += available;
    return available;
}
