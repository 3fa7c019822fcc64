#pragma once
// A vertex layout: Direct3D 9 vertex elements with the per-stream strides
// derived from them. A plain value; two formats are the same key exactly when
// their element lists are bytewise equal.

#include <cstdint>

#include "d3d9.h"

class VertexFormat
{
public:
    static constexpr int kSlots = 32;  // 31 elements and the END element
    static constexpr int kMaxElements = kSlots - 1;
    static constexpr int kMaxStreams = 8;

    // No elements, no streams; the END element is written once elements are set.
    VertexFormat();
    VertexFormat(const VertexFormat& other) { Assign(other); }
    VertexFormat& operator=(const VertexFormat& other)
    {
        Assign(other);
        return *this;
    }

    static VertexFormat CopyConstruct(const VertexFormat& other) { return VertexFormat(other); }
    void Assign(const VertexFormat& other);
    // Equal element counts and bytewise-equal elements.
    bool Equals(const VertexFormat& other) const;
    // Fewer elements order first; equal counts compare the element bytes as unsigned bytes.
    static int Compare(const VertexFormat& a, const VertexFormat& b);

    // Copies an END-terminated element array (at most 31 elements are taken).
    void SetElements(const D3DVERTEXELEMENT9* elements);
    void SetFromFvf(DWORD fvf);
    // The index of an element with these four bytes, or -1 after appending one
    // on the last element's stream right after it. A full format (31 elements)
    // takes no more: -1 and nothing changes.
    int AddElement(BYTE type, BYTE method, BYTE usage, BYTE usageIndex);
    int FindElement(BYTE usage, BYTE usageIndex) const;
    // Key bytes 0..3: type, method, usage, usage index.
    int FindElementPacked(DWORD key) const;
    // The elements of one stream in order, as a format of their own; with a new
    // stream number (not -1) their stream fields are renumbered afterwards.
    void GetStreamElements(int stream, VertexFormat& out, int newStream = -1) const;
    // The FVF code of one stream's elements; 0 when they have none.
    DWORD GetStreamFvf(int stream) const;
    // The device's declaration for this format, kept by the application; null
    // without an application or device.
    IDirect3DVertexDeclaration9* GetDeclaration() const;

    std::int32_t GetElementCount() const { return elementCount_; }
    const D3DVERTEXELEMENT9* GetElements() const { return elements_; }
    std::int32_t GetStreamCount() const { return streamCount_; }
    std::int32_t GetStride(int stream) const { return strides_[stream]; }
    std::int32_t GetVertexSize() const { return vertexSize_; }

private:
    void Recompute();

    std::int32_t elementCount_ = 0;
    D3DVERTEXELEMENT9 elements_[kSlots]{};
    std::int32_t streamCount_ = 0;
    std::int32_t strides_[kMaxStreams]{};
    std::int32_t vertexSize_ = 0;
};

// Byte size of a D3DDECLTYPE; 0 for UNUSED and anything unknown.
std::int32_t GetDeclTypeSize(BYTE type);

// Key order of maps keyed by a format.
struct VertexFormatOrder
{
    static int Compare(const VertexFormat& a, const VertexFormat& b) { return VertexFormat::Compare(a, b); }
};
