#pragma once
// Geometry in system memory: vertex streams laid out by a vertex format and
// an index array of 16- or 32-bit indices, with the operations that move
// data between layouts: converting vertices between formats, copying indices
// between sizes and transforming positions.

#include <cstdint>

#include "device/VertexFormat.h"
#include "foundation/Matrix.h"

class VertexData
{
public:
    VertexData() = default;
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;
    ~VertexData() { FreeStreams(); }

    // Nothing when count and format are unchanged; otherwise new streams of count x stride bytes
    // each (contents undefined). False, with no vertices left, for a negative count or streams too
    // large to address.
    bool Resize(std::int32_t count, const VertexFormat& format);
    // Takes over a block made with new[] as stream 0 of count vertices of the format (other
    // streams are made zero-filled). False, with the block freed and no vertices left, when the
    // block holds fewer than count x stride bytes or Resize would refuse the count.
    bool Adopt(std::int32_t count, const VertexFormat& format, std::uint8_t* stream0, std::int64_t byteSize);

    std::uint8_t* GetStream(int stream) { return streams_[stream]; }
    const std::uint8_t* GetStream(int stream) const { return streams_[stream]; }
    std::uint8_t* const* GetStreams() { return streams_; }
    const std::uint8_t* const* GetStreams() const { return streams_; }
    std::int32_t GetCount() const { return count_; }
    const VertexFormat& GetFormat() const { return format_; }

private:
    void FreeStreams();

    std::uint8_t* streams_[VertexFormat::kMaxStreams]{};
    std::int32_t count_ = 0;
    VertexFormat format_;
};

class IndexData
{
public:
    IndexData() = default;
    IndexData(const IndexData&) = delete;
    IndexData& operator=(const IndexData&) = delete;
    ~IndexData() { delete[] data_; }

    // Nothing when count and size are unchanged; otherwise a new array of count indices of size
    // bytes (2 or 4; contents undefined). False, with no indices left, for another size or a count
    // too large to address.
    bool Resize(std::int32_t count, std::int32_t size);
    // Takes over a block made with new[] holding count indices of size bytes. False, with the
    // block freed and no indices left, when it holds fewer bytes or Resize would refuse.
    bool Adopt(std::int32_t count, std::int32_t size, std::uint8_t* block, std::int64_t byteSize);
    // Keeps the array and says that only the first count indices are in use (count up to the
    // number the array holds).
    void SetCount(std::int32_t count);

    std::uint8_t* GetData() { return data_; }
    const std::uint8_t* GetData() const { return data_; }
    std::int32_t GetCount() const { return count_; }
    // Bytes per index: 2 or 4.
    std::int32_t GetIndexSize() const { return indexSize_; }
    std::uint32_t GetIndex(std::int32_t i) const;

private:
    std::uint8_t* data_ = nullptr;
    std::int32_t count_ = 0;
    std::int32_t capacity_ = 0;
    std::int32_t indexSize_ = 2;
};

// Copies count indices between arrays of 2- or 4-byte indices: equal sizes copy the bytes, 16 into
// 32 bits widens each index, 32 into 16 bits keeps each index's low 16 bits.
void CopyIndices(void* destination, std::int32_t destinationSize, const void* source, std::int32_t sourceSize,
                 std::int32_t count);
// The destination takes the source's indices (as many as its array holds) in its own index size.
void CopyIndices(IndexData& destination, const IndexData& source);

// For count vertices, every element of the source format that the destination format has too
// (same type, method, usage and usage index) is copied from the source streams to the destination
// streams; destination elements without a match keep their bytes.
void ConvertVertices(std::uint8_t* const* destinationStreams, const VertexFormat& destinationFormat,
                     const std::uint8_t* const* sourceStreams, const VertexFormat& sourceFormat, std::int32_t count);
// The same between two vertex arrays, for as many vertices as both hold.
void ConvertVertices(VertexData& destination, const VertexData& source);

// Transforms count points, stride bytes apart from first, in place as positions by m.
void TransformPoints(void* first, std::int32_t stride, std::int32_t count, const Matrix& m);
