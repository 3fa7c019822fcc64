/*
 * Gives the render tests a frame cycle on the offscreen device. BeginFrame checks the device and
 * clears, the test draws, and EndFrame ends the scene, reads the back buffer into pixels and
 * presents. At and CountColour read only those pixels, so they reflect the last EndFrame.
 */
#include "RenderDevice.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "d3d9_testing.h"
#include "device/DeviceStateCache.h"

void RenderDeviceTest::SetUp()
{
    ASSERT_TRUE(offscreen.Ready());
}

void RenderDeviceTest::BeginFrame(D3DCOLOR clear)
{
    // CheckDevice comes first, so a device that can be reset is restored before anything is drawn.
    ASSERT_TRUE(application.CheckDevice());
    CurrentDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0);
    CurrentDevice->BeginScene();
}

void RenderDeviceTest::EndFrame(const char* name)
{
    CurrentDevice->EndScene();
    pixels = varnholm::testing::ReadBackBuffer(CurrentDevice, width, height);
    // Four bytes a pixel: 64 by 64 gives 16384.
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width) * height * 4);
    CurrentDevice->Present(nullptr, nullptr, nullptr, nullptr);
    const char* folder = std::getenv("VARNHOLM_FRAME_DIR");
    if (folder == nullptr)
        return;
    std::ofstream file(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
    file << "P6\n" << width << " " << height << "\n255\n";
    for (std::size_t i = 0; i < pixels.size(); i += 4)
    {
        // PPM takes R, G, B, so the B, G, R, A bytes are reordered and alpha is dropped.
        const char rgb[3] = {static_cast<char>(pixels[i + 2]), static_cast<char>(pixels[i + 1]),
                             static_cast<char>(pixels[i])};
        file.write(rgb, 3);
    }
}

void RenderDeviceTest::SetTransforms(const Matrix& world, const Matrix& view, const Matrix& projection)
{
    SetWorldTransform(world);
    SetViewTransform(view);
    SetProjectionTransform(projection);
}

void RenderDeviceTest::ResetDevice()
{
    ASSERT_TRUE(offscreen.LoseAndReset());
    ASSERT_EQ(CurrentDevice->TestCooperativeLevel(), D3D_OK);
}

Pixel RenderDeviceTest::At(int x, int y) const
{
    const std::size_t i = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4;
    return {pixels[i + 2], pixels[i + 1], pixels[i]};
}

int RenderDeviceTest::CountColour(int r, int g, int b, int tolerance) const
{
    int count = 0;
    for (int y = 0; y < static_cast<int>(height); ++y)
        for (int x = 0; x < static_cast<int>(width); ++x)
        {
            const Pixel p = At(x, y);
            // Each channel may differ by up to tolerance: with 8, (247, 8, 0) counts for (255, 0,
            // 0) but (246, 0, 0) does not.
            if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance)
                ++count;
        }
    return count;
}
