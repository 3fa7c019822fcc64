/*
 * Checks the format helpers against fixed expectations: parsing a format name, bits per pixel,
 * alpha, channel shifts and widths, and the display names of formats, multisample types, vertex
 * processing types and present intervals. Each test pairs known values with ones outside the
 * helpers' tables to pin the fallback answer: D3DFMT_UNKNOWN, zero bits, an all-zero layout, or a
 * fixed "Unknown ..." text.
 */
#include <gtest/gtest.h>

#include "device/FormatFacts.h"

TEST(FormatFacts, ParsesOnlyTheExactNames)
{
    // Parsing is exact: lower case, a trailing space and a real format outside the parser's set
    // (DXT1) all give D3DFMT_UNKNOWN, as does an empty String.
    EXPECT_EQ(ParseFormatName(String("D3DFMT_A8R8G8B8")), D3DFMT_A8R8G8B8);
    EXPECT_EQ(ParseFormatName(String("D3DFMT_R8G8B8")), D3DFMT_R8G8B8);
    EXPECT_EQ(ParseFormatName(String("D3DFMT_A4R4G4B4")), D3DFMT_A4R4G4B4);
    EXPECT_EQ(ParseFormatName(String("d3dfmt_a8r8g8b8")), D3DFMT_UNKNOWN);
    EXPECT_EQ(ParseFormatName(String("D3DFMT_DXT1")), D3DFMT_UNKNOWN);
    EXPECT_EQ(ParseFormatName(String("D3DFMT_A8R8G8B8 ")), D3DFMT_UNKNOWN);
    EXPECT_EQ(ParseFormatName(String()), D3DFMT_UNKNOWN);
}

TEST(FormatFacts, BitsPerPixel)
{
    // Depth, index and floating-point formats are covered; compressed DXT1, D3DFMT_UNKNOWN and a
    // value outside the enum (999) are all expected to give 0.
    const std::pair<D3DFORMAT, int> cases[] = {
        {D3DFMT_D24S8, 32},
        {D3DFMT_D16, 16},
        {D3DFMT_R8G8B8, 24},
        {D3DFMT_A8, 8},
        {D3DFMT_D15S1, 16},
        {D3DFMT_INDEX32, 32},
        {D3DFMT_A16B16G16R16F, 64},
        {D3DFMT_A32B32G32R32F, 128},
        {D3DFMT_DXT1, 0},
        {D3DFMT_UNKNOWN, 0},
        {static_cast<D3DFORMAT>(999), 0},
    };
    for (const auto& [format, bits] : cases)
        EXPECT_EQ(GetFormatBitsPerPixel(format), bits) << format;
}

TEST(FormatFacts, Alpha)
{
    EXPECT_TRUE(FormatHasAlpha(D3DFMT_A8R8G8B8));
    EXPECT_TRUE(FormatHasAlpha(D3DFMT_A4L4));
    EXPECT_TRUE(FormatHasAlpha(D3DFMT_MULTI2_ARGB8));
    EXPECT_TRUE(FormatHasAlpha(D3DFMT_A32B32G32R32F));
    // Alpha is decided per format and not by an A in the name: A2R10G10B10 is expected false, as
    // are X8 padding and DXT5.
    EXPECT_FALSE(FormatHasAlpha(D3DFMT_A2R10G10B10));
    EXPECT_FALSE(FormatHasAlpha(D3DFMT_X8R8G8B8));
    EXPECT_FALSE(FormatHasAlpha(D3DFMT_DXT5));
}

TEST(FormatFacts, ChannelLayouts)
{
    const FormatChannelLayout argb = GetFormatChannelLayout(D3DFMT_A8R8G8B8);
    // Shifts count from bit 0 of the pixel value, so in A8R8G8B8 red sits in bits 16 to 23 and
    // alpha in bits 24 to 31.
    EXPECT_EQ(argb.redShift, 16);
    EXPECT_EQ(argb.blueBits, 8);
    EXPECT_EQ(argb.alphaShift, 24);
    EXPECT_EQ(argb.alphaBits, 8);

    const FormatChannelLayout rgb565 = GetFormatChannelLayout(D3DFMT_R5G6B5);
    // Red's shift of 11 equals the 6 green bits plus the 5 blue bits below it.
    EXPECT_EQ(rgb565.redShift, 11);
    EXPECT_EQ(rgb565.greenBits, 6);
    EXPECT_EQ(rgb565.alphaBits, 0);

    const FormatChannelLayout luminance = GetFormatChannelLayout(D3DFMT_L8);
    EXPECT_EQ(luminance.luminanceBits, 8);
    EXPECT_EQ(luminance.redBits, 0);

    // A8L8 keeps its luminance in the red pair.
    const FormatChannelLayout a8l8 = GetFormatChannelLayout(D3DFMT_A8L8);
    EXPECT_EQ(a8l8.redBits, 8);
    EXPECT_EQ(a8l8.alphaShift, 8);
    EXPECT_EQ(a8l8.luminanceBits, 0);

    const FormatChannelLayout unknown = GetFormatChannelLayout(D3DFMT_DXT1);
    // An unsupported format yields zero for every colour and alpha width, checked here through
    // their sum.
    EXPECT_EQ(unknown.redBits + unknown.greenBits + unknown.blueBits + unknown.alphaBits, 0);
}

TEST(FormatFacts, DisplayNames)
{
    EXPECT_STREQ(GetFormatName(D3DFMT_A8R8G8B8).Text(), "A8R8G8B8");
    EXPECT_STREQ(GetFormatName(D3DFMT_D24S8).Text(), "D24S8");
    EXPECT_STREQ(GetFormatName(D3DFMT_DXT1).Text(), "DXT1");
    EXPECT_STREQ(GetFormatName(D3DFMT_UNKNOWN).Text(), "UNKNOWN");
    // Format names drop the D3DFMT_ prefix, while multisample and present interval names below
    // keep their full constant names.
    EXPECT_STREQ(GetFormatName(static_cast<D3DFORMAT>(12345)).Text(), "Unknown format");

    EXPECT_STREQ(GetMultiSampleTypeName(D3DMULTISAMPLE_NONE).Text(), "D3DMULTISAMPLE_NONE");
    EXPECT_STREQ(GetMultiSampleTypeName(D3DMULTISAMPLE_NONMASKABLE).Text(), "D3DMULTISAMPLE_NONMASKABLE");
    EXPECT_STREQ(GetMultiSampleTypeName(D3DMULTISAMPLE_2_SAMPLES).Text(), "D3DMULTISAMPLE_2_SAMPLES");
    EXPECT_STREQ(GetMultiSampleTypeName(D3DMULTISAMPLE_16_SAMPLES).Text(), "D3DMULTISAMPLE_16_SAMPLES");
    EXPECT_STREQ(GetMultiSampleTypeName(static_cast<D3DMULTISAMPLE_TYPE>(17)).Text(),
                 "Unknown Multisample Type");

    // The vertex processing type is a plain integer: 0 to 3 have names, and 4 and -1 fall back.
    EXPECT_STREQ(GetVertexProcessingTypeName(0).Text(), "SOFTWARE_VP");
    EXPECT_STREQ(GetVertexProcessingTypeName(3).Text(), "PURE_HARDWARE_VP");
    EXPECT_STREQ(GetVertexProcessingTypeName(4).Text(), "Unknown VertexProcessingType");
    EXPECT_STREQ(GetVertexProcessingTypeName(-1).Text(), "Unknown VertexProcessingType");

    EXPECT_STREQ(GetPresentIntervalName(D3DPRESENT_INTERVAL_DEFAULT).Text(), "D3DPRESENT_INTERVAL_DEFAULT");
    EXPECT_STREQ(GetPresentIntervalName(D3DPRESENT_INTERVAL_THREE).Text(), "D3DPRESENT_INTERVAL_THREE");
    EXPECT_STREQ(GetPresentIntervalName(D3DPRESENT_INTERVAL_IMMEDIATE).Text(),
                 "D3DPRESENT_INTERVAL_IMMEDIATE");
    // Present intervals are bit flags (THREE is 4), so 3 matches no constant and takes the
    // fallback text.
    EXPECT_STREQ(GetPresentIntervalName(3).Text(), "Unknown PresentInterval");
}
