#pragma once
// The screensaver application: created by WinMain for one mode, run, then deleted.

#include <cstdint>

#include "saver/SaverMode.h"
#include "saver/Settings.h"
#include "windows.h"

class SettingsDialog;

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
    const Settings& GetSettings() const { return settings_; }

protected:
    // Reads the settings from the registry; false (defaults kept) when the
    // key cannot be opened.
    virtual bool LoadSettings();
    // Writes every setting to the registry; false when the key cannot be
    // opened.
    virtual bool SaveSettings();
    // The settings dialog's procedure; true when the message was handled.
    virtual INT_PTR SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // Runs the settings dialog (resource 113) modally, its parent the
    // command-line parameter; OK saves the settings.
    void RunSettingsDialog();

    Settings settings_;

    // Makes the window of the mode: none in configuration mode (true) and in
    // password-change mode (false).
    bool CreateSaverWindow();

private:
    static INT_PTR CALLBACK ForwardSettingsDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    HINSTANCE instance_ = nullptr;
    SaverMode mode_ = SaverModeFullScreen;
    int32_t parameter_ = 0;
    HWND window_ = nullptr;
    // The shell's part of the settings dialog while it runs.
    SettingsDialog* settingsDialog_ = nullptr;
};

// The application the process-wide pointer names while one exists.
SaverApplication* CurrentSaverApplication();
