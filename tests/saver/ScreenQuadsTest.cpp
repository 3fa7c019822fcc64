// The full-area quads of the loading screen and the path fades, drawn on the
// offscreen device and read back.

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>

#include "OffscreenApplication.h"
#include "device/DeviceStateCache.h"
#include "render/Texture.h"
#include "saver/ScreenQuads.h"

namespace
{

// Each test gets its own OffscreenApplication and Texture; a fatal failure in SetUp skips the test
// body, so a missing device never reaches the draws.
class ScreenQuadsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.Ready());
        // The SetRenderState calls below go to the device directly, not through DeviceStateCache,
        // so the cache is invalidated on both sides of them rather than left holding states that
        // no longer match the device.
        DeviceStateCache::InvalidateAll();
        // Fog on, all white from the first unit: a quad that took fog would show it.
        device()->SetRenderState(D3DRS_FOGENABLE, TRUE);
        device()->SetRenderState(D3DRS_FOGCOLOR, D3DCOLOR_ARGB(255, 255, 255, 255));
        device()->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
        // D3D9 takes FOGSTART and FOGEND as float bits in a DWORD. With start -10 and end -5,
        // linear fog at depth 0 gives (-5 - 0) / (-5 - -10) = -1, clamped to 0, which is full fog
        // colour, so a fogged quad comes out white.
        device()->SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(-10.0f));
        device()->SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(-5.0f));
        DeviceStateCache::InvalidateAll();
    }

    IDirect3DDevice9* device() const { return app.Device(); }
    // The whole render target; every quad in these tests is drawn over it.
    Rect Area() const { return Rect(0, 0, OffscreenApplication::Width, OffscreenApplication::Height); }

    // Clears to colour with the depth buffer at 0, where a depth-tested quad
    // would never show, draws, and reads the picture back.
    template <typename Draw>
    void Frame(D3DCOLOR colour, Draw draw)
    {
        device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 0.0f, 0);
        ASSERT_EQ(device()->BeginScene(), D3D_OK);
        // A failed BeginScene ASSERT returns from Frame only, so the test body still goes on to
        // its pixel checks.
        draw();
        device()->EndScene();
        // The tests call PixelAt only after a ReadBack, here or explicit.
        app.ReadBack();
    }

    // A 2 x 1 opaque picture: red on the left, blue on the right.
    Texture* RedBlueTexture()
    {
        // One level, 2 x 1, 32-bit ARGB: stretched over the area, the left half samples red and
        // the right half blue, and any filtering blend stays near the middle column.
        TextureSetup setup;
        setup.width = 2;
        setup.height = 1;
        setup.levels = 1;
        setup.format = D3DFMT_A8R8G8B8;
        if (!texture.CreateEmpty(0, setup))
            return nullptr;
        D3DLOCKED_RECT locked{};
        // With a single row the lock's pitch plays no part; pBits points straight at the two
        // texels.
        if (!texture.LockLevel(0, 0, locked))
            return nullptr;
        auto* row = static_cast<D3DCOLOR*>(locked.pBits);
        row[0] = D3DCOLOR_ARGB(255, 255, 0, 0);
        row[1] = D3DCOLOR_ARGB(255, 0, 0, 255);
        texture.UnlockLevel(0);
        // Returns nullptr if creation or locking fails; callers assert on that before drawing.
        return &texture;
    }

    // Allows up to 8 per channel for rounding and filtering; alpha is not compared.
    static void ExpectNear(const Rgba& actual, int r, int g, int b, const char* where)
    {
        EXPECT_LE(std::abs(actual.r - r), 8) << where << ": red " << actual.r;
        EXPECT_LE(std::abs(actual.g - g), 8) << where << ": green " << actual.g;
        EXPECT_LE(std::abs(actual.b - b), 8) << where << ": blue " << actual.b;
    }

    // Declared before texture, so texture is destroyed first, while the application still exists.
    OffscreenApplication app;
    Texture texture;
};

TEST_F(ScreenQuadsTest, PictureCoversTheWholeAreaUnfoggedAndUntestedByDepth)
{
    Texture* picture = RedBlueTexture();
    ASSERT_NE(picture, nullptr);
    // The green clear must show nowhere: opacity 1 replaces it fully, the white fog must not tint,
    // and the depth buffer cleared to 0 would hide the quad if depth testing were on.
    Frame(D3DCOLOR_ARGB(255, 0, 255, 0), [&] { DrawScreenImageOver(Area(), picture, 1.0f); });
    // last is used for both x and y, so the bottom-row checks rely on a square target.
    const int last = OffscreenApplication::Width - 1;
    ExpectNear(app.PixelAt(0, 0), 255, 0, 0, "top left");
    ExpectNear(app.PixelAt(0, last), 255, 0, 0, "bottom left");
    ExpectNear(app.PixelAt(last, 0), 0, 0, 255, "top right");
    ExpectNear(app.PixelAt(last, last), 0, 0, 255, "bottom right");
}

TEST_F(ScreenQuadsTest, HalfOpaquePictureBlendsOverWhatWasThere)
{
    Texture* picture = RedBlueTexture();
    ASSERT_NE(picture, nullptr);
    // At 0.5 over green (0, 255, 0), red gives 0.5 x 255 + 0.5 x 0 = 128 red and 0.5 x 255 = 128
    // green; the samples at x 2 and 61 stay off the red-blue boundary.
    Frame(D3DCOLOR_ARGB(255, 0, 255, 0), [&] { DrawScreenImageOver(Area(), picture, 0.5f); });
    ExpectNear(app.PixelAt(2, 32), 128, 128, 0, "left");
    ExpectNear(app.PixelAt(61, 32), 0, 128, 128, "right");
}

TEST_F(ScreenQuadsTest, FadeDarkensByItsOpacity)
{
    struct Case
    {
        float opacity;
        int level;
    };
    // Over white the level is 255 x (1 - opacity): 1 gives black, 0.5 gives 128, and 0 leaves
    // white.
    for (const Case c : {Case{1.0f, 0}, Case{0.5f, 128}, Case{0.0f, 255}})
    {
        SCOPED_TRACE(c.opacity);
        Frame(D3DCOLOR_ARGB(255, 255, 255, 255), [&] { DrawFadeOver(Area(), c.opacity); });
        ExpectNear(app.PixelAt(0, 0), c.level, c.level, c.level, "top left");
        ExpectNear(app.PixelAt(63, 63), c.level, c.level, c.level, "bottom right");
        ExpectNear(app.PixelAt(31, 31), c.level, c.level, c.level, "centre");
    }
}

TEST_F(ScreenQuadsTest, LoadingScreenIsThePictureOverBlackAtItsOpacityOrBlackAlone)
{
    Texture* picture = RedBlueTexture();
    ASSERT_NE(picture, nullptr);
    struct Case
    {
        Texture* texture;
        float opacity;
        int level;  // of the picture's red (left) and blue (right) over black
    };
    for (const Case c : {Case{picture, 1.0f, 255}, Case{picture, 0.5f, 128}, Case{nullptr, 1.0f, 0}})
    {
        // Labels failures with whether a picture was given and with the opacity, since the three
        // cases share one body.
        SCOPED_TRACE(testing::Message() << (c.texture ? "picture at " : "no picture at ") << c.opacity);
        // Whatever was there before is cleared away.
        device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(255, 0, 255, 0), 0.0f, 0);
        // Called on the device directly, without Frame's BeginScene and EndScene around it.
        ASSERT_TRUE(DrawLoadingFrame(device(), Area(), c.texture, c.opacity));
        app.ReadBack();
        const int last = OffscreenApplication::Width - 1;
        // With no picture both halves are expected black (level 0); the samples sit two pixels in
        // from the side edges.
        ExpectNear(app.PixelAt(0, 0), c.level, 0, 0, "top left");
        ExpectNear(app.PixelAt(2, last), c.level, 0, 0, "bottom left");
        ExpectNear(app.PixelAt(last, 0), 0, 0, c.level, "top right");
        ExpectNear(app.PixelAt(last - 2, last), 0, 0, c.level, "bottom right");
    }
}

TEST_F(ScreenQuadsTest, DepthTestAndWritesAreOnAgainAfterAQuad)
{
    // Quads draw without depth testing, as the earlier tests show; both states must read back as 1
    // afterwards so later drawing is depth-tested again.
    Frame(D3DCOLOR_ARGB(255, 255, 255, 255), [&] { DrawFadeOver(Area(), 0.5f); });
    DWORD zEnable = 0, zWrite = 0;
    device()->GetRenderState(D3DRS_ZENABLE, &zEnable);
    device()->GetRenderState(D3DRS_ZWRITEENABLE, &zWrite);
    EXPECT_EQ(zEnable, 1u);
    EXPECT_EQ(zWrite, 1u);
}

}  // namespace
