// Application: creation of the Direct3D object and the device for the window,
// and the window's messages.
#include "device/Application.h"

#include "device/DeviceStateCache.h"

namespace
{

constexpr UINT kSdkVersion = 31;
constexpr WPARAM kPowerQuerySuspend = 0;   // PBT_APMQUERYSUSPEND
constexpr WPARAM kPowerResumeSuspend = 7;  // PBT_APMRESUMESUSPEND

// Maps the enumeration's vertex-processing choice to creation flags; any value not listed,
// SoftwareVertexProcessing included, asks for software processing.
DWORD BehaviorFlags(std::int32_t vertexProcessing)
{
    switch (vertexProcessing)
    {
        case MixedVertexProcessing:
            return D3DCREATE_MIXED_VERTEXPROCESSING;
        case HardwareVertexProcessing:
            return D3DCREATE_HARDWARE_VERTEXPROCESSING;
        case PureHardwareVertexProcessing:
            return D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
        default:
            return D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    }
}

// Commands that would size, move, maximize, open the window menu or change monitor power; MsgProc
// answers them itself while fullscreen instead of passing them on.
bool IsSwallowedInFullscreen(WPARAM command)
{
    switch (command)
    {
        case SC_SIZE:
        case SC_MOVE:
        case SC_MAXIMIZE:
        case SC_KEYMENU:
        case SC_MONITORPOWER:
            return true;
        default:
            return false;
    }
}

}  // namespace

IDirect3D9* Application::LoadDirect3D()
{
    HMODULE library = LoadLibraryA("d3d9.dll");
    if (library == nullptr)
        return nullptr;
    using CreateFunction = IDirect3D9* (*)(UINT);
    // Through void* first: the entry point's real type differs from FARPROC's.
    auto create =
        reinterpret_cast<CreateFunction>(reinterpret_cast<void*>(GetProcAddress(library, "Direct3DCreate9")));
    if (create == nullptr)
        return nullptr;
    // The runtime returns null when it does not accept the version passed.
    return create(kSdkVersion);
}

bool Application::Create(HINSTANCE instance, HWND window)
{
    instance_ = instance;
    window_ = window;
    direct3d_ = LoadDirect3D();
    if (direct3d_ == nullptr)
        return false;
    // The desktop mode is read once here, and GetDesktopMode reports this snapshot afterwards.
    direct3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktopMode_);

    enumeration_.SetDirect3D(direct3d_);
    if (!enumeration_.Enumerate())
    {
        ReleaseDirect3D();
        return false;
    }

    // The style and both rectangles are captured before any device exists: CreateDevice puts back
    // this style and, windowed, this outer rectangle, and BuildPresentParameters sizes the
    // windowed back buffer from the client rectangle.
    windowStyle_ = GetWindowLongA(window_, GWL_STYLE);
    GetWindowRect(window_, &windowRect_);
    GetClientRect(window_, &clientRect_);

    // Both searches run on the current record: the windowed one starts from
    // whatever the fullscreen one left in it.
    currentSettings_.windowed = false;
    // Every failure after loading releases the Direct3D object, so a false return leaves none
    // held.
    if (!enumeration_.FindBestSettings(currentSettings_))
    {
        ReleaseDirect3D();
        return false;
    }
    fullscreenSettings_ = currentSettings_;

    currentSettings_.windowed = true;
    if (!enumeration_.FindBestSettings(currentSettings_))
    {
        ReleaseDirect3D();
        return false;
    }
    windowedSettings_ = currentSettings_;
    return true;
}

bool Application::SetMode(bool fullscreen)
{
    ReleaseDevice();
    currentSettings_ = fullscreen ? fullscreenSettings_ : windowedSettings_;
    // The new device counts as in use at once, whatever the last WM_ACTIVATE said.
    active_ = true;
    return CreateDevice();
}

void Application::BuildPresentParameters()
{
    // Zeroed first so every field not set below stays zero. Windowed, the size comes from the
    // client rectangle: a client area from (0,0) to (800,600) gives an 800 by 600 back buffer.
    presentParameters_ = D3DPRESENT_PARAMETERS{};
    if (windowed_)
    {
        presentParameters_.BackBufferWidth = static_cast<UINT>(clientRect_.right - clientRect_.left);
        presentParameters_.BackBufferHeight = static_cast<UINT>(clientRect_.bottom - clientRect_.top);
    }
    else
    {
        presentParameters_.BackBufferWidth = currentSettings_.displayMode.Width;
        presentParameters_.BackBufferHeight = currentSettings_.displayMode.Height;
    }
    presentParameters_.BackBufferFormat = currentSettings_.backBufferFormat;
    presentParameters_.BackBufferCount = 1;
    presentParameters_.MultiSampleType = currentSettings_.multiSampleType;
    presentParameters_.MultiSampleQuality = currentSettings_.multiSampleQuality;
    presentParameters_.SwapEffect = D3DSWAPEFFECT_DISCARD;
    presentParameters_.hDeviceWindow = window_;
    presentParameters_.Windowed = currentSettings_.windowed ? TRUE : FALSE;
    presentParameters_.EnableAutoDepthStencil = TRUE;
    presentParameters_.AutoDepthStencilFormat = currentSettings_.depthStencilFormat;
    presentParameters_.Flags = D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
    // Windowed presentation takes a refresh rate of 0; fullscreen takes the chosen mode's rate.
    presentParameters_.FullScreen_RefreshRateInHz = windowed_ ? 0 : currentSettings_.displayMode.RefreshRate;
    presentParameters_.PresentationInterval = currentSettings_.presentInterval;
}

bool Application::CreateDevice()
{
    LogDeviceSettings(currentSettings_);
    // Set before the parameters are built, since BuildPresentParameters picks the back-buffer size
    // and refresh rate by windowed_.
    windowed_ = currentSettings_.windowed;
    // Restores the style saved at Create or by the last windowed WM_SIZE.
    SetWindowLongA(window_, GWL_STYLE, windowStyle_);
    BuildPresentParameters();

    IDirect3DDevice9* device = nullptr;
    // A failed creation returns before CurrentDevice, the capabilities or the device objects are
    // touched.
    if (direct3d_ == nullptr ||
        FAILED(direct3d_->CreateDevice(currentSettings_.adapter, currentSettings_.deviceType, window_,
                                       BehaviorFlags(currentSettings_.vertexProcessing), &presentParameters_,
                                       &device)) ||
        device == nullptr)
        return false;
    device_ = device;

    // Only windowed: the saved outer rectangle is applied and the window shown without staying
    // topmost.
    if (windowed_)
        SetWindowPos(window_, HWND_NOTOPMOST, windowRect_.left, windowRect_.top,
                     windowRect_.right - windowRect_.left, windowRect_.bottom - windowRect_.top,
                     SWP_SHOWWINDOW);

    // GetVertexDeclaration creates through CurrentDevice, so it must point at the new device
    // before the objects are restored.
    CurrentDevice = device_;
    DeviceStateCache::InvalidateAll();
    ProbeCapabilities();
    ReadBackBufferDesc();

    // A failed restore leaves the objects invalidated until the next reset or
    // mode change; the device itself exists, so creation still succeeds.
    FinishRestore(RestoreDeviceObjects());
    return true;
}

bool Application::CheckWindowSize()
{
    // Only the client size is compared: a window moved but not resized updates the stored
    // rectangles and keeps the device. Going from 800 to 1024 wide rebuilds the parameters and
    // resets.
    const RECT oldClient = clientRect_;
    GetWindowRect(window_, &windowRect_);
    GetClientRect(window_, &clientRect_);
    const LONG oldWidth = oldClient.right - oldClient.left;
    const LONG oldHeight = oldClient.bottom - oldClient.top;
    if (oldWidth == clientRect_.right - clientRect_.left && oldHeight == clientRect_.bottom - clientRect_.top)
        return true;
    BuildPresentParameters();
    // Without a device only the parameters are rebuilt.
    if (device_ != nullptr && !ResetDevice())
        return false;
    return true;
}

void Application::OnSize(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only a windowed WM_SIZE refreshes the saved style, so a fullscreen style never replaces the
    // one CreateDevice restores.
    if (windowed_)
        windowStyle_ = GetWindowLongA(window_, GWL_STYLE);
    // Minimizing only records the state; the size is checked when the window comes back, so the
    // empty client area never causes a reset.
    if (wParam == SIZE_MINIMIZED)
    {
        minimized_ = true;
        maximized_ = false;
    }
    else if (wParam == SIZE_MAXIMIZED)
    {
        minimized_ = false;
        maximized_ = true;
        CheckWindowSize();
    }
    else if (wParam == SIZE_RESTORED)
    {
        // Only a return from maximized or minimized checks the size here; sizes during a drag are
        // left to WM_EXITSIZEMOVE, which checks once when the drag ends.
        if (maximized_)
        {
            maximized_ = false;
            CheckWindowSize();
        }
        else if (minimized_)
        {
            minimized_ = false;
            CheckWindowSize();
        }
    }
}

LRESULT Application::Quit(bool postQuitMessage)
{
    // The device goes before the Direct3D object that made it.
    ReleaseDevice();
    ReleaseDirect3D();
    quit_ = true;
    if (postQuitMessage)
        PostQuitMessage(0);
    return 0;
}

LRESULT Application::MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Every listener sees every message before the switch, whatever it returns; their results are
    // discarded.
    auto* entry = listeners_.cursor;
    for (int i = 0; i < listeners_.count; ++i, entry = entry->next)
        entry->key->MsgProc(window, message, wParam, lParam);

    switch (message)
    {
        case WM_SIZE:
            OnSize(window, message, wParam, lParam);
            break;
        case WM_ACTIVATE:
            // The low word is WA_INACTIVE (0) on deactivation; both other activation kinds count
            // as active.
            active_ = LOWORD(wParam) != 0;
            break;
        case WM_CLOSE:
            // Returns without DefWindowProc, so the default handling that would destroy the window
            // does not run; the quit message is posted instead.
            return Quit(true);
        case WM_QUIT:
            return Quit(false);
        case WM_SYSCOMMAND:
            // Fullscreen swallows these by returning 1 before DefWindowProc sees them.
            if (!windowed_ && IsSwallowedInFullscreen(wParam))
                return 1;
            break;
        case WM_NCHITTEST:
            // Fullscreen reports every point as client area, so borders and caption give no sizing
            // or moving.
            if (!windowed_)
                return HTCLIENT;
            break;
        case WM_POWERBROADCAST:
            // Both the suspend query and the resume notice are answered with 1 here; returning 1
            // to the query grants the suspend.
            if (wParam == kPowerQuerySuspend || wParam == kPowerResumeSuspend)
                return 1;
            break;
        case WM_EXITSIZEMOVE:
            CheckWindowSize();
            break;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
