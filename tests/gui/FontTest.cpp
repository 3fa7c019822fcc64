// Fonts from ".fs" and ".css" files in a temporary folder (and once from a
// media archive), their textures made by the real TextureManager on the
// offscreen device.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "d3dx9.h"
#include "data/MediaArchive.h"
#include "data/TempFolder.h"
#include "device/DeviceStateCache.h"
#include "gui/FontManager.h"
#include "platform/d3dx9/image_fixtures.h"
#include "render/RenderDevice.h"
#include "render/Texture.h"
#include "rar_writer.h"

namespace
{

using varnholm::d3dx9::fixtures::MakePng;
using varnholm::d3dx9::fixtures::MakeTga;

// The key colour that kBigCharset's ColorKey names as (255, 0, 255).
constexpr std::uint32_t kMagenta = 0xFFFF00FFu;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// Turns the encoded image bytes into a string for TempFolder::Write.
std::string Bytes(const std::vector<std::uint8_t>& data)
{
    return std::string(data.begin(), data.end());
}

// The size-64 glyph texture: opaque magenta with a white ring for '5' in the
// box (75, 64)-(115, 127), whose last column and row stay magenta.
std::vector<std::uint8_t> BigGlyphs()
{
    // Rows 64..126 and columns 75..114 are white except for a hole at x 85..104 and y 80..110, so
    // column 115 and row 127 of the glyph box stay magenta. The ring has 40 * 63 - 20 * 31 = 2520
    // - 620 = 1900 pixels.
    std::vector<std::uint32_t> argb(256 * 256, kMagenta);
    for (int y = 64; y < 127; ++y)
        for (int x = 75; x < 115; ++x)
        {
            const bool hole = x >= 85 && x < 105 && y >= 80 && y < 111;
            if (!hole)
                argb[static_cast<std::size_t>(y) * 256 + x] = kWhite;
        }
    return MakeTga(256, 256, argb);
}

// The size-14 glyph texture: 32 x 32, white, coverage in alpha.
std::vector<std::uint8_t> SmallGlyphs()
{
    // Every third pixel is opaque white and the rest are transparent white.
    std::vector<std::uint32_t> argb(32 * 32);
    for (std::size_t i = 0; i < argb.size(); ++i)
        argb[i] = (i % 3 == 0) ? kWhite : 0x00FFFFFFu;
    return MakePng(32, 32, argb, true);
}

const char kBigFont[] = "Name = \"Big\"; Styles[0].Size = 64; Styles[0].Charsets = array(\"big.css\");";
// Cells are 64 pixels with 4 to a row, for codes 0..255. Each Rects entry gives x1, y1, x2, y2 in
// texture pixels.
const char kBigCharset[] =
    "Name = \"big.tga\"; Format = \"D3DFMT_A8R8G8B8\"; ColorKey = array(255, 0, 255);"
    "CharWidth = 64; CharHeight = 64; CharsPerLine = 4; StartChar = 0; EndChar = 255;"
    "Sizes[\"a\"] = 57;"
    "Rects[\"5\"] = array(75, 64, 115, 127); Rects[\"a\"] = array(0, 0, 29, 63);";
const char kSmallFont[] = "Styles[0].Size = 14; Styles[0].Bold = 1; Styles[0].Charsets = array(\"small.css\");";
// The eight Sizes are the widths of codes 32..39 in order, so ' ' is 3 wide and '%' (37, index 5)
// is 8 wide.
const char kSmallCharset[] =
    "Name = \"small.png\"; CharWidth = 8; CharHeight = 8; CharsPerLine = 4; StartChar = 32; EndChar = 47;"
    "Sizes = array(3, 4, 5, 6, 7, 8, 1, 2);";

class FontTest : public RenderDeviceTest
{
protected:
    // Writes both fonts, with their charsets and textures, under fonts/ and adds the folder as the
    // search root, through which Load and LoadCharset resolve their relative paths.
    void SetUp() override
    {
        RenderDeviceTest::SetUp();
        folder.Write("fonts/big.fs", kBigFont);
        folder.Write("fonts/big.css", kBigCharset);
        folder.Write("fonts/big.tga", Bytes(BigGlyphs()));
        folder.Write("fonts/small.fs", kSmallFont);
        folder.Write("fonts/small.css", kSmallCharset);
        folder.Write("fonts/small.png", Bytes(SmallGlyphs()));
        root.Add(FileRef(folder.Path().string().c_str()));
    }

    Status Load(FontManager& fonts, const char* path) { return fonts.LoadFont(FileRef(path), &root); }

    // A charset file written to the folder, loaded on its own.
    Status LoadCharset(Charset& charset, const std::string& text)
    {
        // Each call overwrites the same fonts/test.css, so a load sees only the latest text. A
        // font file written later in the tests also names test.css.
        folder.Write("fonts/test.css", text);
        return charset.Load(FileRef("fonts/test.css"), &root);
    }

    TempFolder folder;
    SearchPath root;
};

TextStyle StyleOfSize(int size)
{
    TextStyle style;
    style.size = size;
    return style;
}

// Compares with float tolerance: u1 and v1 are the top-left corner, u2 and v2 the bottom-right.
void ExpectRect(const UvRect& r, float left, float top, float right, float bottom)
{
    EXPECT_FLOAT_EQ(r.u1, left);
    EXPECT_FLOAT_EQ(r.v1, top);
    EXPECT_FLOAT_EQ(r.u2, right);
    EXPECT_FLOAT_EQ(r.v2, bottom);
}

TEST_F(FontTest, TheNearestSizeIsChosen)
{
    FontManager fonts;
    EXPECT_EQ(fonts.FindFont(StyleOfSize(14)), nullptr);
    EXPECT_EQ(fonts.GetDefaultCharset(), nullptr);
    ASSERT_EQ(Load(fonts, "fonts/small.fs"), StatusOk);
    ASSERT_EQ(Load(fonts, "fonts/big.fs"), StatusOk);
    const CharsetList* small = fonts.FindFont(StyleOfSize(14));
    const CharsetList* big = fonts.FindFont(StyleOfSize(64));
    ASSERT_NE(small, nullptr);
    ASSERT_NE(big, nullptr);
    ASSERT_NE(small, big);
    struct Case
    {
        int size;
        const CharsetList* font;
    };
    // With fonts of 14 and 64, requests of 10, 14 and -5 pick 14, while 15, 20, 64 and 100 pick
    // 64. The cases fit choosing the smallest size not below the request, or the largest size when
    // none is.
    for (const Case& c : {Case{20, big}, Case{100, big}, Case{10, small}, Case{14, small}, Case{64, big},
                          Case{-5, small}, Case{15, big}})
        EXPECT_EQ(fonts.FindFont(StyleOfSize(c.size)), c.font) << c.size;

    // Bold, italic and name do not matter for a font of equal size.
    TextStyle italic = StyleOfSize(64);
    italic.flags = TextStyle::Italic;
    italic.fontName = WideString(u"Other");
    EXPECT_EQ(fonts.FindFont(italic), big);
    // The default charset is the first charset of the font loaded first. Code '5' at size 60
    // resolves to the size-64 font's charset.
    EXPECT_EQ(fonts.GetDefaultCharset(), small->First()->value);
    EXPECT_EQ(fonts.FindCharset('5', StyleOfSize(60)), big->First()->value);
}

TEST_F(FontTest, GlyphWidthsAndRectangles)
{
    FontManager fonts;
    ASSERT_EQ(Load(fonts, "fonts/big.fs"), StatusOk);
    ASSERT_EQ(Load(fonts, "fonts/small.fs"), StatusOk);
    const Charset* big = fonts.FindCharset('5', StyleOfSize(64));
    ASSERT_NE(big, nullptr);
    ASSERT_NE(big->GetTexture(), nullptr);
    EXPECT_EQ(big->GetTexture()->GetImageInfo().Width, 256u);

    // An explicit rectangle ends at x2 inclusive.
    EXPECT_TRUE(big->GetCharSize('5').Equals(Point(41, 64)));
    // UVs are the box corners divided by 256. An inset of left 1, top 2, right 3 and bottom 4
    // moves them to 76, 66, 112 and 123.
    ExpectRect(big->GetGlyphRect('5'), 75 / 256.0f, 64 / 256.0f, 115 / 256.0f, 127 / 256.0f);
    ExpectRect(big->GetGlyphRectInset('5', 1, 2, 3, 4), 76 / 256.0f, 66 / 256.0f, 112 / 256.0f, 123 / 256.0f);
    // Sizes["a"] is index 0; the Rects entry for "a" sets the letter's width.
    EXPECT_EQ(big->GetCharSize(0).x, 57);
    // The width of 'a' is 29 - 0 + 1 = 30, from its Rects entry.
    EXPECT_EQ(big->GetCharSize('a').x, 30);
    // Characters without an entry have width 0 and a cell-placed rectangle.
    EXPECT_TRUE(big->GetCharSize('b').Equals(Point(0, 64)));
    // Code 5 is cell (1, 1) of the 64-pixel grid, so its rectangle starts at 64, 64. It has no
    // width, and v spans one cell, from 64 to 128.
    ExpectRect(big->GetGlyphRect(5), 64 / 256.0f, 64 / 256.0f, 64 / 256.0f, 128 / 256.0f);
    // Codes are taken in their low 16 bits.
    EXPECT_EQ(big->GetCharSize(0x10000 + '5').x, 41);

    // The grid: cell (i mod 4, i div 4) of 8 x 8, the glyph its width wide.
    const Charset* small = fonts.FindCharset(' ', StyleOfSize(14));
    ASSERT_NE(small, nullptr);
    // '%' is index 5, cell (1, 1), so 8 x 8 pixels over a 32-pixel texture give 8/32 to 16/32. ' '
    // is index 0 in cell (0, 0) and 3 wide.
    EXPECT_TRUE(small->GetCharSize('%').Equals(Point(8, 8)));
    ExpectRect(small->GetGlyphRect('%'), 8 / 32.0f, 8 / 32.0f, 16 / 32.0f, 16 / 32.0f);
    ExpectRect(small->GetGlyphRect(' '), 0.0f, 0.0f, 3 / 32.0f, 8 / 32.0f);
    EXPECT_EQ(small->GetCharHeight(), 8);
}

TEST_F(FontTest, CharactersOutsideEveryCharset)
{
    FontManager fonts;
    ASSERT_EQ(Load(fonts, "fonts/small.fs"), StatusOk);
    const TextStyle style = StyleOfSize(14);
    // 'A' and 31 lie outside 32..47, the only charset's codes. Asked of that charset directly, 'A'
    // still reports the cell size, but its rectangle is zero.
    EXPECT_EQ(fonts.FindCharset('A', style), nullptr);
    EXPECT_EQ(fonts.FindCharset(31, style), nullptr);
    const Charset* small = fonts.FindCharset(47, style);
    ASSERT_NE(small, nullptr);
    EXPECT_TRUE(small->GetCharSize('A').Equals(Point(8, 8)));
    ExpectRect(small->GetGlyphRect('A'), 0, 0, 0, 0);
    ExpectRect(small->GetGlyphRectInset('A', 1, 1, 1, 1), 0, 0, 0, 0);
}

TEST_F(FontTest, AFontKeepsTheCharsetsOfItsLastStyleOfASize)
{
    // Both styles have size 14, and the font keeps the second style's two charsets.
    folder.Write("fonts/twice.fs",
                 "Styles[0].Size = 14; Styles[0].FontName = \"First\"; Styles[0].Charsets = array(\"small.css\");"
                 "Styles[1].Size = 14; Styles[1].Charsets = array(\"big.css\", \"small.css\");");
    FontManager fonts;
    ASSERT_EQ(Load(fonts, "fonts/twice.fs"), StatusOk);
    const CharsetList* font = fonts.FindFont(StyleOfSize(14));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Count(), 2);
    // The big charset comes first in the file: it is the default charset.
    EXPECT_EQ(fonts.GetDefaultCharset()->GetCharHeight(), 64);
}

TEST_F(FontTest, ACharsetWithoutATextureHasZeroRectangles)
{
    // A missing file, no Name and an empty Name all leave the charset without a texture. The load
    // reports StatusOkStop, and widths still come from Sizes.
    for (const char* name : {"Name = \"missing.png\";", "", "Name = \"\";"})
    {
        Charset charset;
        EXPECT_EQ(LoadCharset(charset, std::string(name) + "CharsPerLine = 4; Sizes = array(9);"), StatusOkStop)
            << name;
        EXPECT_EQ(charset.GetTexture(), nullptr);
        ExpectRect(charset.GetGlyphRect(0), 0, 0, 0, 0);
        EXPECT_EQ(charset.GetCharSize(0).x, 9);
    }
    // A font whose charset has no texture still counts as loaded.
    folder.Write("fonts/bare.fs", "Styles[0].Charsets = array(\"test.css\");");
    FontManager fonts;
    EXPECT_EQ(Load(fonts, "fonts/bare.fs"), StatusOk);
    EXPECT_NE(fonts.FindCharset(5, StyleOfSize(14)), nullptr);
}

TEST_F(FontTest, BadFilesFail)
{
    // Rejected texts: a start after the end, a negative start, an end of 65536, a named texture
    // with no CharsPerLine or with CharsPerLine 0, and an empty file.
    const char* charsets[] = {
        "CharsPerLine = 4; StartChar = 10; EndChar = 9;",
        "CharsPerLine = 4; StartChar = -1; EndChar = 9;",
        "CharsPerLine = 4; EndChar = 65536;",
        "Name = \"small.png\"; EndChar = 9;",
        "Name = \"small.png\"; CharsPerLine = 0; EndChar = 9;",
        "",
    };
    for (const char* text : charsets)
    {
        Charset charset;
        EXPECT_EQ(LoadCharset(charset, text), StatusFail) << text;
    }
    Charset unresolved;
    EXPECT_EQ(unresolved.Load(FileRef("fonts/none.css"), &root), StatusFail);

    FontManager fonts;
    EXPECT_EQ(Load(fonts, "fonts/none.fs"), StatusFail);
    folder.Write("fonts/empty.fs", "");
    EXPECT_EQ(Load(fonts, "fonts/empty.fs"), StatusFail);
    // A failed charset fails the font, which still holds it.
    folder.Write("fonts/broken.fs", "Styles[0].Size = 9; Styles[0].Charsets = array(\"none.css\", \"small.css\");");
    // Because none.css fails, the font load fails, yet a size-9 font stays registered with both of
    // its charsets.
    EXPECT_EQ(Load(fonts, "fonts/broken.fs"), StatusFail);
    ASSERT_NE(fonts.FindFont(StyleOfSize(9)), nullptr);
    EXPECT_EQ(fonts.FindFont(StyleOfSize(9))->Count(), 2);
}

TEST_F(FontTest, EntriesOutsideTheCharsetAreSkipped)
{
    Charset charset;
    // Only '9' (Sizes) and '3' (a four-number Rects, 4 - 0 + 1 = 5) get widths within 48..57. The
    // keys "-5", "100000" and "10", the Rects of five and three numbers, and Rects for ' ' and 'z'
    // set nothing there.
    ASSERT_EQ(LoadCharset(charset, "Name = \"small.png\"; CharWidth = 8; CharHeight = 8; CharsPerLine = 4;"
                                   "StartChar = 48; EndChar = 57;"
                                   "Sizes[\"-5\"] = 7; Sizes[\"100000\"] = 7; Sizes[\"10\"] = 7; Sizes[\"9\"] = 6;"
                                   "Rects[\" \"] = array(0, 0, 9, 7); Rects[\"z\"] = array(0, 0, 9, 7);"
                                   "Rects[\"1\"] = array(0, 0, 4, 7, 9); Rects[\"2\"] = array(1, 2, 3);"
                                   "Rects[\"3\"] = array(0, 0, 4, 7);"),
              StatusOk);
    for (int code = 48; code <= 57; ++code)
        EXPECT_EQ(charset.GetCharSize(code).x, code == '9' ? 6 : code == '3' ? 5 : 0) << code;
    // Codes outside 48..57 report the 8 x 8 cell, and ' ' gets a zero rectangle despite its Rects
    // entry.
    EXPECT_TRUE(charset.GetCharSize(' ').Equals(Point(8, 8)));
    EXPECT_TRUE(charset.GetCharSize('z').Equals(Point(8, 8)));
    ExpectRect(charset.GetGlyphRect(' '), 0, 0, 0, 0);
}

TEST_F(FontTest, ReloadedFontsLeaveEarlierCharsetsUsable)
{
    FontManager fonts;
    ASSERT_EQ(Load(fonts, "fonts/big.fs"), StatusOk);
    const Charset* before = fonts.FindCharset('5', StyleOfSize(64));
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(Load(fonts, "fonts/big.fs"), StatusOk);
    const Charset* after = fonts.FindCharset('5', StyleOfSize(64));
    // Reloading gives a new charset object, while the old one keeps its widths and shares the same
    // texture object.
    EXPECT_NE(after, before);
    // The earlier charset is still whole: text laid out with it keeps working.
    EXPECT_EQ(before->GetCharSize('5').x, 41);
    EXPECT_EQ(before->GetTexture(), after->GetTexture());
}

TEST_F(FontTest, FontsLoadFromAMediaArchive)
{
    varnholm::pack::RarWriter writer;
    // end() - 1 drops the literal's terminating zero, so the member holds only the text.
    ASSERT_TRUE(writer.AddMember("Media\\Fonts\\big.fs", std::vector<std::uint8_t>(std::begin(kBigFont), std::end(kBigFont) - 1)));
    ASSERT_TRUE(writer.AddMember("Media\\Fonts\\big.css",
                                 std::vector<std::uint8_t>(std::begin(kBigCharset), std::end(kBigCharset) - 1)));
    ASSERT_TRUE(writer.AddMember("Media\\Fonts\\big.tga", BigGlyphs()));
    const std::vector<std::uint8_t> image = writer.Image();
    MediaArchive archive;
    FileRef imageRef;
    // The archive is read from memory: the FileRef points at the image bytes instead of naming a
    // path.
    imageRef.kinds = FileRef::KindMemory;
    imageRef.block = {image.data(), static_cast<std::int32_t>(image.size())};
    ASSERT_TRUE(archive.Load(imageRef));

    SearchPath media;
    // The search entry Media is of kind archive and is backed by the loaded archive. The font is
    // asked for as Fonts/big.fs with disk or archive allowed, and the members stored with
    // backslashes under Media must resolve for the load to succeed.
    FileRef location("Media");
    location.kinds = FileRef::KindArchive;
    location.provider = &archive;
    media.Add(location);
    FileRef font("Fonts/big.fs");
    font.kinds = FileRef::KindDisk | FileRef::KindArchive;
    FontManager fonts;
    ASSERT_EQ(fonts.LoadFont(font, &media), StatusOk);
    const Charset* big = fonts.FindCharset('5', StyleOfSize(64));
    ASSERT_NE(big, nullptr);
    ASSERT_NE(big->GetTexture(), nullptr);
    EXPECT_EQ(big->GetCharSize('5').x, 41);
    ExpectRect(big->GetGlyphRect('5'), 75 / 256.0f, 64 / 256.0f, 115 / 256.0f, 127 / 256.0f);
}

// A pre-transformed textured vertex.
struct GlyphVertex
{
    // Screen position with rhw 1, so the device draws it without transforming, plus one texture
    // coordinate pair.
    float x, y, z, rhw;
    float u, v;
};

TEST_F(FontTest, AGlyphQuadShowsTheGlyphWithoutItsKeyColour)
{
    FontManager fonts;
    ASSERT_EQ(Load(fonts, "fonts/big.fs"), StatusOk);
    const Charset* big = fonts.FindCharset('5', StyleOfSize(64));
    ASSERT_NE(big, nullptr);
    ASSERT_NE(big->GetTexture(), nullptr);
    const UvRect uv = big->GetGlyphRect('5');

    // The glyph's 40 x 63 sampled pixels drawn 1:1 at (10, 0), over black.
    const float left = 10 - 0.5f, top = -0.5f, right = 50 - 0.5f, bottom = 63 - 0.5f;
    const GlyphVertex quad[4] = {
        {left, top, 0, 1, uv.u1, uv.v1},
        {right, top, 0, 1, uv.u2, uv.v1},
        {left, bottom, 0, 1, uv.u1, uv.v2},
        {right, bottom, 0, 1, uv.u2, uv.v2},
    };
    // Colour and alpha come straight from the texture, point sampling keeps neighbouring texels
    // apart, and source-alpha blending over black lets transparent texels leave black.
    BeginFrame(D3DCOLOR_XRGB(0, 0, 0));
    DeviceStateCache::SetTexture(0, big->GetTexture()->GetD3DTexture());
    DeviceStateCache::SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    DeviceStateCache::SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    DeviceStateCache::SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    DeviceStateCache::SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    DeviceStateCache::SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    DeviceStateCache::SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    DeviceStateCache::SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    DeviceStateCache::SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    DeviceStateCache::SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    DeviceStateCache::SetRenderState(D3DRS_ZENABLE, FALSE);
    DeviceStateCache::SetRenderState(D3DRS_LIGHTING, FALSE);
    CurrentDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    CurrentDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(GlyphVertex));
    // Unbinds the texture so the cached device state does not keep it for later draws.
    DeviceStateCache::SetTexture(0, nullptr);
    ASSERT_NO_FATAL_FAILURE(EndFrame("font_glyph"));

    // The ring is white, its hole and everything around it black: the key
    // colour left nothing, and the box's last row and column were not sampled.
    EXPECT_EQ(CountColour(255, 0, 255, 60), 0);
    // Screen pixel (12, 5) samples texture (77, 69) in the ring. (30, 30) samples (95, 94) in the
    // hole. (5, 30) and (55, 30) lie outside the quad, and (48, 60) samples (113, 124) in the
    // ring.
    const Pixel ring = At(12, 5);
    EXPECT_GT(ring.Brightness(), 700);
    EXPECT_LT(At(30, 30).Brightness(), 30);
    EXPECT_LT(At(5, 30).Brightness(), 30);
    EXPECT_LT(At(55, 30).Brightness(), 30);
    EXPECT_GT(At(48, 60).Brightness(), 700);
    // The 1900 ring pixels less 80 of slack give a bound of 1820.
    EXPECT_GT(CountColour(255, 255, 255, 20), 40 * 63 - 20 * 31 - 80);
}

}  // namespace
