#pragma once
// The screensaver application: created by WinMain for one mode, run, then deleted.

#include <cstdint>

#include "saver/SaverMode.h"
#include "windows.h"

class SaverApplication
{
public:
    SaverApplication();
    virtual ~SaverApplication();
    SaverApplication(const SaverApplication&) = delete;
    SaverApplication& operator=(const SaverApplication&) = delete;

    // Brings the application up for a mode: settings, the saver window, then
    // the mode's own start-up. False when the program must end (exit code 0).
    bool Create(HINSTANCE instance, SaverMode mode, int32_t parameter);
    // Runs until the user ends the screensaver; always 1.
    int Run();

    SaverMode Mode() const { return mode_; }
    int32_t Parameter() const { return parameter_; }
    HWND Window() const { return window_; }

protected:
    virtual bool LoadSettings();
    virtual INT_PTR SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    // Makes the window of the mode: none in configuration mode (true) and in
    // password-change mode (false).
    bool CreateSaverWindow();

private:
    static INT_PTR CALLBACK ForwardSettingsDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    HINSTANCE instance_ = nullptr;
    SaverMode mode_ = SaverModeFullScreen;
    int32_t parameter_ = 0;
    HWND window_ = nullptr;
};

// The application the process-wide pointer names while one exists.
SaverApplication* CurrentSaverApplication();
