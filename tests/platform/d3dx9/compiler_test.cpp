// The public effect compiler and the pixel conversions used by the texture functions.

#include "d3d9types.h"
#include "d3dx9.h"
#include "platform/d3dx9/effect_model.h"
#include "platform/d3dx9/image.h"
#include "platform/d3dx9/pixel_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace varnholm::d3dx9;

// NUMDIR is defined as 2 and EXTRA with a null definition. The container read back must show the
// macro substituted into the technique annotation and the #ifdef EXTRA block kept.
TEST(EffectCompiler, CompilesWithMacrosIntoALoadableContainer)
{
    const std::string source =
        "glsl V { }\nglsl P { }\n"
        "technique T < int DIR = NUMDIR; > { pass { VertexShader = V; PixelShader = P; } }\n"
        "#ifdef EXTRA\nfloat Extra;\n#endif\n";
    // The macro array ends with a {nullptr, nullptr} entry. EXTRA's null definition still counts
    // as defined for the #ifdef in the source.
    D3DXMACRO macros[] = {{"NUMDIR", "2"}, {"EXTRA", nullptr}, {nullptr, nullptr}};
    ID3DXEffectCompiler* compiler = nullptr;
    // Starts non-null so the check below proves that a successful create writes null into the
    // error pointer rather than leaving it alone.
    ID3DXBuffer* errors = reinterpret_cast<ID3DXBuffer*>(1);
    ASSERT_EQ(
        D3DXCreateEffectCompiler(source.data(), UINT(source.size()), macros, nullptr, 0, &compiler, &errors),
        S_OK);
    EXPECT_EQ(errors, nullptr);
    ID3DXBuffer* compiled = nullptr;
    ASSERT_EQ(compiler->CompileEffect(0, &compiled, &errors), S_OK);
    auto effect = ReadEffectBinary(static_cast<const uint8_t*>(compiled->GetBufferPointer()),
                                   compiled->GetBufferSize(), nullptr);
    ASSERT_TRUE(effect);
    // Reads 2 only if the macro was expanded inside the technique's annotation block as well as in
    // the body.
    EXPECT_EQ(effect->techniques[0].annotations[0].intValue, 2);
    EXPECT_TRUE(effect->FindParameter("Extra"));
    // Both counts reach 0, so the test held the only reference to the compiled buffer and to the
    // compiler.
    EXPECT_EQ(compiled->Release(), 0u);
    EXPECT_EQ(compiler->Release(), 0u);
}

// The third source line is the one expected to fail. The empty second line must still be counted
// for the message to say effect(3).
TEST(EffectCompiler, ErrorsComeBackAsTextWithTheLine)
{
    const std::string source = "float A;\n\nfloat4 B = 1;\n";
    ID3DXEffectCompiler* compiler = nullptr;
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(
        D3DXCreateEffectCompiler(source.data(), UINT(source.size()), nullptr, nullptr, 0, &compiler, &errors),
        E_FAIL);
    // On failure the compiler out pointer is left null.
    EXPECT_EQ(compiler, nullptr);
    ASSERT_NE(errors, nullptr);
    std::string text(static_cast<const char*>(errors->GetBufferPointer()));
    EXPECT_NE(text.find("effect(3): error:"), std::string::npos) << text;
    errors->Release();
    // Without an error buffer the failure is the same.
    EXPECT_EQ(
        D3DXCreateEffectCompiler(source.data(), UINT(source.size()), nullptr, nullptr, 0, &compiler, nullptr),
        E_FAIL);
    // The same failing source gives D3DERR_INVALIDCALL instead of E_FAIL once the compiler out
    // pointer is null, so the argument check wins over compiling.
    EXPECT_EQ(
        D3DXCreateEffectCompiler(source.data(), UINT(source.size()), nullptr, nullptr, 0, nullptr, nullptr),
        D3DERR_INVALIDCALL);
    ID3DXBuffer* buffer = nullptr;
    // D3DXCreateBuffer gives exactly the size asked, and its last byte reads zero.
    ASSERT_EQ(D3DXCreateBuffer(16, &buffer), S_OK);
    EXPECT_EQ(buffer->GetBufferSize(), 16u);
    EXPECT_EQ(static_cast<uint8_t*>(buffer->GetBufferPointer())[15], 0);
    buffer->Release();
}

TEST(PixelFormat, EveryPlainFormatRoundTripsWithinItsPrecision)
{
    const uint32_t pixels[] = {0xFFFF0000, 0x80FF8000, 0x00000000, 0xFF1F3F7F, 0x40FFFFFF};
    // A1R5G5B5 gets alpha tolerance 128 because its single alpha bit keeps only 0 or 255. An input
    // alpha of 0x80 is 128 off either way, and 0x40 is 64 off.
    struct Case
    {
        uint32_t format;
        // This is the largest allowed difference per colour channel. A 4-bit channel steps by 17,
        // so rounding can land 8 or 9 away, hence 9.
        int colorTolerance;
        int alphaTolerance;  // -1: alpha reads as opaque
        // Luminance formats drop colour, so only the equality of channels 0 and 2 is checked, not
        // the input colour.
        bool gray;
    } cases[] = {
        {format::kA8R8G8B8, 0, 0, false},  {format::kX8R8G8B8, 0, -1, false},
        {format::kR8G8B8, 0, -1, false},   {format::kR5G6B5, 5, -1, false},
        {format::kX1R5G5B5, 5, -1, false}, {format::kA1R5G5B5, 5, 128, false},
        {format::kA4R4G4B4, 9, 9, false},  {format::kL8, 0, -1, true},
        {format::kA8L8, 0, 0, true},
    };
    Image row(5, 1);
    for (uint32_t i = 0; i < 5; ++i)
        row.SetArgb(i, 0, pixels[i]);
    for (const Case& c : cases)
    {
        // Sized from BytesPerPixel, so each format gets a packed row of its own width.
        std::vector<uint8_t> packed(5 * BytesPerPixel(c.format));
        ASSERT_TRUE(PackRow(row.pixels.data(), 5, c.format, packed.data())) << c.format;
        Image back(5, 1);
        ASSERT_TRUE(UnpackRow(packed.data(), 5, c.format, back.pixels.data())) << c.format;
        for (uint32_t i = 0; i < 5; ++i)
        {
            const uint8_t* in = row.At(i, 0);
            const uint8_t* out = back.At(i, 0);
            // Byte 3 of each pixel from At is alpha, and bytes 0 to 2 are the colour channels.
            if (c.alphaTolerance < 0)
                EXPECT_EQ(out[3], 255) << c.format;
            else
                EXPECT_NEAR(out[3], in[3], c.alphaTolerance) << c.format;
            if (c.gray)
            {
                EXPECT_EQ(out[0], out[2]) << c.format;
                continue;
            }
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(out[k], in[k], c.colorTolerance) << c.format << " pixel " << i;
        }
    }
    // Block-compressed formats report zero bytes per pixel, and PackRow refuses them even with a
    // null destination.
    EXPECT_EQ(BytesPerPixel(format::kDxt1), 0u);
    EXPECT_FALSE(PackRow(row.pixels.data(), 1, format::kDxt5, nullptr));
    EXPECT_TRUE(FormatHasAlpha(format::kA4R4G4B4));
    EXPECT_FALSE(FormatHasAlpha(format::kR5G6B5));
}
