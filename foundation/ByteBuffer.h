#pragma once

#include <cstdint>

// An owned byte block with its size. An empty buffer has no block and size 0.
class ByteBuffer
{
public:
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer& other);
    ByteBuffer(ByteBuffer&& other) noexcept;
    ~ByteBuffer() { Free(); }
    ByteBuffer& operator=(const ByteBuffer& other);
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;

    void Free();
    // Makes the buffer n bytes long (a negative n counts as 0). The block is kept
    // when the size is unchanged; otherwise a new uninitialised block replaces it
    // and the contents are lost. Returns the data, null for 0 bytes.
    uint8_t* Resize(int32_t n);
    // Resize(n), then copies n bytes in; a null source gives n zero bytes.
    void Assign(const void* bytes, int32_t n);

    uint8_t* Data() { return data_; }
    const uint8_t* Data() const { return data_; }
    int32_t Size() const { return size_; }

private:
    uint8_t* data_ = nullptr;
    int32_t size_ = 0;
};

// True when the sizes differ, or when a has data and the bytes differ.
bool BuffersDiffer(const ByteBuffer& a, const ByteBuffer& b);
