#pragma once
// Test seam of the Direct3D 9 stand-in: faults a device must survive, an
// offscreen window to create devices on, and read-backs of the back buffer
// and of what Present showed.

#include "d3d9.h"

#include <cstdint>
#include <vector>

struct SDL_Window;

namespace varnholm::testing
{

// While false, Direct3DCreate9 returns null as if no OpenGL 3.3 core context could be made.
void SetGraphicsAvailable(bool available);

// CreateDevice and Reset refuse this multisample type, as a driver that lists
// it and then cannot build it would. D3DMULTISAMPLE_NONE lifts the refusal.
void RefuseMultisampleType(D3DMULTISAMPLE_TYPE type);

// Vertex and index buffers larger than bytes cannot be allocated (their
// creation answers E_OUTOFMEMORY), as on a device short of memory. 0 lifts it.
void LimitBufferMemory(UINT bytes);

// The device is lost: TestCooperativeLevel answers D3DERR_DEVICELOST and Present fails.
void LoseDevice(IDirect3DDevice9* device);

// A lost device can be reset: TestCooperativeLevel answers D3DERR_DEVICENOTRESET.
void MakeDeviceResettable(IDirect3DDevice9* device);

// While set, Reset fails and leaves the device waiting for another reset.
void FailDeviceResets(IDirect3DDevice9* device, bool fail);

// Undoes every injected fault that is not tied to a device.
void ClearDirect3DFaults();

// How often a device of this process was asked to reset (IDirect3DDevice9::Reset
// calls, whatever their outcome). Readable until the process ends.
std::uint32_t DeviceResetCalls();

// Texel bytes the textures of this process handed to OpenGL (unlocks, fills,
// the zeros of levels nothing was written to) and read back from it (locks).
struct TexelTransfers
{
    std::uint64_t uploaded = 0;
    std::uint64_t readBack = 0;
};
TexelTransfers TexelTransfersSoFar();

// A hidden SDL window that CreateDevice accepts through Handle().
class OffscreenWindow
{
public:
    OffscreenWindow(int width, int height);
    ~OffscreenWindow();
    OffscreenWindow(const OffscreenWindow&) = delete;
    OffscreenWindow& operator=(const OffscreenWindow&) = delete;

    HWND Handle() const;
    SDL_Window* Window() const { return window_; }

private:
    SDL_Window* window_ = nullptr;
};

// The back buffer as B, G, R, A bytes, top row first (tightly packed).
std::vector<std::uint8_t> ReadBackBuffer(IDirect3DDevice9* device, UINT& width, UINT& height);

// What the last Present showed in the device's window, in the same layout
// (the window's drawable size).
std::vector<std::uint8_t> ReadPresentedImage(IDirect3DDevice9* device, UINT& width, UINT& height);

}  // namespace varnholm::testing
