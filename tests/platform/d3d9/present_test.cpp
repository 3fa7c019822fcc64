// What Present puts into the window: the back buffer seen through the gamma ramp.

#include "device_fixture.h"

#include <algorithm>
#include <functional>

namespace
{

using Curve = std::function<int(int)>;

// Builds a ramp from one curve per channel, each mapping an 8-bit input level 0..255 to an output
// level. The output is clamped to 0..255 and multiplied by 257, so 100 becomes 25700 (0x6464) and
// 255 becomes 65535, the full 16-bit range.
D3DGAMMARAMP RampOf(const Curve& red, const Curve& green, const Curve& blue)
{
    D3DGAMMARAMP ramp{};
    for (int i = 0; i < 256; ++i)
    {
        // The ramp holds 16-bit levels; the top byte is what an 8-bit window shows.
        ramp.red[i] = static_cast<WORD>(std::clamp(red(i), 0, 255) * 257);
        ramp.green[i] = static_cast<WORD>(std::clamp(green(i), 0, 255) * 257);
        ramp.blue[i] = static_cast<WORD>(std::clamp(blue(i), 0, 255) * 257);
    }
    return ramp;
}

int Identity(int level)
{
    return level;
}
int Inverted(int level)
{
    return 255 - level;
}
// Goes past 255 for any input above 127 (150 gives 300); RampOf's clamp turns those into 255.
int Doubled(int level)
{
    return level * 2;
}

class PresentTest : public DeviceTest
{
protected:
    // Clears the back buffer to `color`, presents it and reads what the window shows.
    void PresentCleared(D3DCOLOR color)
    {
        // Each ASSERT here returns only from this helper, so a failed step leaves the calling test
        // running with whatever pixels hold. The size checks come after the read because
        // ReadPresentedImage reports the window's size through width and height.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        pixels = varnholm::testing::ReadPresentedImage(device, width, height);
        ASSERT_EQ(width, kWidth);
        ASSERT_EQ(height, kHeight);
    }
};

TEST_F(PresentTest, WithoutARampTheWindowShowsTheBackBuffer)
{
    PresentCleared(D3DCOLOR_XRGB(100, 150, 200));
    // One level of tolerance per channel; with no ramp set, the window must match the cleared
    // colour at opposite corners.
    EXPECT_NEAR_PIXEL(At(0, 0), 100, 150, 200, 1);
    EXPECT_NEAR_PIXEL(At(63, 63), 100, 150, 200, 1);
}

TEST_F(PresentTest, EachChannelGoesThroughItsOwnRamp)
{
    struct Case
    {
        const char* name;
        Curve red, green, blue;
        int expectedRed, expectedGreen, expectedBlue;
    };
    // Expected levels are each curve applied to the clear colour (100, 150, 200): inverted gives
    // 255 - 100 = 155, then 105 and 55; doubled gives 200, then 300 and 400 clamped to 255.
    const Case cases[] = {
        {"identity", Identity, Identity, Identity, 100, 150, 200},
        {"inverted", Inverted, Inverted, Inverted, 155, 105, 55},
        {"doubled and clamped", Doubled, Doubled, Doubled, 200, 255, 255},
        {"one curve per channel", Inverted, Doubled, Identity, 155, 255, 200},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const D3DGAMMARAMP ramp = RampOf(c.red, c.green, c.blue);
        // Each case sets its own ramp before presenting, so no case depends on the ramp left
        // behind by the one before it.
        device->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, &ramp);
        PresentCleared(D3DCOLOR_XRGB(100, 150, 200));
        EXPECT_NEAR_PIXEL(At(5, 5), c.expectedRed, c.expectedGreen, c.expectedBlue, 1);
        EXPECT_NEAR_PIXEL(At(60, 40), c.expectedRed, c.expectedGreen, c.expectedBlue, 1);
    }
}

TEST_F(PresentTest, TheRampLeavesTheBackBufferItself)
{
    const D3DGAMMARAMP ramp = RampOf(Inverted, Inverted, Inverted);
    device->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, &ramp);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(40, 80, 120), 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // The expected colour is the cleared one, not its inversion (215, 175, 135), so this read
    // after Present sees no trace of the ramp the window went through.
    ReadBack();
    EXPECT_NEAR_PIXEL(At(10, 10), 40, 80, 120, 1);
}

TEST_F(PresentTest, TheWindowKeepsTheBackBuffersRowOrder)
{
    // Top half red, bottom half blue: the window shows them the same way up.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0), D3D_OK);
    // Spans the full width and the top kHeight / 2 rows; the two samples below sit on either side
    // of that boundary.
    const D3DRECT top{0, 0, static_cast<LONG>(kWidth), static_cast<LONG>(kHeight / 2)};
    ASSERT_EQ(device->Clear(1, &top, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Reads the presented image directly rather than through PresentCleared, because this frame is
    // built from two clears.
    pixels = varnholm::testing::ReadPresentedImage(device, width, height);
    EXPECT_NEAR_PIXEL(At(32, 4), 255, 0, 0, 1);
    EXPECT_NEAR_PIXEL(At(32, 60), 0, 0, 255, 1);
}

}  // namespace
