// What a real window on the X server shows after the device's first Present
// in full screen: the whole frame, not a corner the size of the window it
// was before.

#include "d3d9.h"
#include "d3d9_testing.h"

#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <optional>
#include <thread>

namespace
{

// Colour channels as plain integers, so each can be compared within a tolerance.
struct Rgb
{
    int red, green, blue;
};

// Gives nothing when SDL cannot describe the window or the window is not on X11, so callers report
// failure instead of querying X.
std::optional<SDL_SysWMinfo> X11InfoOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo needs the caller's SDL version filled in first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    return info;
}

// Waits until the X server shows the window at the size SDL gives it, so a
// Present finds the window itself already resized.
bool WaitUntilShownAtItsSize(SDL_Window* window)
{
    const std::optional<SDL_SysWMinfo> info = X11InfoOf(window);
    if (!info)
        return false;
    // Polls every 20 ms for at most five seconds, which is about 250 tries, before giving up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline)
    {
        SDL_PumpEvents();
        int width = 0, height = 0;
        SDL_GetWindowSize(window, &width, &height);
        XWindowAttributes attributes{};
        // A zero from XGetWindowAttributes means the query failed. The window counts as ready only
        // once it is viewable and its width and height both match SDL's.
        if (XGetWindowAttributes(info->info.x11.display, info->info.x11.window, &attributes) != 0 &&
            attributes.map_state == IsViewable && attributes.width == width && attributes.height == height)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// What the window shows at a point, read from the X server.
std::optional<Rgb> WindowPixel(SDL_Window* window, int x, int y)
{
    const std::optional<SDL_SysWMinfo> info = X11InfoOf(window);
    if (!info)
        return std::nullopt;
    // Reads just the one pixel at (x, y), with all planes, in ZPixmap layout.
    XImage* image = XGetImage(info->info.x11.display, info->info.x11.window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return std::nullopt;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    // The fixed shifts take red from bits 16–23, green from 8–15 and blue from 0–7. For example,
    // 0xC82828 gives 200, 40, 40.
    const Rgb colour{static_cast<int>((pixel & image->red_mask) >> 16),
                     static_cast<int>((pixel & image->green_mask) >> 8), static_cast<int>(pixel & image->blue_mask)};
    XDestroyImage(image);
    return colour;
}

class WindowResizeTest : public ::testing::Test
{
protected:
    // The window sits at the origin and is shown before the Direct3D object exists. A failed
    // ASSERT here ends the test before its body runs.
    void SetUp() override
    {
        ASSERT_NE(window_.Window(), nullptr);
        SDL_SetWindowPosition(window_.Window(), 0, 0);
        SDL_ShowWindow(window_.Window());
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
    }

    // Releases the device before the Direct3D object that made it, and expects each release to
    // drop the last reference.
    void TearDown() override
    {
        if (device_ != nullptr)
        {
            EXPECT_EQ(device_->Release(), 0u);
        }
        if (d3d_ != nullptr)
        {
            EXPECT_EQ(d3d_->Release(), 0u);
        }
    }

    D3DPRESENT_PARAMETERS Parameters(bool windowed, UINT width, UINT height) const
    {
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = width;
        p.BackBufferHeight = height;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = window_.Handle();
        p.Windowed = windowed ? TRUE : FALSE;
        p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        return p;
    }

    void CreateDevice(D3DPRESENT_PARAMETERS parameters)
    {
        ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_.Handle(),
                                     D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device_),
                  D3D_OK);
    }

    void PresentCleared(D3DCOLOR color)
    {
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }

    // The window's far corner, where a frame drawn at the old size leaves nothing.
    void ExpectFarCornerShows(int red, int green, int blue)
    {
        int width = 0, height = 0;
        SDL_GetWindowSize(window_.Window(), &width, &height);
        // Four pixels in from the bottom-right corner. At 1920×1080 this reads (1916, 1076), well
        // outside the 200×150 the window started at.
        const std::optional<Rgb> corner = WindowPixel(window_.Window(), width - 4, height - 4);
        ASSERT_TRUE(corner.has_value());
        // Allows each channel to differ by up to 2 from what was cleared.
        EXPECT_NEAR(corner->red, red, 2);
        EXPECT_NEAR(corner->green, green, 2);
        EXPECT_NEAR(corner->blue, blue, 2);
    }

    // Starts far smaller than any desktop, so a frame kept at this size would leave the far corner
    // untouched.
    varnholm::testing::OffscreenWindow window_{200, 150};
    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
};

TEST_F(WindowResizeTest, TheFirstFullScreenFrameFillsTheScreen)
{
    D3DDISPLAYMODE desktop{};
    ASSERT_EQ(d3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop), D3D_OK);
    // Windowed is false, so the device is full screen at the desktop mode's size.
    CreateDevice(Parameters(false, desktop.Width, desktop.Height));
    ASSERT_TRUE(WaitUntilShownAtItsSize(window_.Window()));
    PresentCleared(D3DCOLOR_XRGB(200, 40, 40));
    ExpectFarCornerShows(200, 40, 40);
}

}  // namespace
