#pragma once
// The snowy village screensaver: the one application the program makes.

#include "foundation/Clock.h"
#include "saver/SaverApplication.h"
#include "saver/SceneProps.h"
#include "saver/Sound.h"
#include "saver/Settings.h"

class SnowSceneApplication : public SaverApplication
{
public:
    // The one application, made on the first call and the same on later ones;
    // null when memory runs out. Deleting it lets a later call make a new one.
    static SaverApplication* Instance();
    ~SnowSceneApplication() override;

    // F4's release switches the village pass's occlusion tests on and off.
    void OnInputEvent(InputEvent event) override;

protected:
    SnowSceneApplication();

    // The shell's reader stays visible beside the scene's own keys.
    using SaverApplication::ReadSceneProps;
    void ReadSceneProps(const PropsMap& root) override;
    // Search folders, effects, the sound start-up, input again, the text
    // font again. Always true: a missing medium only loses what it gives.
    bool LoadScene() override;
    // Before each frame: the music fades in.
    bool UpdateScene() override;
    void Shutdown() override;

    // The snow scene's own settings first, then the shell's.
    bool LoadSettings() override;
    bool SaveSettings() override;
    // The snow scene's controls first; then always the shell's part, whose
    // result this is.
    INT_PTR SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;

    SnowSettings snowSettings_;
    SnowSceneProps snowProps_;
    // Started when the scene has loaded; the music's volume follows it.
    Stopwatch musicFade_;
    // The playing music; 0 when none plays.
    HSAMPLE music_ = 0;
};

// Whether the village pass runs its occlusion tests; F4 switches it.
bool OcclusionSwitch();
