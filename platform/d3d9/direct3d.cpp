/*
 * Presents each SDL video display as a Direct3D 9 adapter backed by an OpenGL 3.3 core
 * implementation. Create loads the video subsystem and the OpenGL library (once per process,
 * through KeepVideoLoaded), probes OpenGL into caps_, then snapshots every display's desktop mode
 * and its de-duplicated mode list into adapters_, indexed like SDL's displays. Every query after
 * that answers from this snapshot and from caps_: mode enumeration filters and sorts through
 * ModesOf, format checks go through FindFormat, and multisample answers come from SampleCounts and
 * SamplesFor. CreateDevice resolves the target window and hands construction to Device::Create.
 */
#include "platform/d3d9/direct3d.h"

#include "platform/d3d9/device.h"
#include "platform/d3d9/fault_injection.h"
#include "platform/d3d9/formats.h"
#include "platform/d3d9/window_lookup.h"
#include "platform/win32/sdl_start.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <tuple>

namespace varnholm::d3d9
{
namespace
{

// The display formats an adapter reports modes in, in the order the engine tries them.
constexpr D3DFORMAT kDisplayFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_A2R10G10B10};

// Three SDL formats map exactly; any other format of 24 or more bits per pixel is reported as
// X8R8G8B8. Anything narrower becomes D3DFMT_UNKNOWN, which ReadAdapter drops.
D3DFORMAT DisplayFormatOf(Uint32 sdlFormat)
{
    switch (sdlFormat)
    {
        case SDL_PIXELFORMAT_RGB565:
            return D3DFMT_R5G6B5;
        case SDL_PIXELFORMAT_RGB555:
            return D3DFMT_X1R5G5B5;
        case SDL_PIXELFORMAT_ARGB2101010:
            return D3DFMT_A2R10G10B10;
        default:
            return SDL_BITSPERPIXEL(sdlFormat) >= 24 ? D3DFMT_X8R8G8B8 : D3DFMT_UNKNOWN;
    }
}

// A zero refresh rate becomes 60, so a 1920x1080 mode whose rate SDL cannot tell is listed as
// 1920x1080 at 60 Hz.
D3DDISPLAYMODE ModeOf(const SDL_DisplayMode& mode)
{
    // SDL reports 0 when the refresh rate is unknown (virtual displays).
    return D3DDISPLAYMODE{static_cast<UINT>(mode.w), static_cast<UINT>(mode.h),
                          mode.refresh_rate > 0 ? static_cast<UINT>(mode.refresh_rate) : 60u,
                          DisplayFormatOf(mode.format)};
}

// Two SDL modes that differ only in what ModeOf discards compare equal here, for example two
// 32-bit SDL formats that both map to X8R8G8B8. ReadAdapter keeps just the first of them.
bool SameMode(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b)
{
    return a.Width == b.Width && a.Height == b.Height && a.RefreshRate == b.RefreshRate &&
           a.Format == b.Format;
}

// True only for the four kDisplayFormats entries. CheckDeviceType, CheckDeviceFormat and
// CheckDepthStencilMatch answer D3DERR_NOTAVAILABLE for any other adapter format.
bool IsDisplayFormat(D3DFORMAT format)
{
    return std::find(std::begin(kDisplayFormats), std::end(kDisplayFormats), format) !=
           std::end(kDisplayFormats);
}

// Reads one display once, at Create time, and the answers never refresh afterwards. Modes SDL
// cannot describe or map to a display format are skipped rather than failing the adapter.
Adapter ReadAdapter(int display)
{
    Adapter adapter{display, {}, {}};
    SDL_DisplayMode desktop{};
    // On failure desktop keeps its zero value, whose format is D3DFMT_UNKNOWN. The append below is
    // then skipped, and GetAdapterDisplayMode hands back the zero mode.
    if (SDL_GetDesktopDisplayMode(display, &desktop) == 0)
        adapter.desktop = ModeOf(desktop);
    // A negative count from SDL on error makes the loop run zero times, leaving only the desktop
    // mode, if any.
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i)
    {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(display, i, &mode) != 0)
            continue;
        const D3DDISPLAYMODE converted = ModeOf(mode);
        // Narrow formats with no exact mapping are not offered to the caller.
        if (converted.Format == D3DFMT_UNKNOWN)
            continue;
        // A linear search keeps the list free of duplicates at the cost of a quadratic pass over
        // the modes.
        const bool known = std::any_of(adapter.modes.begin(), adapter.modes.end(),
                                       [&](const D3DDISPLAYMODE& m) { return SameMode(m, converted); });
        if (!known)
            adapter.modes.push_back(converted);
    }
    // The desktop mode is always among the modes, exactly as reported.
    const bool hasDesktop =
        std::any_of(adapter.modes.begin(), adapter.modes.end(),
                    [&](const D3DDISPLAYMODE& m) { return SameMode(m, adapter.desktop); });
    // The desktop mode is appended after SDL's modes. ModesOf sorts per format, so this position
    // never shows through.
    if (!hasDesktop && adapter.desktop.Format != D3DFMT_UNKNOWN)
        adapter.modes.push_back(adapter.desktop);
    return adapter;
}

// The video subsystem and the OpenGL library stay loaded for the rest of
// the process once Direct3D has been made: SDL unloads the library with the
// last OpenGL window, and the driver keeps state across devices. A failed
// start is not kept, so a later call tries again (the display may only have
// been out of reach for a moment).
bool KeepVideoLoaded()
{
    // Both statics are shared by every Create. The mutex stops two first calls from loading the
    // library twice.
    static std::mutex loading;
    static bool kept = false;
    std::lock_guard guard(loading);
    // Once the library is kept, the call returns true without touching SDL. A failed subsystem
    // start returns false with kept still false, so a later Create tries again.
    if (kept || win32::StartSdlSubsystem(SDL_INIT_VIDEO) != 0)
        return kept;
    // A null path loads SDL's default OpenGL library.
    kept = SDL_GL_LoadLibrary(nullptr) == 0;
    // A failed load hands its subsystem start back, so the failed attempt leaves nothing started.
    if (!kept)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return kept;
}

}  // namespace

// Only the two 32-bit colour formats qualify. CheckDeviceType also requires an X8R8G8B8 display.
bool IsBackBufferFormat(D3DFORMAT format)
{
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8;
}

// The three depth formats the device can build; CheckDepthStencilMatch accepts exactly these.
bool IsDepthFormat(D3DFORMAT format)
{
    return format == D3DFMT_D16 || format == D3DFMT_D24X8 || format == D3DFMT_D24S8;
}

Direct3D* Direct3D::Create()
{
    // Fault injection can force Direct3DCreate9 to fail as if no graphics were present.
    if (Faults().noGraphics)
        return nullptr;
    // The second start is the reference this object owns, and the destructor quits it. The start
    // KeepVideoLoaded made stays for the process.
    if (!KeepVideoLoaded() || win32::StartSdlSubsystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    auto* direct3d = new Direct3D();
    // Release here runs the destructor, which drops the subsystem reference taken just above.
    if (!ProbeOpenGl(direct3d->caps_))
    {
        direct3d->Release();
        return nullptr;
    }
    // Displays are read in order, so adapter ordinal N is SDL display N.
    const int displays = SDL_GetNumVideoDisplays();
    for (int display = 0; display < displays; ++display)
        direct3d->adapters_.push_back(ReadAdapter(display));
    return direct3d;
}

Direct3D::~Direct3D()
{
    // Pairs with the StartSdlSubsystem call made in Create.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

UINT Direct3D::GetAdapterCount()
{
    return static_cast<UINT>(adapters_.size());
}

HRESULT Direct3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier)
{
    if (!ValidAdapter(adapter) || identifier == nullptr)
        return D3DERR_INVALIDCALL;
    // Zeroing first leaves every field not written below as zero, and keeps the strings
    // NUL-terminated.
    std::memset(identifier, 0, sizeof(*identifier));
    std::snprintf(identifier->Driver, sizeof(identifier->Driver), "opengl");
    const char* name = SDL_GetDisplayName(adapters_[adapter].display);
    std::snprintf(identifier->Description, sizeof(identifier->Description), "OpenGL 3.3 core on %s",
                  name != nullptr ? name : "display");
    // Ordinals count from 0 but the names count from 1, so adapter 0 reports \\.\DISPLAY1.
    std::snprintf(identifier->DeviceName, sizeof(identifier->DeviceName), "\\\\.\\DISPLAY%u", adapter + 1);
    identifier->DriverVersion.QuadPart = (9LL << 48) | (3LL << 32);
    // Adding the ordinal gives each adapter a distinct identifier.
    identifier->DeviceIdentifier.Data1 = 0x564e484c + adapter;
    return D3D_OK;
}

// Keeps only modes whose format matches exactly, sorted by width, then height, then refresh rate;
// 1024x768 at 75 Hz comes before 1280x720 at 60 Hz. Each call builds the same order from the
// snapshot, so counts and indices agree between GetAdapterModeCount and EnumAdapterModes. An
// invalid adapter yields an empty list.
std::vector<D3DDISPLAYMODE> Direct3D::ModesOf(UINT adapter, D3DFORMAT format) const
{
    std::vector<D3DDISPLAYMODE> result;
    if (!ValidAdapter(adapter))
        return result;
    for (const D3DDISPLAYMODE& mode : adapters_[adapter].modes)
    {
        if (mode.Format == format)
            result.push_back(mode);
    }
    std::sort(
        result.begin(), result.end(),
        [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b)
        { return std::tie(a.Width, a.Height, a.RefreshRate) < std::tie(b.Width, b.Height, b.RefreshRate); });
    return result;
}

UINT Direct3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format)
{
    return static_cast<UINT>(ModesOf(adapter, format).size());
}

HRESULT Direct3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out)
{
    if (out == nullptr || !ValidAdapter(adapter))
        return D3DERR_INVALIDCALL;
    const std::vector<D3DDISPLAYMODE> modes = ModesOf(adapter, format);
    // A format with no modes is reported as unavailable before the index is checked. An index past
    // the end is an invalid call.
    if (modes.empty())
        return D3DERR_NOTAVAILABLE;
    if (mode >= modes.size())
        return D3DERR_INVALIDCALL;
    *out = modes[mode];
    return D3D_OK;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out)
{
    if (out == nullptr || !ValidAdapter(adapter))
        return D3DERR_INVALIDCALL;
    *out = adapters_[adapter].desktop;
    return D3D_OK;
}

// Checks run in a fixed order. A windowed device needs the adapter format to be the desktop's
// format; a full-screen one needs at least one mode in it. Either way only an X8R8G8B8 display
// with a 32-bit back buffer passes, so a desktop reported as R5G6B5 fails windowed checks for
// every back buffer.
HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                  D3DFORMAT backBufferFormat, BOOL windowed)
{
    if (!ValidAdapter(adapter))
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    if (!IsDisplayFormat(adapterFormat))
        return D3DERR_NOTAVAILABLE;
    if (windowed)
    {
        if (adapterFormat != adapters_[adapter].desktop.Format)
            return D3DERR_NOTAVAILABLE;
    }
    else if (ModesOf(adapter, adapterFormat).empty())
    {
        return D3DERR_NOTAVAILABLE;
    }
    // The back buffer is an RGBA8 framebuffer object; it pairs with 32-bit displays.
    if (adapterFormat != D3DFMT_X8R8G8B8 || !IsBackBufferFormat(backBufferFormat))
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat)
{
    if (!ValidAdapter(adapter))
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat))
        return D3DERR_NOTAVAILABLE;
    const FormatInfo* info = FindFormat(checkFormat);
    if (info == nullptr)
        return D3DERR_NOTAVAILABLE;
    // Depth formats are offered only as plain surfaces, so D24S8 with depth-stencil usage on a
    // texture is unavailable. Without that usage, depth formats are refused outright.
    if (usage & D3DUSAGE_DEPTHSTENCIL)
    {
        return info->depth && resourceType == D3DRTYPE_SURFACE ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    if (info->depth)
        return D3DERR_NOTAVAILABLE;
    switch (resourceType)
    {
        case D3DRTYPE_SURFACE:
        case D3DRTYPE_TEXTURE:
        case D3DRTYPE_CUBETEXTURE:
            break;
        default:
            return D3DERR_NOTAVAILABLE;
    }
    // Of the usage bits, only render-target use narrows the answer further. Other usage bits pass
    // unchecked.
    if ((usage & D3DUSAGE_RENDERTARGET) && !info->renderTarget)
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

std::vector<int> Direct3D::SampleCounts() const
{
    std::vector<int> counts;
    // Powers of two from 2 up to the smaller of the OpenGL limit and 16. A limit of 8 gives {2, 4,
    // 8}, a limit of 6 gives {2, 4}, and a limit below 2 gives an empty list.
    for (int samples = 2; samples <= std::min(caps_.maxSamples, 16); samples *= 2)
        counts.push_back(samples);
    return counts;
}

int Direct3D::SamplesFor(D3DMULTISAMPLE_TYPE type, DWORD quality) const
{
    const std::vector<int> counts = SampleCounts();
    // No multisampling needs quality 0, which yields 0 samples; any other quality yields -1.
    if (type == D3DMULTISAMPLE_NONE)
        return quality == 0 ? 0 : -1;
    if (type == D3DMULTISAMPLE_NONMASKABLE)
    {
        // Quality levels of the non-maskable type select the sample counts in order.
        return quality < counts.size() ? counts[quality] : -1;
    }
    // Counted types take only quality 0. The enum value is the sample count itself, so a count
    // that is not a power of two, such as 6, is never found.
    if (quality != 0)
        return -1;
    const int samples = static_cast<int>(type);
    return std::find(counts.begin(), counts.end(), samples) != counts.end() ? samples : -1;
}

HRESULT Direct3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL,
                                             D3DMULTISAMPLE_TYPE multiSampleType, DWORD* qualityLevels)
{
    // Types past 16 samples are an invalid call rather than merely unavailable.
    if (!ValidAdapter(adapter) || multiSampleType > D3DMULTISAMPLE_16_SAMPLES)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    const FormatInfo* info = FindFormat(surfaceFormat);
    // Only formats usable as a render target or as depth can be multisampled.
    if (info == nullptr || !(info->renderTarget || info->depth))
        return D3DERR_NOTAVAILABLE;
    DWORD levels = 0;
    if (multiSampleType == D3DMULTISAMPLE_NONMASKABLE)
    {
        // The non-maskable type offers one quality level per sample count, so counts {2, 4, 8}
        // give 3 levels.
        levels = static_cast<DWORD>(SampleCounts().size());
    }
    else
    {
        // Counted types offer one level or none. D3DMULTISAMPLE_NONE maps to 0 samples, which
        // passes, so it always reports one level.
        levels = SamplesFor(multiSampleType, 0) >= 0 ? 1 : 0;
    }
    if (levels == 0)
        return D3DERR_NOTAVAILABLE;
    if (qualityLevels != nullptr)
        *qualityLevels = levels;
    return D3D_OK;
}

HRESULT Direct3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat)
{
    if (!ValidAdapter(adapter))
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat))
        return D3DERR_NOTAVAILABLE;
    const FormatInfo* target = FindFormat(renderTargetFormat);
    // Each format is judged on its own; any render-target format pairs with any of the three depth
    // formats.
    if (target == nullptr || !target->renderTarget || !IsDepthFormat(depthStencilFormat))
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps)
{
    if (!ValidAdapter(adapter) || caps == nullptr)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    *caps = BuildCaps(adapter);
    return D3D_OK;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                               D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** returnedDevice)
{
    // Clearing the output first makes every failure below leave a null device.
    if (returnedDevice != nullptr)
        *returnedDevice = nullptr;
    if (!ValidAdapter(adapter) || parameters == nullptr || returnedDevice == nullptr)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    const DWORD processing =
        behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                         D3DCREATE_MIXED_VERTEXPROCESSING);
    // Exactly one vertex-processing flag must be set. Clearing the lowest set bit leaves zero only
    // for a single flag; software plus hardware gives 0x60 & 0x5F = 0x40, which is rejected.
    if (processing == 0 || (processing & (processing - 1)) != 0)
        return D3DERR_INVALIDCALL;
    // The device window in the parameters wins over the focus window.
    HWND windowHandle = parameters->hDeviceWindow != nullptr ? parameters->hDeviceWindow : focusWindow;
    SDL_Window* window = ResolveWindow(windowHandle);
    if (window == nullptr)
        return D3DERR_INVALIDCALL;
    Device* device = nullptr;
    const HRESULT result = Device::Create(this, adapter, windowHandle, window, *parameters, &device);
    if (FAILED(result))
        return result;
    *returnedDevice = device;
    return D3D_OK;
}

D3DCAPS9 Direct3D::BuildCaps(UINT adapter) const
{
    D3DCAPS9 caps{};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.AdapterOrdinal = adapter;
    caps.Caps2 = D3DCAPS2_FULLSCREENGAMMA | D3DCAPS2_DYNAMICTEXTURES;
    caps.Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    caps.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                   D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                   D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 |
                   D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT |
                   D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_PUREDEVICE;
    caps.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW |
                             D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_BLENDOP |
                             D3DPMISCCAPS_TSSARGTEMP | D3DPMISCCAPS_SEPARATEALPHABLEND;
    caps.RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                      D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_SCISSORTEST |
                      D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_DEPTHBIAS | D3DPRASTERCAPS_ZFOG;
    caps.ZCmpCaps = caps.AlphaCmpCaps = 0xFF;
    caps.SrcBlendCaps = caps.DestBlendCaps = 0x3FFF;
    caps.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB |
                     D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_FOGGOURAUD;
    caps.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                       D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
    caps.TextureFilterCaps = caps.CubeTextureFilterCaps =
        D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
        D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    caps.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                              D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV |
                              D3DPTADDRESSCAPS_MIRRORONCE;
    // Both texture dimensions and the aspect-ratio limit come from OpenGL's largest texture size.
    caps.MaxTextureWidth = caps.MaxTextureHeight = static_cast<DWORD>(caps_.maxTextureSize);
    caps.MaxTextureRepeat = 8192;
    caps.MaxTextureAspectRatio = static_cast<DWORD>(caps_.maxTextureSize);
    // No anisotropic filtering is advertised, which matches filter caps that list only point and
    // linear.
    caps.MaxAnisotropy = 1;
    caps.MaxVertexW = 1e10f;
    caps.GuardBandLeft = caps.GuardBandTop = -32768.0f;
    caps.GuardBandRight = caps.GuardBandBottom = 32768.0f;
    caps.StencilCaps = 0x1FF;
    // The low bits give the number of texture-coordinate sets, here 8; point size in the vertex is
    // also supported.
    caps.FVFCaps = 8 | D3DFVFCAPS_PSIZE;
    // Every texture operation in the mask is offered except the two bump-environment-map
    // operations.
    caps.TextureOpCaps = 0x03FFFFFF & ~(D3DTEXOPCAPS_BUMPENVMAP | D3DTEXOPCAPS_BUMPENVMAPLUMINANCE);
    caps.MaxTextureBlendStages = caps.MaxSimultaneousTextures = 8;
    caps.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 |
                                D3DVTXPCAPS_DIRECTIONALLIGHTS | D3DVTXPCAPS_POSITIONALLIGHTS |
                                D3DVTXPCAPS_LOCALVIEWER | D3DVTXPCAPS_TEXGEN_SPHEREMAP;
    caps.MaxActiveLights = 8;
    caps.MaxPointSize = caps_.maxPointSize;
    // Only the primitive-count and index limits are set here; the point size and texture limits
    // above follow caps_.
    caps.MaxPrimitiveCount = 0xFFFFF;
    caps.MaxVertexIndex = 0xFFFFFF;
    caps.MaxStreams = 16;
    caps.MaxStreamStride = 255;
    caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps.MaxVertexShaderConst = 256;
    caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
    caps.PixelShader1xMaxValue = 8.0f;
    caps.MasterAdapterOrdinal = adapter;
    caps.NumberOfAdaptersInGroup = 1;
    caps.DeclTypes = D3DDTCAPS_UBYTE4 | D3DDTCAPS_UBYTE4N | D3DDTCAPS_SHORT2N | D3DDTCAPS_SHORT4N |
                     D3DDTCAPS_USHORT2N | D3DDTCAPS_USHORT4N | D3DDTCAPS_FLOAT16_2 | D3DDTCAPS_FLOAT16_4;
    // One render target at a time.
    caps.NumSimultaneousRTs = 1;
    return caps;
}

}  // namespace varnholm::d3d9

IDirect3D9* WINAPI Direct3DCreate9(UINT)
{
    // The SDK version argument is ignored. The result is null whenever Create fails.
    return varnholm::d3d9::Direct3D::Create();
}
