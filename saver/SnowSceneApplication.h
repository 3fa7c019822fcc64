#pragma once
// The snowy village screensaver: the one application the program makes.

#include "saver/SaverApplication.h"
#include "saver/Settings.h"

class SnowSceneApplication : public SaverApplication
{
public:
    // The one application, made on the first call and the same on later ones;
    // null when memory runs out. Deleting it lets a later call make a new one.
    static SaverApplication* Instance();
    ~SnowSceneApplication() override;

protected:
    SnowSceneApplication() = default;

    // The snow scene's own settings first, then the shell's.
    bool LoadSettings() override;
    bool SaveSettings() override;
    // The snow scene's controls first; then always the shell's part, whose
    // result this is.
    INT_PTR SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;

    SnowSettings snowSettings_;
};
