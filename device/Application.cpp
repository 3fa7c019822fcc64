// Application: construction, registries, device-object passes, reset and
// release of the device, and the vertex-declaration cache.
#include "device/Application.h"

#include "device/DeviceStateCache.h"

Application::Application()
{
    CurrentApplication = this;
}

Application::~Application()
{
    if (device_ != nullptr)
    {
        if (restored_ || restoreFailed_)
        {
            restored_ = false;
            restoreFailed_ = false;
            Application::InvalidateDeviceObjects();
        }
        device_->Release();
        device_ = nullptr;
        CurrentDevice = nullptr;
    }
    ReleaseDirect3D();
    CurrentApplication = nullptr;
    // Entries left in the cache are dropped without a further release.
    declarationCache_.Clear();
}

void Application::SetDeviceSettings(const DeviceSettings& settings)
{
    if (settings.windowed)
        windowedSettings_ = settings;
    else
        fullscreenSettings_ = settings;
}

bool Application::GetAdapterDisplayMode(D3DDISPLAYMODE& mode) const
{
    if (direct3d_ == nullptr)
        return false;
    return SUCCEEDED(direct3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode));
}

Rect Application::GetRenderArea() const
{
    if (windowed_)
        return Rect(clientRect_.left, clientRect_.top, clientRect_.right - clientRect_.left,
                    clientRect_.bottom - clientRect_.top);
    return Rect(0, 0, static_cast<std::int32_t>(fullscreenSettings_.displayMode.Width),
                static_cast<std::int32_t>(fullscreenSettings_.displayMode.Height));
}

bool Application::RestoreDeviceObjects()
{
    bool allRestored = true;
    // Walk once around from the cursor: the newest registration first, then the oldest on.
    auto* entry = deviceObjects_.cursor;
    for (int i = 0; i < deviceObjects_.count; ++i, entry = entry->next)
    {
        if (!entry->key->Restore())
            allRestored = false;
    }
    return allRestored;
}

bool Application::InvalidateDeviceObjects()
{
    ClearDeclarationCache();
    bool allInvalidated = true;
    auto* entry = deviceObjects_.cursor;
    for (int i = 0; i < deviceObjects_.count; ++i, entry = entry->next)
    {
        if (!entry->key->Invalidate())
            allInvalidated = false;
    }
    return allInvalidated;
}

void Application::InvalidateBeforeReset()
{
    // After a failed restore the objects stand invalidated, but one may have
    // made a resource lazily since; invalidating again drops it so that the
    // reset can succeed.
    if (restored_ || restoreFailed_)
    {
        restored_ = false;
        InvalidateDeviceObjects();
    }
}

void Application::FinishRestore(bool restored)
{
    if (restored)
    {
        restored_ = true;
        restoreFailed_ = false;
    }
    else
    {
        InvalidateDeviceObjects();
        restoreFailed_ = true;
    }
}

void Application::ReleaseDevice()
{
    if (device_ == nullptr)
        return;
    InvalidateBeforeReset();
    restoreFailed_ = false;
    device_->Release();
    device_ = nullptr;
    CurrentDevice = nullptr;
}

void Application::ReadBackBufferDesc()
{
    IDirect3DSurface9* backBuffer = nullptr;
    if (SUCCEEDED(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) &&
        backBuffer != nullptr)
    {
        backBuffer->GetDesc(&backBufferDesc_);
        backBuffer->Release();
    }
}

bool Application::ResetDevice()
{
    InvalidateBeforeReset();
    if (FAILED(device_->Reset(&presentParameters_)))
        return false;
    DeviceStateCache::InvalidateAll();
    ReadBackBufferDesc();
    const bool restored = RestoreDeviceObjects();
    FinishRestore(restored);
    return restored;
}

bool Application::CheckDevice()
{
    if (device_ == nullptr)
        return false;
    const HRESULT level = device_->TestCooperativeLevel();
    // A lost device still draws its frames (presenting fails harmlessly); only a
    // device that can be reset is reset.
    if (level != D3DERR_DEVICENOTRESET)
        return true;
    if (windowed_ && direct3d_ != nullptr)
    {
        D3DDISPLAYMODE mode{};
        if (SUCCEEDED(direct3d_->GetAdapterDisplayMode(currentSettings_.adapter, &mode)))
        {
            currentSettings_.displayMode = mode;
            presentParameters_.BackBufferFormat = mode.Format;
        }
    }
    return ResetDevice();
}

void Application::ProbeCapabilities()
{
    D3DCAPS9 caps{};
    device_->GetDeviceCaps(&caps);
    supportsPointSize_ = caps.MaxPointSize > 1.0f;
    supportsVertexPointSize_ = (caps.FVFCaps & D3DFVFCAPS_PSIZE) != 0;
    supportsOcclusionQueries_ = device_ != nullptr;
}

void Application::ReleaseDirect3D()
{
    if (direct3d_ != nullptr)
        direct3d_->Release();
    direct3d_ = nullptr;
    enumeration_.SetDirect3D(nullptr);
}
