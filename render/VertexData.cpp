/*
 * Keeps vertex streams and index arrays as new[] byte blocks and moves data between layouts.
 * Resize drops the old arrays before it allocates, and Adopt calls Resize to check the sizes and
 * make the other streams before it puts the caller's block in place. Byte sizes are checked in 64
 * bits against the int32 maximum before any allocation. The copy helpers do no bounds checks of
 * their own, so the counts given must fit the arrays passed.
 */
#include "render/VertexData.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{

constexpr std::int64_t kMaxBytes = std::numeric_limits<std::int32_t>::max();

// Packs type, method, usage and usage index into one byte each. A FLOAT3 normal (type 2, usage 3,
// method and index 0) gives 0x00030002. Stream and offset are left out, so elements match by
// meaning and not by position.
DWORD PackedKey(const D3DVERTEXELEMENT9& element)
{
    return static_cast<DWORD>(element.Type) | static_cast<DWORD>(element.Method) << 8 |
           static_cast<DWORD>(element.Usage) << 16 | static_cast<DWORD>(element.UsageIndex) << 24;
}

}  // namespace

void VertexData::FreeStreams()
{
    // Every slot up to kMaxStreams is freed and nulled, not only the current format's streams.
    for (std::uint8_t*& stream : streams_)
    {
        delete[] stream;
        stream = nullptr;
    }
    count_ = 0;
}

bool VertexData::Resize(std::int32_t count, const VertexFormat& format)
{
    if (count == count_ && format.Equals(format_) && count >= 0)
        return true;
    // format_ is stored even when the count is then refused, so a failed Resize leaves the new
    // format with no vertices.
    FreeStreams();
    format_ = format;
    if (count < 0)
        return false;
    for (int stream = 0; stream < format.GetStreamCount(); ++stream)
    {
        // All streams are checked before any is allocated. A stride of 48 with 50,000,000 vertices
        // is 2,400,000,000 bytes, above kMaxBytes, so the call returns false.
        if (static_cast<std::int64_t>(count) * format.GetStride(stream) > kMaxBytes)
        {
            FreeStreams();
            return false;
        }
    }
    for (int stream = 0; stream < format.GetStreamCount(); ++stream)
    {
        const std::size_t bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(format.GetStride(stream));
        // A count of 0 or a stride of 0 leaves the stream null.
        streams_[stream] = bytes > 0 ? new std::uint8_t[bytes] : nullptr;
    }
    count_ = count;
    return true;
}

bool VertexData::Adopt(std::int32_t count, const VertexFormat& format, std::uint8_t* stream0, std::int64_t byteSize)
{
    // Freeing first makes count_ zero, so Resize below cannot return early while the old streams
    // are still held.
    FreeStreams();
    // Only stream 0's stride is checked against byteSize, since the block becomes stream 0. The
    // block is freed on every failure, so ownership always passes to this call.
    if (count < 0 || byteSize < static_cast<std::int64_t>(count) * format.GetStride(0) || !Resize(count, format))
    {
        delete[] stream0;
        return false;
    }
    // Resize made its own stream 0 array; it is freed and replaced by the caller's block.
    delete[] streams_[0];
    streams_[0] = stream0;
    for (int stream = 1; stream < format.GetStreamCount(); ++stream)
    {
        // Resize leaves contents undefined, so the other streams are zeroed.
        if (streams_[stream] != nullptr)
            std::memset(streams_[stream], 0, static_cast<std::size_t>(count) * static_cast<std::size_t>(format.GetStride(stream)));
    }
    return true;
}

bool IndexData::Resize(std::int32_t count, std::int32_t size)
{
    if (count == count_ && size == indexSize_ && count >= 0)
        return true;
    delete[] data_;
    data_ = nullptr;
    // The count and capacity are cleared even when the request is refused below. A refused request
    // keeps the old indexSize_.
    count_ = capacity_ = 0;
    if ((size != 2 && size != 4) || count < 0 || static_cast<std::int64_t>(count) * size > kMaxBytes)
        return false;
    indexSize_ = size;
    data_ = count > 0 ? new std::uint8_t[static_cast<std::size_t>(count) * static_cast<std::size_t>(size)] : nullptr;
    count_ = capacity_ = count;
    return true;
}

bool IndexData::Adopt(std::int32_t count, std::int32_t size, std::uint8_t* block, std::int64_t byteSize)
{
    // Resize(0, size) checks the size and drops the old array; the block then takes the full
    // count.
    if (count < 0 || byteSize < static_cast<std::int64_t>(count) * size || !Resize(0, size))
    {
        delete[] block;
        // After a failure the index size is back to 2 and the count is zero.
        Resize(0, 2);
        return false;
    }
    delete[] data_;
    data_ = block;
    count_ = capacity_ = count;
    return true;
}

void IndexData::SetCount(std::int32_t count)
{
    // Clamps to the array: with a capacity of 100, 150 gives 100 and -5 gives 0.
    count_ = count < 0 ? 0 : (count > capacity_ ? capacity_ : count);
}

// memcpy reads an index at any alignment. i is not checked and must be below the count.
std::uint32_t IndexData::GetIndex(std::int32_t i) const
{
    if (indexSize_ == 4)
    {
        std::uint32_t index;
        std::memcpy(&index, data_ + static_cast<std::size_t>(i) * 4, 4);
        return index;
    }
    std::uint16_t index;
    std::memcpy(&index, data_ + static_cast<std::size_t>(i) * 2, 2);
    return index;
}

void CopyIndices(void* destination, std::int32_t destinationSize, const void* source, std::int32_t sourceSize,
                 std::int32_t count)
{
    if (count <= 0)
        return;
    auto* to = static_cast<std::uint8_t*>(destination);
    const auto* from = static_cast<const std::uint8_t*>(source);
    // Equal sizes copy the bytes as they are.
    if (destinationSize == sourceSize)
    {
        std::memcpy(to, from, static_cast<std::size_t>(count) * static_cast<std::size_t>(sourceSize));
        return;
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
    {
        if (sourceSize == 2)
        {
            std::uint16_t narrow;
            std::memcpy(&narrow, from + i * 2, 2);
            const std::uint32_t wide = narrow;
            std::memcpy(to + i * 4, &wide, 4);
        }
        else
        {
            std::uint32_t wide;
            std::memcpy(&wide, from + i * 4, 4);
            // Keeps the low 16 bits: 70000 (0x11170) becomes 4464 (0x1170).
            const auto narrow = static_cast<std::uint16_t>(wide);
            std::memcpy(to + i * 2, &narrow, 2);
        }
    }
}

void CopyIndices(IndexData& destination, const IndexData& source)
{
    // SetCount clamps the count to the destination's capacity, and the clamped count is used for
    // the copy. That count is never more than the source's count, so the copy stays inside both
    // arrays.
    destination.SetCount(source.GetCount());
    CopyIndices(destination.GetData(), destination.GetIndexSize(), source.GetData(), source.GetIndexSize(),
                destination.GetCount());
}

void ConvertVertices(std::uint8_t* const* destinationStreams, const VertexFormat& destinationFormat,
                     const std::uint8_t* const* sourceStreams, const VertexFormat& sourceFormat, std::int32_t count)
{
    // Each source element is looked up in the destination format; elements without a match are
    // skipped.
    for (int e = 0; e < sourceFormat.GetElementCount(); ++e)
    {
        const D3DVERTEXELEMENT9& from = sourceFormat.GetElements()[e];
        const int match = destinationFormat.FindElementPacked(PackedKey(from));
        if (match < 0)
            continue;
        const D3DVERTEXELEMENT9& to = destinationFormat.GetElements()[match];
        // Elements naming a stream past the last one (a damaged declaration) have no stride.
        if (from.Stream >= VertexFormat::kMaxStreams || to.Stream >= VertexFormat::kMaxStreams)
            continue;
        const std::uint8_t* source = sourceStreams[from.Stream];
        std::uint8_t* destination = destinationStreams[to.Stream];
        if (source == nullptr || destination == nullptr)
            continue;
        // The size comes from the source type, and the match has the same type through PackedKey,
        // so both sides span the same number of bytes.
        const auto bytes = static_cast<std::size_t>(GetDeclTypeSize(from.Type));
        const auto sourceStride = static_cast<std::size_t>(sourceFormat.GetStride(from.Stream));
        const auto destinationStride = static_cast<std::size_t>(destinationFormat.GetStride(to.Stream));
        for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
            std::memcpy(destination + i * destinationStride + to.Offset, source + i * sourceStride + from.Offset, bytes);
    }
}

void ConvertVertices(VertexData& destination, const VertexData& source)
{
    // Only the vertices both arrays hold are converted.
    const std::int32_t count = std::min(destination.GetCount(), source.GetCount());
    ConvertVertices(destination.GetStreams(), destination.GetFormat(), source.GetStreams(), source.GetFormat(), count);
}

// Reads the first 12 bytes of each vertex as a position. D3DXVec3TransformCoord divides by the
// resulting w, and the result is written back in place; memcpy allows unaligned vertices.
void TransformPoints(void* first, std::int32_t stride, std::int32_t count, const Matrix& m)
{
    auto* bytes = static_cast<std::uint8_t*>(first);
    for (std::int32_t i = 0; i < count; ++i)
    {
        D3DXVECTOR3 point;
        std::memcpy(&point, bytes, sizeof(point));
        D3DXVec3TransformCoord(&point, &point, &m);
        std::memcpy(bytes, &point, sizeof(point));
        bytes += stride;
    }
}
