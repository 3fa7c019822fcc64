/*
 * Owns one heap byte block and its size. Copies go through Assign, and moves take the pointer and
 * leave the source empty. Resize reallocates only when the size changes. Assign also handles a
 * source that lies inside the buffer's own block.
 */
#include "foundation/ByteBuffer.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

ByteBuffer::ByteBuffer(const ByteBuffer& other)
{
    Assign(other.data_, other.size_);
}

// The source is left empty, so its destructor frees nothing.
ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0))
{
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other)
{
    if (this != &other)
        Assign(other.data_, other.size_);
    return *this;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept
{
    if (this != &other)
    {
        // The current block is freed before the other's is taken, or it would be lost.
        Free();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void ByteBuffer::Free()
{
    delete[] data_;
    data_ = nullptr;
    size_ = 0;
}

uint8_t* ByteBuffer::Resize(int32_t n)
{
    n = std::max(n, 0);
    // Contents survive only when the size is unchanged.
    if (data_ && size_ == n)
        return data_;
    Free();
    if (n > 0)
        data_ = new uint8_t[n];
    size_ = n;
    return data_;
}

void ByteBuffer::Assign(const void* bytes, int32_t n)
{
    const auto* source = static_cast<const uint8_t*>(bytes);
    // The copy-out is needed only when the source is inside this block and the size changes.
    // Example: a 10-byte buffer assigned from data_+4 with n 8 keeps min(8, 6) = 6 bytes; after
    // the resize, the last 2 bytes are zero.
    if (source && data_ && source >= data_ && source < data_ + size_ && std::max(n, 0) != size_)
    {
        // The source lies in the block that Resize is about to free: copy it out first.
        const std::vector<uint8_t> copy(source,
                                        source + std::min<int64_t>(std::max(n, 0), data_ + size_ - source));
        Resize(n);
        std::memset(data_, 0, size_);
        std::memcpy(data_, copy.data(), copy.size());
        return;
    }
    Resize(n);
    if (size_ == 0)
        return;
    if (bytes)
        std::memmove(data_, bytes, size_);
    else
        std::memset(data_, 0, size_);
}

bool BuffersDiffer(const ByteBuffer& a, const ByteBuffer& b)
{
    if (a.Size() != b.Size())
        return true;
    // The sizes are equal here, so a null or empty a counts as no difference.
    if (!a.Data() || a.Size() == 0)
        return false;
    if (!b.Data())
        return true;
    return std::memcmp(a.Data(), b.Data(), a.Size()) != 0;
}
