// Normal maps made from height maps: which way the normals tilt, heights
// copied into alpha, the map kept across a reset and saved as a DDS file, and
// the textures that share the converted image.

#include <filesystem>
#include <vector>

#include "TextureTest.h"
#include "d3dx9tex.h"
#include "image_fixtures.h"

namespace
{

using TextureNormalMapTest = TextureTest;

uint32_t Channel(uint32_t argb, int shift)
{
    return (argb >> shift) & 0xFF;
}

// Heights rising to the right in the red channel: 32 per column, flat downwards.
std::vector<uint8_t> RedRamp()
{
    std::vector<uint32_t> pixels(64);
    for (uint32_t i = 0; i < 64; ++i)
        pixels[i] = 0xFF000000u | ((i % 8) * 32) << 16;
    return varnholm::d3dx9::fixtures::MakeTga(8, 8, pixels);
}

}  // namespace

TEST_F(TextureNormalMapTest, AHeightRampTiltsTheNormalsAndItsHeightsReachAlpha)
{
    WriteFile("ramp.tga", RedRamp());
    TextureRequest request = DiskRequest("ramp.tga", ReqPool);
    request.pool = D3DPOOL_SYSTEMMEM;
    Texture* bumps = manager.GetTexture(request);
    ASSERT_NE(bumps, nullptr);
    ASSERT_TRUE(bumps->ConvertToNormalMap(D3DFMT_A8R8G8B8, 0, D3DX_CHANNEL_RED, 4.0f, true));
    EXPECT_EQ(bumps->GetLoadMode(), SAVE_LEVELS);
    EXPECT_EQ(bumps->GetFormat(), D3DFMT_A8R8G8B8);
    EXPECT_EQ(bumps->GetSurfaceDesc().Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(bumps->GetLevelCount(), 4);

    auto expectNormalMap = [&]
    {
        const uint32_t n = Texel(bumps, 3, 4);
        EXPECT_LT(Channel(n, 16), 100u) << "x points down the slope";
        EXPECT_NEAR(static_cast<int>(Channel(n, 8)), 128, 1) << "no slope along v";
        EXPECT_GT(Channel(n, 0), 128u) << "facing out of the surface";
        EXPECT_EQ(Channel(n, 24), 96u) << "the height of column 3";
        EXPECT_EQ(Channel(Texel(bumps, 7, 0), 24), 224u);
        EXPECT_EQ(Channel(Texel(bumps, 0, 7), 24), 0u);
        EXPECT_GT(Channel(Texel(bumps, 0, 0, 3), 0), 128u) << "the last level is a normal map too";
    };
    expectNormalMap();
    ASSERT_TRUE(app.LoseAndReset());
    expectNormalMap();

    // Saved as a DDS file (under a name written with the platform's separator) and loaded again.
    std::filesystem::create_directory("maps");
    ASSERT_TRUE(bumps->SaveToFile("maps\\ramp_normal.dds"));
    Texture* saved = Get("maps/ramp_normal.dds");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(Texel(saved, 3, 4), Texel(bumps, 3, 4));
    EXPECT_EQ(saved->GetLevelCount(), 4);
}

TEST_F(TextureNormalMapTest, WithoutHeightInAlphaOrWithoutTheChannelTheAlphaIsLeft)
{
    WriteFile("ramp.tga", RedRamp());
    struct Case
    {
        const char* name;
        DWORD channel;
        bool heightToAlpha;
    };
    const Case cases[] = {
        {"heights not asked for", D3DX_CHANNEL_RED, false},
        {"a channel the format lacks, and no luminance", D3DX_CHANNEL_ALPHA | D3DX_CHANNEL_LUMINANCE, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextureRequest request = DiskRequest("ramp.tga");
        request.skipCache = true;
        Texture* bumps = manager.GetTexture(request);
        ASSERT_NE(bumps, nullptr);
        ASSERT_TRUE(bumps->ConvertToNormalMap(D3DFMT_A8R8G8B8, 0, c.channel, 4.0f, c.heightToAlpha));
        EXPECT_EQ(Channel(Texel(bumps, 7, 0), 24), Channel(Texel(bumps, 0, 0), 24));
    }
}

TEST_F(TextureNormalMapTest, AChainTooLongToSaveMakesNoNormalMap)
{
    // 16384 x 1 has 15 levels; 14 can be kept for a reset.
    WriteFile("line.tga", SolidTga(16384, 1, 0xFF808080));
    Texture* line = Get("line.tga");
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->GetLevelCount(), 15);
    EXPECT_EQ(line->MakeNormalMap(D3DFMT_A8R8G8B8, 0, D3DX_CHANNEL_RED, 1.0f, true), nullptr);
    EXPECT_FALSE(line->ConvertToNormalMap(D3DFMT_A8R8G8B8, 0, D3DX_CHANNEL_RED, 1.0f, true));
    EXPECT_EQ(line->GetLoadMode(), SAVE_DATA);
    EXPECT_EQ(Texel(line, 100, 0), 0xFF808080u);
}

TEST_F(TextureNormalMapTest, OnlyTexturesWithAnImageOfTheirOwnAreConverted)
{
    WriteFile("ramp.tga", RedRamp());
    WriteFile("flat.tga", SolidTga(4, 4, 0xFF404040));
    WriteText("bumps.ts", "FileName = \"ramp.tga\"; Subs = object(own = object(FileName = \"flat.tga\"));");
    Texture* bumps = Get("bumps.ts");
    ASSERT_NE(bumps, nullptr);
    Texture* own = bumps->FindSubTexture("own");
    ASSERT_NE(own, nullptr);
    TextureRequest piece;
    piece.flags = ReqDirect | ReqSubRect;
    piece.directTexture = bumps;
    piece.rect = Rect(0, 0, 2, 2);
    Texture* corner = manager.GetTexture(piece);
    ASSERT_NE(corner, nullptr);
    ASSERT_NE(corner, own);

    ASSERT_TRUE(bumps->ConvertToNormalMap(D3DFMT_A8R8G8B8, 0, D3DX_CHANNEL_RED, 4.0f, false));
    // The sub-texture drawing with the parent's image draws the normal map.
    EXPECT_EQ(corner->GetD3DTexture(), bumps->GetD3DTexture());
    EXPECT_LT(Channel(Texel(corner, 3, 4), 16), 100u);
    // The one with its own image got its own normal map: flat, facing straight out.
    EXPECT_EQ(own->GetLoadMode(), SAVE_LEVELS);
    const uint32_t flat = Texel(own, 1, 1);
    EXPECT_NEAR(static_cast<int>(Channel(flat, 16)), 128, 1);
    EXPECT_NEAR(static_cast<int>(Channel(flat, 8)), 128, 1);
    EXPECT_EQ(Channel(flat, 0), 255u);

    ASSERT_TRUE(app.LoseAndReset());
    EXPECT_EQ(corner->GetD3DTexture(), bumps->GetD3DTexture());
    EXPECT_LT(Channel(Texel(corner, 3, 4), 16), 100u);
    EXPECT_EQ(Channel(Texel(own, 1, 1), 0), 255u);
}
