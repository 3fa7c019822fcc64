#pragma once
// The screensaver application: the engine's application with the saver
// window, its messages and quit rules, the message and frame loop and the
// frame's outer steps. Created by WinMain for one mode, run, then deleted.

#include <cstdint>
#include <memory>

#include "data/FileRef.h"
#include "data/MediaArchive.h"
#include "device/Application.h"
#include "device/InputDevice.h"
#include "device/InputEvent.h"
#include "foundation/Clock.h"
#include "foundation/Color.h"
#include "render/Camera.h"
#include "saver/CameraPathTour.h"
#include "saver/SaverMode.h"
#include "saver/SceneProps.h"
#include "saver/Settings.h"
#include "scene/FreeCamera.h"
#include "scene/SceneLoadOptions.h"
#include "windows.h"

class PropsMap;
class SettingsDialog;
class Scene;
class TextBox;
class Texture;

class SaverApplication : public Application, public InputListener
{
public:
    SaverApplication();
    ~SaverApplication() override;

    // Brings the application up for a mode: settings, the saver window, then
    // the mode's own start-up. False when the program must end (exit code 0).
    bool Create(HINSTANCE instance, SaverMode mode, int32_t parameter);
    // Runs until the user ends the screensaver; always 1.
    int Run();
    // One frame: device check, clear, begin, the frame's content, end,
    // present. False (nothing drawn or presented) when the device check failed.
    bool RenderFrame();

    // The saver window's messages go here first.
    LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    // After every device creation and reset: the gamma ramp, then the device objects.
    bool RestoreDeviceObjects() override;
    // Buttons always end the screensaver, mouse movement only when asked for.
    void OnInputEvent(InputEvent event) override;

    SaverMode Mode() const { return mode_; }
    int32_t Parameter() const { return parameter_; }
    HWND Window() const { return window_; }
    const Settings& GetSettings() const { return settings_; }
    const Color& GetClearColor() const { return clearColor_; }

    // A media file by its path below the working folder: a loose disk file of
    // that path first (letter case ignored), else the media archive's member.
    FileRef MediaRef(const String& path);

    // Full-area quads over the render area, drawn without depth test or fog:
    // a picture at an opacity, and black at an opacity.
    void DrawScreenImage(Texture* texture, float opacity);
    void DrawFade(float opacity);
    // A whole frame of the loading screen: black, the picture (when there is
    // one) at the opacity, presented.
    void DrawLoadingScreen(Texture* texture, float opacity);

protected:
    // Keyboard and mouse: shared with other programs, only while in front.
    static constexpr DWORD kInputCooperation = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND;

    // The frame's scene work: the update before each frame, and the scene's
    // own content inside it.
    virtual bool UpdateScene() { return true; }
    virtual bool RenderSceneContent() { return true; }
    virtual bool LoadScene() { return true; }
    // Reads "Media/Scene.props": the shell's keys, then the scene's own
    // (the overload below, given the parsed document). A missing file
    // changes nothing.
    void ReadSceneProps();
    virtual void ReadSceneProps(const PropsMap&) {}
    // The settings dialog's procedure; true when the message was handled.
    virtual INT_PTR SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    virtual void Shutdown() {}
    // Once per loop iteration, after the input events.
    virtual void UpdateInput();
    virtual void Finish() {}
    // Reads the settings from the registry; false (defaults kept) when the
    // key cannot be opened.
    virtual bool LoadSettings();
    // Writes every setting to the registry; false when the key cannot be
    // opened.
    virtual bool SaveSettings();
    virtual void OnCameraPathChanged() {}
    // Runs the settings dialog (resource 113) modally, its parent the
    // command-line parameter; OK saves the settings. False when the dialog
    // could not be shown at all (no display).
    bool RunSettingsDialog();

    // Makes the window of the mode: none in configuration mode (true) and in
    // password-change mode (false).
    bool CreateSaverWindow();
    // The saver window's own handling before the application's.
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Sets the gamma ramp from the settings, then restores the device objects.
    bool ApplyGamma();

    Settings settings_;
    Color clearColor_ = Color::FromRgbBytes(100, 0, 0);
    // Mouse movement is ignored for the first second after the scene has loaded.
    Stopwatch sinceLoaded_;
    InputDevice inputDevice_;

    MediaArchive mediaArchive_;
    String mediaRoot_ = "Media";
    SceneProps sceneProps_;
    std::unique_ptr<Scene> skyBox_;
    // Where the eye stands before any camera path places it.
    Vector3 initialEye_{0.0f, 0.0f, 0.0f};
    bool fogEnable_ = false;
    // The eye the camera paths move; the camera takes its view from it.
    FreeCamera freeCamera_;
    CameraPathTour tour_{freeCamera_};
    Camera camera_;
    // Render-area width / 1024: the overlays' scale.
    float screenScale_ = 1.0f;
    // The overlays, shown when the settings ask for them.
    std::unique_ptr<TextBox> frameRateBox_;
    std::unique_ptr<TextBox> clockBox_;
    Stopwatch frameRateText_;

private:
    static LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK ForwardSettingsDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    // Preview start-up: waits for the window's 500 ms timer.
    void WaitForPreviewStart();
    // Full screen: the display mode, with fallbacks. False when a mode was
    // found but could not be set.
    bool SetFullscreenMode();
    void PaintPreview(HWND window);
    void RunPreview();
    void RunFullscreen();
    // Takes the window's waiting messages while the run goes on.
    void PumpMessages();

    // The places of the start-up and frame content, which the scene fills in.
    bool CreateContent();
    // Places and shows the frame-rate and clock boxes the settings ask for.
    void CreateOverlays();
    void UpdateOverlayTexts(std::uint32_t frameRate);
    void StepCamera();
    void DrawSceneContent();

    HINSTANCE instance_ = nullptr;
    // The saver window; the device framework learns it only when Direct3D is made.
    HWND window_ = nullptr;
    bool previewWait_ = false;
    SaverMode mode_ = SaverModeFullScreen;
    int32_t parameter_ = 0;
    bool classRegistered_ = false;
    // The shell's part of the settings dialog while it runs.
    SettingsDialog* settingsDialog_ = nullptr;
};

// The default scene load options, except that nothing is written beside the
// media (no normal maps saved).
SceneLoadOptions SaverSceneLoadOptions();

// The application the process-wide pointer names while one exists.
SaverApplication* CurrentSaverApplication();
