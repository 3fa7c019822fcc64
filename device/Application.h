#pragma once
// The engine's application base: the Direct3D object and device for one
// window, display settings, device creation, loss and reset, the registries
// of device objects and message listeners, and the vertex-declaration cache.
// Exactly one exists at a time, published as CurrentApplication.

#include "d3d9.h"
#include "device/CurrentDevice.h"
#include "device/DeviceEnumeration.h"
#include "device/DeviceObject.h"
#include "device/DeviceSettings.h"
#include "device/MessageListener.h"
#include "device/VertexFormat.h"
#include "foundation/OrderedMap.h"
#include "foundation/Rect.h"
#include "windows.h"

class Application
{
public:
    Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    // Invalidates the device objects (when restored) and releases the device and the Direct3D object.
    virtual ~Application();

    // Hands the message to every listener, then handles it.
    virtual LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Restore on every registered object; true only when all succeeded.
    virtual bool RestoreDeviceObjects();
    // Empties the declaration cache, then Invalidate on every registered object.
    virtual bool InvalidateDeviceObjects();

    // Loads Direct3D, enumerates the devices and finds the best fullscreen and
    // windowed settings for the window. False when any of that fails.
    bool Create(HINSTANCE instance, HWND window);
    // Stores the settings as the windowed or the fullscreen choice (by their windowed flag).
    void SetDeviceSettings(const DeviceSettings& settings);
    // Releases any device and creates one with the fullscreen or windowed choice.
    bool SetMode(bool fullscreen);
    bool CreateDevice();
    // Once per frame: true when a frame may be drawn (a lost device still
    // draws); resets a device that can be reset.
    bool CheckDevice();
    bool CheckWindowSize();
    bool ResetDevice();
    void BuildPresentParameters();
    void ReleaseDevice();

    HWND GetWindow() const { return window_; }
    bool IsWindowed() const { return windowed_; }
    bool IsActive() const { return active_; }
    bool IsQuitting() const { return quit_; }
    const D3DDISPLAYMODE& GetDesktopMode() const { return desktopMode_; }
    bool GetAdapterDisplayMode(D3DDISPLAYMODE& mode) const;
    // Windowed: the client rectangle (x, y, width, height); fullscreen: 0, 0 and the fullscreen mode's size.
    Rect GetRenderArea() const;
    bool SupportsOcclusionQueries() const { return supportsOcclusionQueries_; }
    bool SupportsPointSize() const { return supportsPointSize_; }
    bool SupportsVertexPointSize() const { return supportsVertexPointSize_; }
    // The cached declaration of the format, made on first use; null when the
    // device refuses it. The application keeps it.
    IDirect3DVertexDeclaration9* GetVertexDeclaration(const VertexFormat& format);

    IDirect3D9* GetDirect3D() const { return direct3d_; }
    IDirect3DDevice9* GetDevice() const { return device_; }
    DeviceEnumeration& GetEnumeration() { return enumeration_; }
    const DeviceSettings& GetCurrentSettings() const { return currentSettings_; }
    const DeviceSettings& GetFullscreenSettings() const { return fullscreenSettings_; }
    const DeviceSettings& GetWindowedSettings() const { return windowedSettings_; }
    const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return presentParameters_; }
    const D3DSURFACE_DESC& GetBackBufferDesc() const { return backBufferDesc_; }

    void AddDeviceObject(DeviceObject* object) { deviceObjects_.Insert(object); }
    void RemoveDeviceObject(DeviceObject* object) { deviceObjects_.Erase(object); }
    void AddListener(MessageListener* listener) { listeners_.Insert(listener); }
    void RemoveListener(MessageListener* listener) { listeners_.Erase(listener); }

protected:
    // Loads "d3d9.dll" and makes the Direct3D object; null when the library,
    // its entry point or the object is missing. The library stays loaded.
    virtual IDirect3D9* LoadDirect3D();
    // For the application built on this one: its own reasons to end the run,
    // and its own start as the active window.
    void SetQuit() { quit_ = true; }
    void SetActive(bool active) { active_ = active; }

private:
    void ReadBackBufferDesc();
    // Invalidates the objects unless they stand invalidated already with nothing made since.
    void InvalidateBeforeReset();
    // After a restore pass: set the restored flag, or invalidate everything again.
    void FinishRestore(bool restored);
    void ProbeCapabilities();
    void ReleaseDirect3D();
    void OnSize(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Quit(bool postQuitMessage);
    void ClearDeclarationCache();

    DeviceEnumeration enumeration_;
    DeviceSettings currentSettings_;
    DeviceSettings fullscreenSettings_;
    DeviceSettings windowedSettings_;
    D3DPRESENT_PARAMETERS presentParameters_{};
    HINSTANCE instance_ = nullptr;
    HWND window_ = nullptr;
    IDirect3D9* direct3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    D3DSURFACE_DESC backBufferDesc_{};
    D3DDISPLAYMODE desktopMode_{};
    bool windowed_ = true;
    bool active_ = false;
    bool quit_ = false;
    bool supportsOcclusionQueries_ = false;
    bool supportsPointSize_ = false;
    bool supportsVertexPointSize_ = false;
    OrderedMap<VertexFormat, IDirect3DVertexDeclaration9*, VertexFormatOrder> declarationCache_;
    LONG windowStyle_ = 0;
    RECT windowRect_{};
    RECT clientRect_{};
    bool minimized_ = false;
    bool maximized_ = false;
    bool restored_ = false;
    // A restore failed and the objects stand invalidated; one may have made a
    // resource lazily since, so they are invalidated again before a reset.
    bool restoreFailed_ = false;
    // Plain pointers; nothing is owned.
    OrderedMap<DeviceObject*> deviceObjects_;
    OrderedMap<MessageListener*> listeners_;
};
