#pragma once
// The engine's application with a device on a small offscreen window, a temporary folder with a
// copy of the test effect, and read-backs of what was drawn.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "OffscreenApplication.h"
#include "data/TempFolder.h"
#include "device/Application.h"

// The colour of one pixel, 0..255 per channel.
struct Rgb
{
    int r = 0, g = 0, b = 0;
};

std::string ReadFile(const std::string& path);
// The test effect of the parallax material as it is checked in.
std::string TestEffectSource();

class EffectDeviceTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = OffscreenApplication::Width;
    static constexpr int kHeight = OffscreenApplication::Height;

    void SetUp() override;

    // Loses the device and resets it as the frame loop would; the result of CheckDevice.
    bool LoseAndReset();
    // Reads the back buffer.
    void ReadBack();
    // Pixel (x, y) of the last read-back, top row 0.
    Rgb At(int x, int y) const;

    OffscreenApplication offscreen;
    Application& application = offscreen.App();
    TempFolder folder;
};

// Checks a colour against another within tolerance per channel.
::testing::AssertionResult Near(const Rgb& actual, const Rgb& expected, int tolerance);
