#pragma once
// The Direct3D object: adapters are SDL displays, and every answer agrees
// with what CreateDevice can build on the OpenGL implementation found.

#include "d3d9.h"
#include "platform/win32/com_object.h"
#include "platform/d3d9/gl_context.h"

#include <vector>

namespace varnholm::d3d9
{

struct Adapter
{
    int display;
    D3DDISPLAYMODE desktop;
    std::vector<D3DDISPLAYMODE> modes;  // every format, desktop mode included
};

class Direct3D final : public win32::ComObject<IDirect3D9>
{
public:
    // Null when no OpenGL 3.3 core context can be made.
    static Direct3D* Create();

    UINT GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                            D3DFORMAT backBufferFormat, BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSampleType, DWORD* qualityLevels) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* presentationParameters,
                         IDirect3DDevice9** returnedDevice) override;

    const GlCapabilities& Capabilities() const { return caps_; }
    // Samples a multisample type allocates (0 for none), or -1 when OpenGL cannot allocate it.
    int SamplesFor(D3DMULTISAMPLE_TYPE type, DWORD quality) const;
    D3DCAPS9 BuildCaps(UINT adapter) const;

private:
    Direct3D() = default;
    ~Direct3D();
    bool ValidAdapter(UINT adapter) const { return adapter < adapters_.size(); }
    std::vector<D3DDISPLAYMODE> ModesOf(UINT adapter, D3DFORMAT format) const;
    // Sample counts OpenGL can allocate for a colour buffer, ascending (2, 4, ...).
    std::vector<int> SampleCounts() const;

    GlCapabilities caps_;
    std::vector<Adapter> adapters_;
};

// Whether `format` can be a back buffer.
bool IsBackBufferFormat(D3DFORMAT format);
// Whether `format` is a depth-stencil format the device builds.
bool IsDepthFormat(D3DFORMAT format);

}  // namespace varnholm::d3d9
