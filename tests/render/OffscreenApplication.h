#pragma once
// An Application with a windowed device on a small offscreen window, as the
// rendering tests need it: device objects register with it, a loss and reset
// can be played through, and what a frame drew can be read back.

#include <cstdint>
#include <vector>

#include "d3d9.h"
#include "device/Application.h"
#include "foundation/Matrix.h"
#include "windows.h"

struct Rgba
{
    int r = 0, g = 0, b = 0, a = 0;
};

class OffscreenApplication
{
public:
    static constexpr int Width = 64;
    static constexpr int Height = 64;

    // Creates the window (of the given client size) and the device; Ready() tells whether that
    // worked.
    explicit OffscreenApplication(int width = Width, int height = Height);
    // The device goes before its window.
    ~OffscreenApplication();
    OffscreenApplication(const OffscreenApplication&) = delete;
    OffscreenApplication& operator=(const OffscreenApplication&) = delete;

    bool Ready() const { return ready_; }
    Application& App() { return application_; }
    IDirect3DDevice9* Device() const { return CurrentDevice; }

    // Loses the device and lets the application reset it, as the frame loop
    // does: true when every device object was restored.
    bool LoseAndReset();

    // Clears to black and draws texture over the whole back buffer, texture
    // coordinates 0..1 from the top left mapped through transform (none when
    // identity), sampled with point filtering and clamped; keeps the picture.
    void DrawTexture(IDirect3DBaseTexture9* texture, const Matrix& transform = Matrix::Identity);
    // Reads the back buffer as it stands now.
    void ReadBack();
    // A pixel of the last picture drawn or read back, top row 0; all -1 outside it.
    Rgba PixelAt(int x, int y) const;
    // The last picture drawn or read back: B, G, R, A bytes, top row first.
    const std::vector<std::uint8_t>& Picture() const { return pixels_; }

private:
    HWND window_ = nullptr;
    Application application_;
    std::vector<std::uint8_t> pixels_;
    UINT pictureWidth_ = 0;
    UINT pictureHeight_ = 0;
    bool ready_ = false;
};
