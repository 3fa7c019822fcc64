#pragma once
// The settings dialog (resource 113) and the About dialog (resource 106):
// their procedures over the settings they edit.

#include <functional>
#include <vector>

#include "foundation/String.h"
#include "saver/Settings.h"
#include "saver/SettingsDialogRules.h"
#include "windows.h"

constexpr int SettingsDialogId = 113;
constexpr int AboutDialogId = 106;

// Where the settings dialog gets its display modes from: a Direct3D object
// that lives only while the list is filled.
class DisplayModeSource
{
public:
    virtual ~DisplayModeSource() = default;
    // Makes the Direct3D object; false when it cannot be made.
    virtual bool Open() = 0;
    // The default adapter's current display mode.
    virtual DisplayModeRecord DesktopMode() = 0;
    // Every adapter's display modes, in enumeration order.
    virtual std::vector<AdapterDisplayModes> EnumerateModes() = 0;
    // Releases the Direct3D object.
    virtual void Close() = 0;
    // Bits per pixel of a format (needs no Direct3D object).
    virtual FormatBitsFunction FormatBits() const = 0;
};

// The item data of the combo box's current selection; 0 when nothing is
// selected.
LONG_PTR GetComboSelectionData(HWND dialog, int id);
// Whether an item of the combo box has exactly this text (items of 200
// characters or more are skipped).
bool ComboContainsText(HWND dialog, int id, const String& text);

// What the settings dialog's buttons do outside the dialog.
struct SettingsDialogActions
{
    std::function<bool()> Save;          // writes every setting (the application's SaveSettings)
    std::function<void()> VisitWebSite;  // opens the maker's web site
};

// The settings dialog's own procedure over the shell's settings.
class SettingsDialog
{
public:
    SettingsDialog(Settings& settings, DisplayModeSource& modes, SettingsDialogActions actions);
    SettingsDialog(const SettingsDialog&) = delete;
    SettingsDialog& operator=(const SettingsDialog&) = delete;

    // True when the message was handled.
    bool HandleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    // The settings dialog's window while it runs (the About dialog is placed by
    // it).
    static HWND Window();

private:
    // The initialisation run on WM_INITDIALOG and after "Restore Defaults".
    bool Initialise(HWND dialog, bool firstTime);
    void ShowSettings(HWND dialog) const;
    void FillModeList(HWND dialog, const DisplayModeRecord& desktopMode,
                      const std::vector<AdapterDisplayModes>& adapters);
    bool HandleCommand(HWND dialog, int id);
    void Confirm(HWND dialog);
    void ShowGamma(HWND dialog) const;

    Settings& settings_;
    DisplayModeSource& modes_;
    SettingsDialogActions actions_;
    // The records the mode list's items point to; replaced only after the list
    // was emptied.
    std::vector<DisplayModeItem> items_;
};

// The snow scene's part of the settings dialog: its own controls, handled
// before the shell's part, which then always runs and gives the result.
class SnowSettingsDialog
{
public:
    explicit SnowSettingsDialog(SnowSettings& settings);

    void HandleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void ShowSnowQuality(HWND dialog) const;

    SnowSettings& settings_;
};

// The About dialog's procedure: placed over the settings dialog, closed by OK
// or Cancel.
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
