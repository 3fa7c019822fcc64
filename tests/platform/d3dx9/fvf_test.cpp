// Vertex-format conversion with D3DX's element order, types, offsets and usages.

#include "d3dx9.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Holds just the fields the tests compare. Stream and Method are not stored, because Declaration
// checks them directly against 0 and the default method.
struct Element
{
    WORD offset;
    BYTE type;
    BYTE usage;
    BYTE index;
};

// On failure the element array is never read and an empty vector comes back; hr is passed out
// through result when it is given. On success elements are copied up to the D3DDECL_END marker,
// whose Stream is 0xFF.
std::vector<Element> Declaration(DWORD fvf, HRESULT* result = nullptr)
{
    D3DVERTEXELEMENT9 elements[MAX_FVF_DECL_SIZE];
    const HRESULT hr = D3DXDeclaratorFromFVF(fvf, elements);
    if (result != nullptr)
        *result = hr;
    std::vector<Element> out;
    for (int i = 0; SUCCEEDED(hr) && elements[i].Stream != 0xFF; ++i)
    {
        EXPECT_EQ(elements[i].Stream, 0);
        EXPECT_EQ(elements[i].Method, D3DDECLMETHOD_DEFAULT);
        out.push_back({elements[i].Offset, elements[i].Type, elements[i].Usage, elements[i].UsageIndex});
    }
    return out;
}

void ExpectElements(DWORD fvf, const std::vector<Element>& expected)
{
    const std::vector<Element> actual = Declaration(fvf);
    // ASSERT stops this helper when the counts differ, so the loop below never indexes past either
    // vector.
    ASSERT_EQ(actual.size(), expected.size()) << std::hex << fvf;
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(actual[i].offset, expected[i].offset) << "element " << i;
        EXPECT_EQ(actual[i].type, expected[i].type) << "element " << i;
        EXPECT_EQ(actual[i].usage, expected[i].usage) << "element " << i;
        EXPECT_EQ(actual[i].index, expected[i].index) << "element " << i;
    }
}

TEST(DeclaratorFromFvfTest, ElementsComeInD3DXOrder)
{
    // Offsets build up from element sizes: a FLOAT3 takes 12 bytes, so the normal starts at 12 and
    // the texture coordinate at 24.
    ExpectElements(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1,
                   {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},
                    {12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0},
                    {24, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0}});
    ExpectElements(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR,
                   {{0, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0},
                    {16, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0},
                    {20, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1}});
    // The particle format: position, normal, point size, colour (32 bytes).
    ExpectElements(0x72, {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},
                          {12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0},
                          {24, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0},
                          {28, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0}});
    // XYZB3 gives three betas. With LASTBETA_UBYTE4 the last becomes UBYTE4 blend indices, leaving
    // two float weights (8 bytes at 12), so the indices sit at 20 and the normal at 24.
    ExpectElements(D3DFVF_XYZB3 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL,
                   {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},
                    {12, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_BLENDWEIGHT, 0},
                    {20, D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES, 0},
                    {24, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0}});
    // Each texture coordinate set takes the size given by its own TEXCOORDSIZE macro: one float
    // for set 0 at 16, and four for set 1 at 20.
    ExpectElements(D3DFVF_XYZW | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE1(0) | D3DFVF_TEXCOORDSIZE4(1),
                   {{0, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0},
                    {16, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_TEXCOORD, 0},
                    {20, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TEXCOORD, 1}});
    // A code with no bits set produces only the end marker, so no elements.
    ExpectElements(0, {});
}

TEST(DeclaratorFromFvfTest, InvalidCodesAreRefused)
{
    HRESULT result = S_OK;
    // A count of nine texture coordinate sets is above what a declaration can hold.
    Declaration(D3DFVF_XYZ | (9 << D3DFVF_TEXCOUNT_SHIFT), &result);
    EXPECT_EQ(result, D3DERR_INVALIDCALL);
    Declaration(D3DFVF_XYZB5, &result);  // five weights do not fit one element
    EXPECT_EQ(result, D3DERR_INVALIDCALL);
    // A null output array is refused rather than written to.
    EXPECT_EQ(D3DXDeclaratorFromFVF(D3DFVF_XYZ, nullptr), D3DERR_INVALIDCALL);
}

TEST(FvfFromDeclaratorTest, RoundTripsEveryValidCode)
{
    const DWORD codes[] = {D3DFVF_XYZ,
                           D3DFVF_XYZ | D3DFVF_DIFFUSE,
                           0x152,
                           0x72,
                           D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1,
                           D3DFVF_XYZB2 | D3DFVF_NORMAL | D3DFVF_TEX1,
                           D3DFVF_XYZB4 | D3DFVF_LASTBETA_D3DCOLOR,
                           D3DFVF_XYZ | D3DFVF_TEX3 | D3DFVF_TEXCOORDSIZE3(2),
                           D3DFVF_NORMAL | D3DFVF_SPECULAR};
    for (DWORD code : codes)
    {
        D3DVERTEXELEMENT9 elements[MAX_FVF_DECL_SIZE];
        ASSERT_EQ(D3DXDeclaratorFromFVF(code, elements), D3D_OK) << std::hex << code;
        // back starts non-zero so the equality check proves the call wrote it.
        DWORD back = 0xdead;
        EXPECT_EQ(D3DXFVFFromDeclarator(elements, &back), D3D_OK) << std::hex << code;
        EXPECT_EQ(back, code);
    }
}

TEST(FvfFromDeclaratorTest, DeclarationsWithoutACodeAreRefused)
{
    // Each declaration has one thing no FVF code can express. The normal comes before the
    // position. An element is in stream 1. There are 4 unused bytes between a 12-byte position and
    // offset 16. There is a TANGENT usage.
    const D3DVERTEXELEMENT9 outOfOrder[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                            {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                            D3DDECL_END()};
    const D3DVERTEXELEMENT9 secondStream[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                              {1, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                              D3DDECL_END()};
    const D3DVERTEXELEMENT9 gap[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                     {0, 16, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                     D3DDECL_END()};
    const D3DVERTEXELEMENT9 tangent[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                         {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0},
                                         D3DDECL_END()};
    for (const D3DVERTEXELEMENT9* declaration : {outOfOrder, secondStream, gap, tangent})
    {
        DWORD fvf = 0xdead;
        EXPECT_EQ(D3DXFVFFromDeclarator(declaration, &fvf), D3DERR_INVALIDCALL);
        // On refusal the output code is expected to be set to 0, not left at its previous value.
        EXPECT_EQ(fvf, 0u);
    }
}

}  // namespace
