/*
 * Drives the screensaver through one mode: Create reads the settings and makes the window, then
 * waits for the preview timer, runs the settings dialog, or brings up Direct3D, a full-screen mode
 * and the content. Run then either pumps the preview window or loops full-screen frames until the
 * quit flag is set, and then tears everything down. The static window and dialog callbacks reach
 * the object through one process-wide pointer, which the constructor sets, so a later construction
 * takes it over. Shell messages are classified before anything else. The quit flag, the preview
 * wait flag and the input events all feed the loops' conditions.
 */
#include "saver/SaverApplication.h"

#include "foundation/Log.h"
#include "gui/TextBox.h"
#include "saver/FullscreenModeChoice.h"
#include "saver/PreviewMessages.h"
#include "saver/SaverStrings.h"
#include "saver/ShellRules.h"
#include "scene/Scene.h"

namespace
{

constexpr int kPreviewBitmapId = 1053;
constexpr UINT_PTR kPreviewTimerId = 1;
// Delay between the WM_USER posted at preview start and the WM_TIMER that clears previewWait_.
constexpr UINT kPreviewStartDelayMs = 500;

// Target of the static window and dialog callbacks; only the object it names clears it on
// destruction.
SaverApplication* currentApplication = nullptr;

}  // namespace

SaverApplication* CurrentSaverApplication()
{
    return currentApplication;
}

SaverApplication::SaverApplication()
    : skyBox_(std::make_unique<Scene>()),
      frameRateBox_(std::make_unique<TextBox>()),
      clockBox_(std::make_unique<TextBox>())
{
    // Starts active so RunFullscreen renders frames instead of waiting in WaitMessage.
    SetActive(true);
    currentApplication = this;
}

SaverApplication::~SaverApplication()
{
    // Another application may have taken the pointer since; it is cleared only while it still
    // names this one.
    if (currentApplication == this)
    {
        currentApplication = nullptr;
    }
    if (classRegistered_)
    {
        // Only a class that CreateSaverWindow itself registered is unregistered.
        UnregisterClassA(ProductName.Text(), instance_);
    }
}

INT_PTR CALLBACK SaverApplication::ForwardSettingsDialog(HWND dialog, UINT message, WPARAM wParam,
                                                         LPARAM lParam)
{
    // A dialog message that arrives while no application exists is reported as unhandled.
    return currentApplication ? currentApplication->SettingsDialogProc(dialog, message, wParam, lParam)
                              : FALSE;
}

LRESULT CALLBACK SaverApplication::SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // While no application exists, every message gets 0 and no default handling.
    return currentApplication ? currentApplication->MsgProc(window, message, wParam, lParam) : 0;
}

bool SaverApplication::CreateSaverWindow()
{
    // Configuration mode uses only the settings dialog. Password change, and any unknown mode,
    // gets false below.
    if (mode_ == SaverModeConfiguration)
    {
        return true;
    }
    const bool preview = mode_ == SaverModePreview;
    const bool fullscreen = mode_ == SaverModeFullScreen || mode_ == SaverModeFullScreenTest;
    if (!preview && !fullscreen)
    {
        return false;
    }

    WNDCLASSA windowClass{};
    // The preview repaints its bitmap whenever the host resizes it.
    windowClass.style = preview ? CS_HREDRAW | CS_VREDRAW : 0;
    windowClass.lpfnWndProc = &SaverWindowProc;
    windowClass.hInstance = instance_;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = ProductName.Text();
    // A failed registration is not fatal here: the window creation below decides the result.
    if (RegisterClassA(&windowClass) != 0)
    {
        classRegistered_ = true;
    }

    if (fullscreen)
    {
        // The device sizes the screen; the window only has to exist.
        const int width = settings_.UseDesktop ? 400 : settings_.Width;
        const int height = settings_.UseDesktop ? 300 : settings_.Height;
        window_ = CreateWindowExA(0, ProductName.Text(), ProductName.Text(), WS_POPUP | WS_VISIBLE, 0, 0,
                                  width, height, nullptr, nullptr, instance_, nullptr);
    }
    else
    {
        // The host's number is its window: the preview fills its client area.
        HWND parent = reinterpret_cast<HWND>(static_cast<INT_PTR>(parameter_));
        // Used when no host window was given (parameter 0): a 50x50 square at 100,100.
        RECT area{100, 100, 150, 150};
        if (parent != nullptr)
        {
            GetClientRect(parent, &area);
        }
        // WS_CHILD adds no frame. So a host client area of 0,0,152,112 gives a child of exactly
        // 152x112 at 0,0.
        AdjustWindowRect(&area, WS_CHILD | WS_VISIBLE, FALSE);
        window_ = CreateWindowExA(0, ProductName.Text(), ProductName.Text(), WS_CHILD | WS_VISIBLE, area.left,
                                  area.top, area.right - area.left, area.bottom - area.top, parent, nullptr,
                                  instance_, nullptr);
    }
    return window_ != nullptr;
}

bool SaverApplication::Create(HINSTANCE instance, SaverMode mode, int32_t parameter)
{
    Log("Create function entered\n");
    // Stored before LoadSettings and CreateSaverWindow, because CreateSaverWindow reads mode_,
    // parameter_ and instance_.
    parameter_ = parameter;
    mode_ = mode;
    instance_ = instance;
    LoadSettings();
    if (!CreateSaverWindow())
    {
        return false;
    }
    if (mode_ == SaverModePreview)
    {
        // Preview returns before Application::Create: no Direct3D device is made, and Run only
        // pumps messages while WM_PAINT draws the bitmap.
        WaitForPreviewStart();
        return true;
    }
    if (mode_ == SaverModeConfiguration)
    {
        // A dialog that could not be shown is no finished configuration run:
        // the program ends as after any other failed start (exit code 0).
        return RunSettingsDialog();
    }
    // Only the full-screen modes reach here, and the engine is given the window made above.
    if (!Application::Create(instance_, window_))
    {
        Log("Error: Application::Create(hInstance) failed\n");
        return false;
    }
    Log("Full Mode:\n");
    if (!SetFullscreenMode())
    {
        Log("Setting Mode failed...exiting\n");
        return false;
    }
    // The cursor stays hidden until Run shows it again after the loop.
    ShowCursor(FALSE);
    return CreateContent();
}

void SaverApplication::WaitForPreviewStart()
{
    // At idle priority the preview's thread runs only when nothing else wants the processor.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
    previewWait_ = true;
    // HandleMessage answers WM_USER by starting the timer. Its WM_TIMER clears previewWait_ and so
    // ends the wait below.
    PostMessageA(window_, WM_USER, 0, 0);
    // Ends early when the host's window goes away first: the run then ends too.
    WaitForPreviewTimer(window_, previewWait_);
}

bool SaverApplication::SetFullscreenMode()
{
    Log(settings_.UseDesktop ? "Using desktop mode\n" : "Using fixed mode\n");
    // Turns one request of ChooseFullscreenMode into device settings. When the enumeration finds
    // no match it returns false and leaves the device settings untouched.
    const ModeSearch search = [this](const FullscreenModeRequest& request)
    {
        DeviceSettings wanted;
        wanted.windowed = false;
        wanted.matchFlags = request.MatchFlags;
        wanted.displayMode.Width = request.Width;
        wanted.displayMode.Height = request.Height;
        wanted.backBufferFormat = static_cast<D3DFORMAT>(request.BackBufferFormat);
        wanted.multiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(request.MultiSampleType);
        wanted.multiSampleQuality = request.MultiSampleQuality;
        if (!GetEnumeration().FindBestSettings(wanted))
        {
            return false;
        }
        SetDeviceSettings(wanted);
        return true;
    };
    // Applies the device settings chosen by the search and logs a failure before reporting it.
    const ModeSet setMode = [this]
    {
        if (SetMode(true))
        {
            return true;
        }
        Log("Setting Mode failed\n");
        return false;
    };
    return ChooseFullscreenMode(settings_, search, setMode);
}

int SaverApplication::Run()
{
    if (mode_ == SaverModePreview)
    {
        RunPreview();
    }
    else
    {
        RunFullscreen();
    }
    // Balances the ShowCursor(FALSE) of a full-screen Create.
    ShowCursor(TRUE);
    Shutdown();
    Finish();
    // The host may already have destroyed the preview's parent, and the child window with it;
    // IsWindow guards that case.
    if (window_ != nullptr && IsWindow(window_))
    {
        DestroyWindow(window_);
    }
    window_ = nullptr;
    // The exit code is 1 however the run ended.
    return 1;
}

void SaverApplication::RunPreview()
{
    // However this loop ends (the quit flag, WM_QUIT, the host's window gone),
    // the preview run is over: it never goes on to the full-screen loop.
    RunPreviewMessages(window_, [this] { return IsQuitting(); });
}

void SaverApplication::RunFullscreen()
{
    // The frame rate counts from here, and its text is first written a
    // second from here: counted from the application's construction, the
    // seconds of loading would put a rate of 0 on the first frame.
    FrameRateCounter frameRate;
    frameRate.Start(frameRateText_.Restart());
    KeepAlive keepAlive;
    while (!IsQuitting())
    {
        PumpMessages();
        if (keepAlive.IsDue())
        {
            KeepAlive::PressKey();
        }
        // A message pumped above may have set the quit flag. Checking again avoids drawing a frame
        // after the user has ended the saver.
        if (IsQuitting())
        {
            break;
        }
        frameRate.Tick(Clock::Now());
        UpdateOverlayTexts(frameRate.FrameRate());
        // Events go to the listeners added in CreateContent, this application among them.
        // OnInputEvent may set the quit flag, which the loop sees at its next test.
        inputDevice_.Update(0);
        inputDevice_.ProcessEvents();
        UpdateInput();
        if (IsActive())
        {
            UpdateScene();
            RenderFrame();
        }
        else
        {
            // Nothing is drawn until the window is active again: wait for
            // the next message instead of spinning.
            WaitMessage();
        }
    }
}

void SaverApplication::PumpMessages()
{
    MSG message{};
    // A quit set by a dispatched message stops the draining at once and leaves later messages
    // queued.
    while (!IsQuitting() && PeekMessageA(&message, window_, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void SaverApplication::UpdateInput()
{
    inputDevice_.Update(0);
}

bool SaverApplication::RenderFrame()
{
    // RunFullscreen ignores this result and simply tries again on its next iteration.
    if (!CheckDevice())
    {
        return false;
    }
    IDirect3DDevice9* device = GetDevice();
    // The colour comes from the scene's BgColor, which CreateContent copies in. Depth is reset to
    // 1.0.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clearColor_.ToArgbPacked(), 1.0f, 0);
    // The camera step sets this frame's transforms before BeginScene, so the drawing below uses
    // them.
    StepCamera();
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    if (SUCCEEDED(device->BeginScene()))
    {
        DrawSceneContent();
        // EndScene only pairs with a BeginScene that succeeded; Present runs either way.
        device->EndScene();
    }
    device->Present(nullptr, nullptr, nullptr, nullptr);
    return true;
}

LRESULT SaverApplication::MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return HandleMessage(window, message, wParam, lParam);
}

LRESULT SaverApplication::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The shell's rules come first: they may set quit, and they may answer the message themselves,
    // so neither the cases below nor the engine see it.
    const ShellMessageOutcome outcome = ClassifyShellMessage(message, wParam);
    if (outcome.SetsQuit)
    {
        SetQuit();
    }
    if (!outcome.PassesOn)
    {
        return outcome.Result;
    }
    switch (message)
    {
        case WM_PAINT:
            if (mode_ == SaverModePreview)
            {
                PaintPreview(window);
            }
            break;
        case WM_USER:
            SetTimer(window, kPreviewTimerId, kPreviewStartDelayMs, nullptr);
            break;
        // Every WM_TIMER clears the preview wait. Killing the timer makes it fire only once.
        case WM_TIMER:
            previewWait_ = false;
            KillTimer(window, kPreviewTimerId);
            break;
        default:
            break;
    }
    // Messages handled above still go on to the engine's own procedure.
    return Application::MsgProc(window, message, wParam, lParam);
}

void SaverApplication::PaintPreview(HWND window)
{
    PAINTSTRUCT paint{};
    // With no device context nothing can be drawn, and EndPaint is skipped as well.
    HDC target = BeginPaint(window, &paint);
    if (target == nullptr)
    {
        return;
    }
    // The bitmap is loaded again on every paint and freed below.
    HBITMAP picture = LoadBitmapA(instance_, MAKEINTRESOURCEA(kPreviewBitmapId));
    if (picture != nullptr)
    {
        RECT client{};
        GetClientRect(window, &client);
        HDC source = CreateCompatibleDC(target);
        HGDIOBJ previous = SelectObject(source, picture);
        // Copied without scaling from the bitmap's top-left corner, over the client area's size.
        BitBlt(target, 0, 0, client.right - client.left, client.bottom - client.top, source, 0, 0, SRCCOPY);
        // Putting back the previous object deselects the picture, so that it can be deleted.
        SelectObject(source, previous);
        // The context goes first: a picture still selected into one cannot be deleted.
        DeleteDC(source);
        DeleteObject(picture);
    }
    EndPaint(window, &paint);
}

bool SaverApplication::RestoreDeviceObjects()
{
    return ApplyGamma();
}

bool SaverApplication::ApplyGamma()
{
    // One curve from the gamma setting is copied into red, green and blue alike, so brightness
    // changes without tinting.
    const GammaChannel channel = BuildGammaChannel(settings_.Gamma);
    D3DGAMMARAMP ramp{};
    for (std::size_t i = 0; i < channel.size(); ++i)
    {
        ramp.red[i] = channel[i];
        ramp.green[i] = channel[i];
        ramp.blue[i] = channel[i];
    }
    if (IDirect3DDevice9* device = GetDevice())
    {
        // D3DSGR_CALIBRATE has Direct3D apply the display's calibration, when one is installed, to
        // this ramp.
        device->SetGammaRamp(0, D3DSGR_CALIBRATE, &ramp);
    }
    return Application::RestoreDeviceObjects();
}

void SaverApplication::OnInputEvent(InputEvent event)
{
    switch (event.kind)
    {
        // Either mouse button ends the saver at once, whatever the settings say.
        case InputLeftButtonDown:
        case InputRightButtonDown:
            SetQuit();
            break;
        case InputMouseMoved:
            // The decision rests on ExitOnMM, the move's two positions and the time since the
            // scene loaded.
            if (MouseMoveEndsSaver(settings_.ExitOnMM, POINT{event.position.x, event.position.y},
                                   POINT{event.previousPosition.x, event.previousPosition.y},
                                   sinceLoaded_.Elapsed()))
            {
                SetQuit();
            }
            break;
        default:
            break;
    }
}
