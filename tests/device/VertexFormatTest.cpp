/*
 * Exercises VertexFormat, which holds a copy of a D3DVERTEXELEMENT9 declaration and derives from
 * it an element count, a stream count, per-stream strides and a total vertex size. The helpers
 * build declarations ending in D3DDECL_END and load them through SetElements. The cases cover
 * ordering and equality, lookup by usage or by packed key, appending with AddElement, the element
 * cap, pulling one stream out, and conversion to and from FVF codes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "device/VertexFormat.h"

namespace
{

// The terminator the cases compare with memcmp. A format must keep one right after its last
// element.
constexpr D3DVERTEXELEMENT9 kEnd = D3DDECL_END();

// Every element built here uses D3DDECLMETHOD_DEFAULT. usageIndex defaults to 0.
D3DVERTEXELEMENT9 Element(WORD stream, WORD offset, BYTE type, BYTE usage, BYTE usageIndex = 0)
{
    return D3DVERTEXELEMENT9{stream, offset, type, D3DDECLMETHOD_DEFAULT, usage, usageIndex};
}

// Appends the terminator because SetElements reads up to it; Make({}) therefore gives a
// declaration that is only the terminator. The vector keeps the array alive for the duration of
// the call.
VertexFormat Make(std::initializer_list<D3DVERTEXELEMENT9> elements)
{
    std::vector<D3DVERTEXELEMENT9> list(elements);
    list.push_back(kEnd);
    VertexFormat format;
    format.SetElements(list.data());
    return format;
}

// A stride of 32 bytes: FLOAT3 12 + FLOAT3 12 + FLOAT2 8.
VertexFormat PositionNormalTexture()
{
    return Make({Element(0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION),
                 Element(0, 12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL),
                 Element(0, 24, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD)});
}

}  // namespace

TEST(VertexFormat, EmptyFormats)
{
    VertexFormat fresh;
    // A default-constructed format reports 0 streams. A format loaded from an empty declaration
    // reports 1 stream, as checked below.
    EXPECT_EQ(fresh.GetElementCount(), 0);
    EXPECT_EQ(fresh.GetStreamCount(), 0);
    EXPECT_EQ(fresh.GetVertexSize(), 0);

    const VertexFormat empty = Make({});
    EXPECT_EQ(empty.GetElementCount(), 0);
    EXPECT_EQ(empty.GetStreamCount(), 1);
    EXPECT_EQ(empty.GetVertexSize(), 0);
}

TEST(VertexFormat, StridesAndSizes)
{
    const VertexFormat format = PositionNormalTexture();
    EXPECT_EQ(format.GetElementCount(), 3);
    EXPECT_EQ(format.GetStreamCount(), 1);
    EXPECT_EQ(format.GetStride(0), 32);
    EXPECT_EQ(format.GetVertexSize(), 32);
    EXPECT_EQ(std::memcmp(&format.GetElements()[3], &kEnd, sizeof(kEnd)), 0);

    // Two streams; DEC3N counts four bytes.
    const VertexFormat twoStreams = Make({Element(0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION),
                                          Element(1, 0, D3DDECLTYPE_DEC3N, D3DDECLUSAGE_NORMAL),
                                          Element(1, 4, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR)});
    // Stream 0 holds FLOAT3 = 12 bytes. Stream 1 holds DEC3N 4 + D3DCOLOR 4 = 8 bytes. The vertex
    // size is their sum, 20.
    EXPECT_EQ(twoStreams.GetStreamCount(), 2);
    EXPECT_EQ(twoStreams.GetStride(0), 12);
    EXPECT_EQ(twoStreams.GetStride(1), 8);
    EXPECT_EQ(twoStreams.GetVertexSize(), 20);
}

TEST(VertexFormat, DeclTypeSizes)
{
    // 200 is not a declaration type. Unknown types count 0 bytes, the same as UNUSED.
    const std::pair<BYTE, int> cases[] = {
        {D3DDECLTYPE_FLOAT1, 4},
        {D3DDECLTYPE_FLOAT4, 16},
        {D3DDECLTYPE_SHORT4N, 8},
        {D3DDECLTYPE_DEC3N, 4},
        {D3DDECLTYPE_FLOAT16_4, 8},
        {D3DDECLTYPE_UNUSED, 0},
        {200, 0},
    };
    for (const auto& [type, size] : cases)
        EXPECT_EQ(GetDeclTypeSize(type), size) << int(type);
}

TEST(VertexFormat, KeyOrderAndEquality)
{
    const VertexFormat a = PositionNormalTexture();
    // The types and offsets match a, and only the first two usages are swapped, so the byte
    // comparison alone must tell them apart.
    const VertexFormat reordered = Make({Element(0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL),
                                         Element(0, 12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION),
                                         Element(0, 24, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD)});
    EXPECT_FALSE(a.Equals(reordered));
    EXPECT_NE(VertexFormat::Compare(a, reordered), 0);
    // Swapping the arguments negates the result.
    EXPECT_EQ(VertexFormat::Compare(a, reordered), -VertexFormat::Compare(reordered, a));

    // Fewer elements order first whatever their bytes.
    const VertexFormat shorter = Make({Element(7, 200, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_COLOR, 9)});
    // The shorter format sorts first even though its stream, offset and usage bytes are all
    // larger, so the count is compared before any bytes.
    EXPECT_LT(VertexFormat::Compare(shorter, a), 0);
    EXPECT_GT(VertexFormat::Compare(a, shorter), 0);

    VertexFormat copy;
    // Assignment into a default-constructed format must also carry the derived vertex size, not
    // just the elements.
    copy = a;
    EXPECT_TRUE(copy.Equals(a));
    EXPECT_EQ(VertexFormat::Compare(copy, a), 0);
    EXPECT_EQ(copy.GetVertexSize(), 32);
}

TEST(VertexFormat, AddElement)
{
    VertexFormat format = PositionNormalTexture();
    // An element with the same type, method, usage and index already exists, so its index 1 comes
    // back and nothing is added. A return of -1 means the element was appended.
    EXPECT_EQ(format.AddElement(D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0), 1);
    EXPECT_EQ(format.GetElementCount(), 3);

    EXPECT_EQ(format.AddElement(D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0), -1);
    ASSERT_EQ(format.GetElementCount(), 4);
    const D3DVERTEXELEMENT9& added = format.GetElements()[3];
    EXPECT_EQ(added.Stream, 0);
    // The new element goes into stream 0 at the old stride, 32, and the stride grows to 32 + 12 =
    // 44.
    EXPECT_EQ(added.Offset, 32);
    EXPECT_EQ(format.GetStride(0), 44);
    EXPECT_EQ(std::memcmp(&format.GetElements()[4], &kEnd, sizeof(kEnd)), 0);

    VertexFormat empty;
    EXPECT_EQ(empty.AddElement(D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0), -1);
    EXPECT_EQ(empty.GetElements()[0].Offset, 0);
    EXPECT_EQ(empty.GetVertexSize(), 12);
}

TEST(VertexFormat, AddElementStopsAtThe31stElement)
{
    VertexFormat format;
    // There are 40 attempts, but the count stops at kMaxElements. Each FLOAT1 adds 4 bytes, which
    // gives the vertex size below.
    for (BYTE i = 0; i < 40; ++i)
        format.AddElement(D3DDECLTYPE_FLOAT1, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, i);
    EXPECT_EQ(format.GetElementCount(), VertexFormat::kMaxElements);
    EXPECT_EQ(std::memcmp(&format.GetElements()[VertexFormat::kMaxElements], &kEnd, sizeof(kEnd)), 0);
    EXPECT_EQ(format.GetVertexSize(), 4 * VertexFormat::kMaxElements);
    // Existing elements are still found in a full format.
    EXPECT_EQ(format.AddElement(D3DDECLTYPE_FLOAT1, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 30), 30);
}

TEST(VertexFormat, SetElementsTakesAtMost31Elements)
{
    std::vector<D3DVERTEXELEMENT9> many;
    for (WORD i = 0; i < 40; ++i)
        many.push_back(Element(0, static_cast<WORD>(i * 4), D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_TEXCOORD,
                               static_cast<BYTE>(i)));
    many.push_back(kEnd);
    VertexFormat format;
    format.SetElements(many.data());
    EXPECT_EQ(format.GetElementCount(), VertexFormat::kMaxElements);

    // A stream number past the stride table cannot write outside it.
    const VertexFormat odd = Make({Element(0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION),
                                   Element(200, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL)});
    EXPECT_EQ(odd.GetElementCount(), 2);
    EXPECT_EQ(odd.GetStreamCount(), 1);
    EXPECT_EQ(odd.GetVertexSize(), 12);
}

TEST(VertexFormat, FindElements)
{
    const VertexFormat format = Make({Element(0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION),
                                      Element(0, 12, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0),
                                      Element(0, 20, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1)});
    EXPECT_EQ(format.FindElement(D3DDECLUSAGE_TEXCOORD, 1), 2);
    EXPECT_EQ(format.FindElement(D3DDECLUSAGE_TEXCOORD, 2), -1);
    // Packed key layout: type in bits 0-7, method in 8-15, usage in 16-23, usage index in 24-31.
    const DWORD key =
        D3DDECLTYPE_FLOAT2 | (D3DDECLMETHOD_DEFAULT << 8) | (D3DDECLUSAGE_TEXCOORD << 16) | (1u << 24);
    EXPECT_EQ(format.FindElementPacked(key), 2);
    // Masking off the top byte asks for usage index 0, which is element 1.
    EXPECT_EQ(format.FindElementPacked(key & 0x00FFFFFFu), 1);
    // The key reads as FLOAT4 with usage and index 0. No element has that type, so the result is
    // -1.
    EXPECT_EQ(format.FindElementPacked(D3DDECLTYPE_FLOAT4), -1);
}

TEST(VertexFormat, StreamElements)
{
    const VertexFormat format = Make({Element(0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION),
                                      Element(1, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL),
                                      Element(1, 12, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD)});
    VertexFormat second;
    // The copy keeps stream number 1, so the stream count is 2. Stream 1's stride is 12 + 8 = 20.
    format.GetStreamElements(1, second);
    EXPECT_EQ(second.GetElementCount(), 2);
    EXPECT_EQ(second.GetElements()[0].Stream, 1);
    EXPECT_EQ(second.GetStreamCount(), 2);
    EXPECT_EQ(second.GetStride(1), 20);

    // Renumbered: the stream fields change, the counts and strides stay as computed.
    VertexFormat renumbered;
    // The third argument rewrites the stream fields to 0. The count and strides were already
    // derived from stream 1.
    format.GetStreamElements(1, renumbered, 0);
    EXPECT_EQ(renumbered.GetElements()[0].Stream, 0);
    EXPECT_EQ(renumbered.GetElements()[1].Stream, 0);
    EXPECT_EQ(renumbered.GetStreamCount(), 2);
    EXPECT_EQ(renumbered.GetStride(1), 20);
    EXPECT_EQ(renumbered.GetVertexSize(), 20);

    VertexFormat none;
    // A stream with no elements gives an empty format.
    format.GetStreamElements(5, none);
    EXPECT_EQ(none.GetElementCount(), 0);
}

TEST(VertexFormat, FromAndToFvf)
{
    VertexFormat format;
    // XYZ 12 + NORMAL 12 + one 2D texture coordinate 8 = 32 bytes, all in stream 0.
    format.SetFromFvf(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    EXPECT_EQ(format.GetElementCount(), 3);
    EXPECT_EQ(format.GetStreamCount(), 1);
    EXPECT_EQ(format.GetStride(0), 32);
    EXPECT_EQ(format.GetVertexSize(), 32);
    EXPECT_EQ(format.FindElement(D3DDECLUSAGE_NORMAL, 0), 1);
    EXPECT_EQ(format.GetStreamFvf(0), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    EXPECT_EQ(format.GetStreamFvf(1), 0u);

    // A layout no FVF code describes gives 0.
    const VertexFormat tangents = Make({Element(0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION),
                                        Element(0, 12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TANGENT)});
    // A tangent has no FVF bit, so no code can describe this stream.
    EXPECT_EQ(tangents.GetStreamFvf(0), 0u);
}
