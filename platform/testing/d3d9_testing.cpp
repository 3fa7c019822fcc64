#include "d3d9_testing.h"

#include "platform/d3d9/device.h"
#include "platform/d3d9/fault_injection.h"
#include "platform/d3d9/window_lookup.h"
#include "platform/win32/sdl_start.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <vector>

namespace varnholm::testing
{
namespace
{

std::vector<SDL_Window*>& Windows()
{
    // Live OffscreenWindow windows in creation order. No lock guards this list.
    static std::vector<SDL_Window*> windows;
    return windows;
}

// The resolver that was installed before ResolveOffscreen. Unknown handles are passed to it.
d3d9::WindowResolver previousResolver = nullptr;

// Offscreen windows are named by their SDL window; other handles go to the
// resolver that was installed before.
SDL_Window* ResolveOffscreen(HWND handle)
{
    // The handle is only compared against the list, never dereferenced, so any HWND value may be
    // passed.
    auto* window = reinterpret_cast<SDL_Window*>(handle);
    const auto& windows = Windows();
    if (std::find(windows.begin(), windows.end(), window) != windows.end())
        return window;
    // A handle not in the list goes to the earlier resolver, or resolves to null when there was
    // none.
    return previousResolver != nullptr ? previousResolver(handle) : nullptr;
}

}  // namespace

void SetGraphicsAvailable(bool available)
{
    d3d9::Faults().noGraphics = !available;
}

void RefuseMultisampleType(D3DMULTISAMPLE_TYPE type)
{
    // D3DMULTISAMPLE_NONE clears the flag; the stored type then no longer matters.
    d3d9::Faults().refuseMultisample = type != D3DMULTISAMPLE_NONE;
    d3d9::Faults().refusedMultisample = type;
}

void LimitBufferMemory(UINT bytes)
{
    d3d9::Faults().bufferMemory = bytes;
}

void ClearDirect3DFaults()
{
    // Every fault not tied to a device returns to its default. States set on individual devices
    // are untouched.
    d3d9::Faults() = d3d9::InjectedFaults{};
}

std::uint32_t DeviceResetCalls()
{
    return d3d9::ResetCalls.load();
}

TexelTransfers TexelTransfersSoFar()
{
    return {d3d9::TexelBytesUploaded.load(), d3d9::TexelBytesReadBack.load()};
}

void LoseDevice(IDirect3DDevice9* device)
{
    d3d9::AsDevice(device)->SetLoss(d3d9::DeviceLoss::Lost);
}

void MakeDeviceResettable(IDirect3DDevice9* device)
{
    d3d9::AsDevice(device)->SetLoss(d3d9::DeviceLoss::NotReset);
}

void FailDeviceResets(IDirect3DDevice9* device, bool fail)
{
    d3d9::AsDevice(device)->SetResetFailure(fail);
}

OffscreenWindow::OffscreenWindow(int width, int height)
{
    // On failure window_ stays null, so Handle gives null and the destructor does nothing.
    if (win32::StartSdlSubsystem(SDL_INIT_VIDEO) != 0)
        return;
    window_ = SDL_CreateWindow("varnholm test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                               height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr)
    {
        // This balances the successful start, which the destructor will not undo because window_
        // is null.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    // Only the first live window installs the resolver; later ones just join the list.
    if (Windows().empty())
    {
        // Keep whichever resolver is already there as the fallback, unless it is ours.
        const d3d9::WindowResolver current = d3d9::SetWindowResolver(ResolveOffscreen);
        // This keeps previousResolver from ever being ResolveOffscreen itself, which would call
        // itself forever for an unknown handle.
        if (current != ResolveOffscreen)
            previousResolver = current;
    }
    Windows().push_back(window_);
}

OffscreenWindow::~OffscreenWindow()
{
    if (window_ == nullptr)
        return;
    auto& windows = Windows();
    windows.erase(std::remove(windows.begin(), windows.end(), window_), windows.end());
    // Restore the earlier resolver only when the last window goes.
    if (windows.empty())
        d3d9::SetWindowResolver(previousResolver);
    SDL_DestroyWindow(window_);
    // Each constructed window holds one video start, and it is matched here.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

HWND OffscreenWindow::Handle() const
{
    return reinterpret_cast<HWND>(window_);
}

std::vector<std::uint8_t> ReadBackBuffer(IDirect3DDevice9* device, UINT& width, UINT& height)
{
    d3d9::Device* d = d3d9::AsDevice(device);
    width = d->BackBufferWidth();
    height = d->BackBufferHeight();
    // Four bytes per pixel, with the product taken in size_t: 640 × 480 gives 1,228,800 bytes. The
    // row pitch passed is width × 4.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    d->ReadBackBuffer(pixels.data(), width * 4);
    return pixels;
}

std::vector<std::uint8_t> ReadPresentedImage(IDirect3DDevice9* device, UINT& width, UINT& height)
{
    int drawableWidth = 0, drawableHeight = 0;
    // The size comes from the window's drawable, which may differ from the back buffer's size.
    std::vector<std::uint8_t> pixels = d3d9::AsDevice(device)->ReadWindowImage(drawableWidth, drawableHeight);
    width = static_cast<UINT>(drawableWidth);
    height = static_cast<UINT>(drawableHeight);
    return pixels;
}

}  // namespace varnholm::testing
