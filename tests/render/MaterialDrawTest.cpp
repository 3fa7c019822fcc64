// Quads drawn through their materials on the offscreen device, looked at as pixels.

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>

#include "MaterialDeviceTest.h"
#include "device/DeviceStateCache.h"
#include "render/MaterialSet.h"

namespace
{

using Cache = DeviceStateCache;

::testing::AssertionResult Near(const Rgba& actual, int r, int g, int b, int tolerance)
{
    // Only red, green and blue are compared, each within the tolerance inclusive. Alpha is
    // ignored, and a tolerance of 0 asks for exact values.
    if (std::abs(actual.r - r) <= tolerance && std::abs(actual.g - g) <= tolerance &&
        std::abs(actual.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.r << ", " << actual.g << ", " << actual.b
                                         << ") is not within " << tolerance << " of (" << r << ", " << g << ", "
                                         << b << ")";
}

class MaterialDrawTest : public MaterialDeviceTest
{
protected:
    // What the mesh draw does for each layer of a set, around one quad.
    void DrawThrough(MaterialSet& material, float left, float right, float z, D3DCOLOR color = 0xFFFFFFFF)
    {
        // Setting the context here makes every drawn set use the fixture's camera.
        material.drawContext = &context;
        // This follows the mesh draw's order per layer: render states, then transforms and
        // lighting, then texture stages, then the draw, then the fog restore.
        for (int layer = 0; layer < material.layerCount; ++layer)
        {
            ASSERT_TRUE(material.ApplyRenderStates(layer));
            ASSERT_TRUE(material.ApplyTransformsAndLighting(layer));
            ASSERT_TRUE(material.ApplyTextureStages(layer));
            DrawQuad(left, right, z, color);
            // RestoreFog runs after each layer's draw, so a layer that changed fog does not carry
            // that change into the next draw.
            ASSERT_TRUE(material.RestoreFog());
        }
    }

    // A set whose one layer shows the texture.
    static MaterialSet Showing(Texture* texture)
    {
        MaterialSet material;
        // Only stage 0 is given the texture, and the default layer count of 1 means only layer 0
        // is applied.
        material.layers[0].stages[0].binding.texture = texture;
        return material;
    }
};

TEST_F(MaterialDrawTest, LitQuadIsBrighterThanUnlit)
{
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    // The light points along +z, against the quad's −z normal, so the lit quad gets the light's
    // full white diffuse.
    light.Direction = {0.0f, 0.0f, 1.0f};
    ASSERT_EQ(device()->SetLight(0, &light), D3D_OK);
    ASSERT_EQ(device()->LightEnable(0, TRUE), D3D_OK);
    // Ambient is zeroed so the lit colour comes only from the light.
    Cache::SetRenderState(D3DRS_AMBIENT, 0);

    MaterialSet lit, unlit;
    lit.layers[0].lit = true;
    BeginFrame(0xFF000000);
    DrawThrough(lit, 0.0f, 0.5f, 5.0f, 0xFF404040);
    DrawThrough(unlit, 0.5f, 1.0f, 5.0f, 0xFF404040);
    EndFrame();
    EXPECT_TRUE(Near(PixelAtFraction(0.25f, 0.5f), 255, 255, 255, 3)) << "the white material under a white light";
    EXPECT_TRUE(Near(PixelAtFraction(0.75f, 0.5f), 64, 64, 64, 3)) << "the vertex colour";
}

TEST_F(MaterialDrawTest, LightMapsModulateTheBaseTwice)
{
    // The base colour is 200, 100, 50.
    Texture* base = SolidTexture("base.bmp", 0xFFC86432);
    auto lightMapped = [&](Texture* lightMap)
    {
        MaterialSet material;
        material.layerCount = 2;
        material.layers[0].maps[BaseMap].texture = base;
        material.layers[1].maps[BaseMap].texture = lightMap;
        material.layers[1].blendOperation = "LightMap";
        material.CombineLayers();
        return material;
    };
    MaterialSet grey = lightMapped(SolidTexture("grey.bmp", 0xFF808080));
    MaterialSet red = lightMapped(SolidTexture("red.bmp", 0xFF800000));
    // CombineLayers folds the light-map layer into the first, which leaves one layer to draw.
    ASSERT_EQ(grey.layerCount, 1);

    BeginFrame(0xFF000000);
    DrawThrough(grey, 0.0f, 0.5f, 5.0f);
    DrawThrough(red, 0.5f, 1.0f, 5.0f);
    EndFrame();
    // Modulating twice gives 200 · 128/255 · 2 ≈ 200.8, so grey 128 keeps the base within the
    // tolerance. Red 0x80 keeps the base's red in the same way and zeroes its green and blue.
    EXPECT_TRUE(Near(PixelAtFraction(0.25f, 0.5f), 0xC8, 0x64, 0x32, 3)) << "grey 128 leaves the base";
    EXPECT_TRUE(Near(PixelAtFraction(0.75f, 0.5f), 0xC8, 0, 0, 3)) << "red keeps only the base's red";
}

TEST_F(MaterialDrawTest, AlphaTextureBlendsWithTheBackground)
{
    MaterialSet material = Showing(AlphaTexture());
    BeginFrame(0xFF0000FF);
    DrawThrough(material, 0.0f, 0.5f, 5.0f);
    EndFrame();
    // Alpha 0x80 is 128/255, so red gives 255 · 0.502 ≈ 128 and the blue background gives 255 ·
    // 0.498 ≈ 127.
    EXPECT_TRUE(Near(PixelAtFraction(0.25f, 0.5f), 128, 0, 127, 3)) << "half red over blue";
    // Tolerance 0: nothing was drawn on the right half, so the clear colour must stay exact.
    EXPECT_TRUE(Near(PixelAtFraction(0.75f, 0.5f), 0, 0, 255, 0)) << "the background";
}

TEST_F(MaterialDrawTest, AStageWithoutATextureNeverReadsTheOneAnEarlierDrawLeftBound)
{
    // A node whose "AlphaUse" names the texture, or a stage told to modulate by it, on a material
    // without a base map: the stage reads the empty texture (opaque white), whatever the half
    // transparent red of the draw before it left on the device.
    struct Case
    {
        const char* name;
        void (*shape)(TextureStage&);
    };
    const Case cases[] = {
        {"alpha from the texture", [](TextureStage& stage) { stage.SetAlphaSource(2); }},
        {"colour modulated by the texture",
         [](TextureStage& stage)
         {
             stage.colorOp = D3DTOP_MODULATE;
             stage.colorArgs = {D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_DIFFUSE};
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The alpha texture is drawn first so that it is still bound on the device when the bare
        // set is applied.
        MaterialSet earlier = Showing(AlphaTexture());
        MaterialSet bare;
        // Each case shapes stage 0 of an otherwise empty set, which has no texture bound.
        c.shape(bare.layers[0].stages[0]);
        BeginFrame(0xFF0000FF);
        DrawThrough(earlier, 0.0f, 0.5f, 5.0f);
        DrawThrough(bare, 0.5f, 1.0f, 5.0f, 0xFF00FF00);
        EndFrame();
        EXPECT_TRUE(Near(PixelAtFraction(0.25f, 0.5f), 128, 0, 127, 3)) << "the earlier draw";
        // A read of the earlier texture's red or its half alpha would change this pixel away from
        // the opaque vertex green.
        EXPECT_TRUE(Near(PixelAtFraction(0.75f, 0.5f), 0, 255, 0, 3)) << "the vertex colour, opaque";
    }
}

TEST_F(MaterialDrawTest, LayerFogColourShowsFarAwayAndTheSceneFogComesBack)
{
    // Linear vertex fog runs from 2 to 10. The quads sit at depth 10, the fog end, so a fogged
    // quad shows only the fog colour and none of its blue.
    Cache::SetRenderState(D3DRS_FOGENABLE, TRUE);
    Cache::SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    Cache::SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(2.0f));
    Cache::SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(10.0f));
    Cache::SetRenderState(D3DRS_FOGCOLOR, 0xFFFF0000);

    MaterialSet ownFog, noFog, plain;
    ownFog.layers[0].ownFogColor = true;
    ownFog.layers[0].fogColor = 0xFF00FF00;
    noFog.layers[0].noFog = true;
    BeginFrame(0xFF000000);
    DrawThrough(ownFog, 0.0f, 0.25f, 10.0f, 0xFF0000FF);
    // Each plain draw follows a layer that changed fog, which checks that RestoreFog put the
    // scene's fog state back.
    DrawThrough(plain, 0.25f, 0.5f, 10.0f, 0xFF0000FF);
    DrawThrough(noFog, 0.5f, 0.75f, 10.0f, 0xFF0000FF);
    DrawThrough(plain, 0.75f, 1.0f, 10.0f, 0xFF0000FF);
    EndFrame();
    EXPECT_TRUE(Near(PixelAtFraction(0.125f, 0.5f), 0, 255, 0, 3)) << "the layer's own fog colour";
    EXPECT_TRUE(Near(PixelAtFraction(0.375f, 0.5f), 255, 0, 0, 3)) << "the scene's fog again";
    // With fog off for this layer, the blue vertex colour shows.
    EXPECT_TRUE(Near(PixelAtFraction(0.625f, 0.5f), 0, 0, 255, 3)) << "no fog for this layer";
    EXPECT_TRUE(Near(PixelAtFraction(0.875f, 0.5f), 255, 0, 0, 3)) << "fog on again after it";
}

TEST_F(MaterialDrawTest, SubTexturesShowOnlyTheirPartOfTheAtlas)
{
    MaterialSet right = Showing(AtlasPart("right"));
    MaterialSet blink = Showing(AtlasPart("blink"));
    // The animation request must yield a texture, or the frame checks below would mean nothing.
    ASSERT_NE(blink.layers[0].stages[0].binding.texture, nullptr);

    BeginFrame(0xFF000000);
    DrawThrough(right, 0.0f, 0.5f, 5.0f);
    DrawThrough(blink, 0.5f, 1.0f, 5.0f);
    EndFrame();
    // The sample points lie near both edges of the quad, so the chosen part must fill the whole
    // quad and not just one half of it.
    for (float x : {0.05f, 0.45f})
        EXPECT_TRUE(Near(PixelAtFraction(x, 0.5f), 0, 255, 0, 0)) << "the right half across the quad at " << x;
    for (float x : {0.55f, 0.95f})
        EXPECT_TRUE(Near(PixelAtFraction(x, 0.5f), 255, 0, 0, 0)) << "the first frame at " << x;

    // Moving the clock advances the animation to its next frame.
    SetTime(100150);
    BeginFrame(0xFF000000);
    // Only blink is redrawn, so the left half holds the clear colour this time.
    DrawThrough(blink, 0.5f, 1.0f, 5.0f);
    EndFrame();
    for (float x : {0.55f, 0.95f})
        EXPECT_TRUE(Near(PixelAtFraction(x, 0.5f), 0, 255, 0, 0)) << "the second frame at " << x;
}

}  // namespace
