/*
 * Helpers shared by the effect test fixtures: reading a whole file, fetching the checked-in test
 * effect's text, a setup that fails the test when the offscreen device is not ready, and thin
 * pass-throughs to the offscreen application for device resets, back-buffer read-backs and single
 * pixels. A per-channel tolerance check compares colours and reports both values when they differ.
 */
#include "EffectDeviceTest.h"

#include <fstream>
#include <iterator>

#include "device/DeviceStateCache.h"

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Read in binary mode so the bytes come back unchanged; a file that cannot be opened yields an
    // empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string TestEffectSource()
{
    return ReadFile(VARNHOLM_TEST_EFFECT);
}

void EffectDeviceTest::SetUp()
{
    ASSERT_TRUE(offscreen.Ready());
}

bool EffectDeviceTest::LoseAndReset()
{
    return offscreen.LoseAndReset();
}

void EffectDeviceTest::ReadBack()
{
    offscreen.ReadBack();
}

Rgb EffectDeviceTest::At(int x, int y) const
{
    const Rgba pixel = offscreen.PixelAt(x, y);
    // The alpha channel of the read-back pixel is dropped.
    return {pixel.r, pixel.g, pixel.b};
}

::testing::AssertionResult Near(const Rgb& actual, const Rgb& expected, int tolerance)
{
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.r << ", " << actual.g << ", " << actual.b
                                         << ") is not within " << tolerance << " of (" << expected.r << ", "
                                         << expected.g << ", " << expected.b << ")";
}
