#pragma once
// For benchmarks whose frames end by reading one pixel of the back buffer
// back, so that the device's work on the frame is inside the time.

#include <cstdint>
#include <cstring>

#include "d3d9.h"
#include "device/CurrentDevice.h"

// Starts a frame on a black target and a cleared depth buffer.
inline void BeginClearedFrame()
{
    CurrentDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    CurrentDevice->BeginScene();
}

// The current device's back buffer and a system-memory copy of its size;
// both go before the device does.
class BackBufferPixel
{
public:
    BackBufferPixel(UINT width, UINT height)
    {
        CurrentDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer_);
        CurrentDevice->CreateOffscreenPlainSurface(width, height, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy_,
                                                   nullptr);
    }
    ~BackBufferPixel()
    {
        if (copy_ != nullptr)
            copy_->Release();
        if (backBuffer_ != nullptr)
            backBuffer_->Release();
    }
    BackBufferPixel(const BackBufferPixel&) = delete;
    BackBufferPixel& operator=(const BackBufferPixel&) = delete;

    bool Ready() const { return backBuffer_ != nullptr && copy_ != nullptr; }

    // The frame's pixel at (x, y), waiting for the device to finish drawing
    // it; 0 when it cannot be read.
    std::uint32_t Read(LONG x, LONG y)
    {
        std::uint32_t pixel = 0;
        if (!Ready() || FAILED(CurrentDevice->GetRenderTargetData(backBuffer_, copy_)))
            return pixel;
        D3DLOCKED_RECT locked{};
        const RECT one{x, y, x + 1, y + 1};
        if (SUCCEEDED(copy_->LockRect(&locked, &one, D3DLOCK_READONLY)))
        {
            std::memcpy(&pixel, locked.pBits, sizeof(pixel));
            copy_->UnlockRect();
        }
        return pixel;
    }

private:
    IDirect3DSurface9* backBuffer_ = nullptr;
    IDirect3DSurface9* copy_ = nullptr;
};
