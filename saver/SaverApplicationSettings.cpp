// The settings half of the saver application: the registry, and the settings
// dialog of configuration mode.

#include "saver/DirectXCheck.h"
#include "saver/Direct3DDisplayModes.h"
#include "saver/SaverApplication.h"
#include "saver/SaverStrings.h"
#include "saver/SettingsDialog.h"

bool SaverApplication::LoadSettings()
{
    return settings_.Load();
}

bool SaverApplication::SaveSettings()
{
    return settings_.Save();
}

INT_PTR SaverApplication::SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return settingsDialog_ != nullptr && settingsDialog_->HandleMessage(dialog, message, wParam, lParam)
               ? TRUE
               : FALSE;
}

bool SaverApplication::RunSettingsDialog()
{
    // The dialog makes the application's Direct3D object only while it fills
    // the mode list, and enumerates with the application's enumeration.
    Direct3DDisplayModes modes(GetEnumeration(), [this] { return LoadDirect3D(); });
    SettingsDialogActions actions;
    actions.Save = [this] { return SaveSettings(); };
    actions.VisitWebSite = [] { OpenWebPage(MainSiteLink); };
    SettingsDialog dialog(settings_, modes, std::move(actions));
    settingsDialog_ = &dialog;
    // The host's number is the dialog's parent window, 0 for none.
    HWND parent = reinterpret_cast<HWND>(static_cast<INT_PTR>(parameter_));
    const INT_PTR result =
        DialogBoxParamA(instance_, MAKEINTRESOURCEA(SettingsDialogId), parent, &ForwardSettingsDialog, 0);
    settingsDialog_ = nullptr;
    return result != -1;
}
