/*
 * Keeps a vertex layout as an END-terminated element array and derives the per-stream strides and
 * the total vertex size from it. Every change to the elements goes through SetElements or
 * AddElement, which rewrite the END marker and call Recompute so the counts and strides match the
 * array. Equality and ordering look only at the element bytes, so formats can serve as map keys,
 * and GetDeclaration hands a copy to the application, which keeps the matching device declaration.
 */
#include "device/VertexFormat.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "device/Application.h"
#include "device/CurrentDevice.h"

namespace
{

constexpr D3DVERTEXELEMENT9 kEnd = D3DDECL_END();

// The END marker is found by comparing every byte, so an element that differs from it in any field
// counts as a real element.
bool IsEnd(const D3DVERTEXELEMENT9& element)
{
    return std::memcmp(&element, &kEnd, sizeof(kEnd)) == 0;
}

// Declaration type sizes by D3DDECLTYPE, FLOAT1 to FLOAT16_4.
constexpr std::int32_t kDeclTypeSizes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
// The table must cover every type below UNUSED, so the lookup returns 0 only for UNUSED and higher
// values.
static_assert(std::size(kDeclTypeSizes) == D3DDECLTYPE_UNUSED);

}  // namespace

std::int32_t GetDeclTypeSize(BYTE type)
{
    return type < std::size(kDeclTypeSizes) ? kDeclTypeSizes[type] : 0;
}

VertexFormat::VertexFormat() = default;

void VertexFormat::Assign(const VertexFormat& other)
{
    if (&other == this)
        return;
    elementCount_ = other.elementCount_;
    // Copies one slot more than the element count so the END marker comes along.
    std::memcpy(elements_, other.elements_, sizeof(D3DVERTEXELEMENT9) * (elementCount_ + 1));
    streamCount_ = other.streamCount_;
    std::memcpy(strides_, other.strides_, sizeof(std::int32_t) * static_cast<std::size_t>(streamCount_));
    vertexSize_ = other.vertexSize_;
}

bool VertexFormat::Equals(const VertexFormat& other) const
{
    return elementCount_ == other.elementCount_ &&
           std::memcmp(elements_, other.elements_, sizeof(D3DVERTEXELEMENT9) * elementCount_) == 0;
}

int VertexFormat::Compare(const VertexFormat& a, const VertexFormat& b)
{
    if (a.elementCount_ != b.elementCount_)
        return a.elementCount_ < b.elementCount_ ? -1 : 1;
    const int order = std::memcmp(a.elements_, b.elements_, sizeof(D3DVERTEXELEMENT9) * a.elementCount_);
    // Reduces the memcmp result to -1, 0 or 1.
    return (order > 0) - (order < 0);
}

void VertexFormat::SetElements(const D3DVERTEXELEMENT9* elements)
{
    int count = 0;
    while (count < kMaxElements && !IsEnd(elements[count]))
    {
        elements_[count] = elements[count];
        ++count;
    }
    // Always terminated, even when 31 elements were taken and the source went on; Recompute then
    // recounts the elements from this marker.
    elements_[count] = kEnd;
    Recompute();
}

int VertexFormat::AddElement(BYTE type, BYTE method, BYTE usage, BYTE usageIndex)
{
    for (int i = 0; i < elementCount_; ++i)
    {
        const D3DVERTEXELEMENT9& element = elements_[i];
        if (element.Type == type && element.Method == method && element.Usage == usage &&
            element.UsageIndex == usageIndex)
            return i;
    }
    // The last slot holds END: a full format cannot take another element.
    if (elementCount_ >= kMaxElements)
        return -1;

    // An element added to an empty format starts at stream 0, offset 0.
    D3DVERTEXELEMENT9 added{0, 0, type, method, usage, usageIndex};
    if (elementCount_ > 0)
    {
        const D3DVERTEXELEMENT9& last = elements_[elementCount_ - 1];
        added.Stream = last.Stream;
        // Placed right after the last element: a last FLOAT3 at offset 12 puts the new element at
        // 12 + 12 = 24.
        added.Offset = static_cast<WORD>(last.Offset + GetDeclTypeSize(last.Type));
    }
    elements_[elementCount_] = added;
    elements_[elementCount_ + 1] = kEnd;
    Recompute();
    return -1;
}

int VertexFormat::FindElement(BYTE usage, BYTE usageIndex) const
{
    for (int i = 0; i < elementCount_; ++i)
    {
        if (elements_[i].Usage == usage && elements_[i].UsageIndex == usageIndex)
            return i;
    }
    return -1;
}

int VertexFormat::FindElementPacked(DWORD key) const
{
    for (int i = 0; i < elementCount_; ++i)
    {
        const D3DVERTEXELEMENT9& element = elements_[i];
        // Example: a key with type in byte 0 and usage index 1 in byte 3 matches only an element
        // whose usage index is 1.
        if (element.Type == (key & 0xFF) && element.Method == ((key >> 8) & 0xFF) &&
            element.Usage == ((key >> 16) & 0xFF) && element.UsageIndex == ((key >> 24) & 0xFF))
            return i;
    }
    return -1;
}

void VertexFormat::GetStreamElements(int stream, VertexFormat& out, int newStream) const
{
    // At most 31 elements can match, so slot 31 is always free for the END marker.
    D3DVERTEXELEMENT9 collected[kSlots];
    int count = 0;
    for (int i = 0; i < elementCount_; ++i)
    {
        if (elements_[i].Stream == stream)
            collected[count++] = elements_[i];
    }
    collected[count] = kEnd;
    out.SetElements(collected);
    if (newStream != -1)
    {
        // The renumbering comes after SetElements, so the strides of out are still computed with
        // the original stream number.
        for (int i = 0; i < out.elementCount_; ++i)
            out.elements_[i].Stream = static_cast<WORD>(newStream);
    }
}

IDirect3DVertexDeclaration9* VertexFormat::GetDeclaration() const
{
    if (CurrentApplication == nullptr)
        return nullptr;
    // Passes a copy, so the application's key is independent of this object.
    return CurrentApplication->GetVertexDeclaration(VertexFormat(*this));
}

void VertexFormat::Recompute()
{
    streamCount_ = 0;
    std::fill(std::begin(strides_), std::end(strides_), 0);
    vertexSize_ = 0;

    // Starts at 0, so a format with no elements still reports one stream of stride 0.
    int highest = 0;
    int count = 0;
    while (count < kMaxElements && !IsEnd(elements_[count]))
    {
        const D3DVERTEXELEMENT9& element = elements_[count];
        // Only streams 0..7 exist; an element naming another stream (from a damaged
        // file) is counted but cannot reach past the stride table.
        if (element.Stream < kMaxStreams)
        {
            highest = std::max<int>(highest, element.Stream);
            // A stride is the furthest end of any element on that stream: FLOAT3 at 0 and FLOAT2
            // at 12 give max(12, 12 + 8) = 20.
            strides_[element.Stream] =
                std::max(strides_[element.Stream], element.Offset + GetDeclTypeSize(element.Type));
        }
        ++count;
    }
    elementCount_ = count;
    streamCount_ = highest + 1;
    // Streams 0 and 2 in use count as three streams; stream 1 adds stride 0 to the vertex size.
    for (int stream = 0; stream < streamCount_; ++stream)
        vertexSize_ += strides_[stream];
}
