#pragma once
// A device on an offscreen window, and helpers to look at what it drew.

#include "d3d9.h"
#include "d3d9_testing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

struct Pixel
{
    int r, g, b, a;
};

class DeviceTest : public ::testing::Test
{
protected:
    static constexpr UINT kWidth = 64;
    static constexpr UINT kHeight = 64;

    void SetUp() override;
    void TearDown() override;

    D3DPRESENT_PARAMETERS Parameters() const;
    void ReadBack();
    Pixel At(int x, int y) const;
    // Mean of the pixels in [x0, x1) x [y0, y1).
    Pixel Mean(int x0, int y0, int x1, int y1) const;
    void SetIdentityTransforms();

    std::unique_ptr<varnholm::testing::OffscreenWindow> window;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    std::vector<std::uint8_t> pixels;
    UINT width = 0, height = 0;
};

// Pixel channel within a tolerance.
#define EXPECT_NEAR_PIXEL(pixel, R, G, B, tolerance)    \
    do                                                  \
    {                                                   \
        const Pixel p_ = (pixel);                       \
        EXPECT_NEAR(p_.r, (R), (tolerance)) << "red";   \
        EXPECT_NEAR(p_.g, (G), (tolerance)) << "green"; \
        EXPECT_NEAR(p_.b, (B), (tolerance)) << "blue";  \
    } while (false)
