#pragma once
// The engine's application on an offscreen window with a small windowed
// device, and what a test needs to look at what it drew.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "OffscreenApplication.h"
#include "d3d9.h"
#include "device/Application.h"
#include "foundation/Matrix.h"

struct Pixel
{
    int r, g, b;
    int Brightness() const { return r + g + b; }
};

class RenderDeviceTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = OffscreenApplication::Width;
    static constexpr int kHeight = OffscreenApplication::Height;

    void SetUp() override;

    // Clears colour and depth and begins the scene.
    void BeginFrame(D3DCOLOR clear = D3DCOLOR_XRGB(0, 0, 0));
    // Ends the scene and reads the back buffer back; when VARNHOLM_FRAME_DIR is set the frame is
    // also written there as <name>.ppm for a person to look at.
    void EndFrame(const char* name);
    // Sets world, view and projection transforms through the state cache.
    void SetTransforms(const Matrix& world, const Matrix& view, const Matrix& projection);
    // Loses the device and resets it as the application's frame check does.
    void ResetDevice();

    Pixel At(int x, int y) const;
    // How many pixels are within tolerance of the colour.
    int CountColour(int r, int g, int b, int tolerance = 8) const;

    OffscreenApplication offscreen;
    Application& application = offscreen.App();
    std::vector<std::uint8_t> pixels;
    UINT width = 0, height = 0;
};
