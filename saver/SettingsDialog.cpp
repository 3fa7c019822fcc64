/*
 * Runs the settings dialog, the snow scene's settings page and the About box. SettingsDialog
 * copies the held Settings into the controls on WM_INITDIALOG, then updates one Settings field per
 * control as commands or track-bar notifications arrive. On OK it reads the chosen display mode
 * from the combo box, runs the Save action and ends the dialog. The mode list comes from the
 * display-mode source, which Initialise opens and closes around each fill. The combo items point
 * into items_, so that vector must not change while the list shows them. A file-wide handle keeps
 * the dialog window so the About box can place itself beside it.
 */
#include "saver/SettingsDialog.h"

#include <string>

#include "commctrl.h"

namespace
{

// Controls of the settings dialog.
constexpr int ModeList = 1011;
constexpr int UseDesktopBox = 1012;
constexpr int VolumeBar = 1020;
constexpr int MusicBox = 1021;
constexpr int VolumeLabel = 1023;
constexpr int ShowFpsBox = 1044;
constexpr int ExitOnMouseMoveBox = 1045;
constexpr int GammaBar = 1046;
constexpr int GammaReadoutText = 1118;
constexpr int VisitButton = 1061;
constexpr int AboutButton = 1062;
constexpr int RestoreDefaultsButton = 1063;
constexpr int TwelveHourRadio = 1111;
constexpr int TwentyFourHourRadio = 1112;
constexpr int ShowTimeBox = 1119;
// Controls of the snow scene.
constexpr int UseShadersBox = 1008;
constexpr int LessSnowBox = 1010;
constexpr int NormalSnowBox = 1013;
constexpr int LotsOfSnowBox = 1014;

// Combo items this long or longer are never compared.
constexpr LRESULT LongestComparedText = 200;

// Only Initialise sets this, and nothing clears it, so Window returns the last settings dialog
// shown.
HWND settingsDialogWindow = nullptr;

UINT CheckState(bool checked)
{
    return checked ? BST_CHECKED : BST_UNCHECKED;
}

bool IsChecked(HWND dialog, int id)
{
    // Only BST_CHECKED counts; an indeterminate box reads as unchecked.
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void EnableControl(HWND dialog, int id, bool enable)
{
    EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE);
}

std::int32_t TrackBarPosition(HWND dialog, int id)
{
    // The position lies in the range ShowSettings set: -100..100 for gamma, 0..100 for volume.
    return static_cast<std::int32_t>(SendDlgItemMessageA(dialog, id, TBM_GETPOS, 0, 0));
}

// Track-bar settings are posted: the bar takes them once the dialog runs its
// messages.
void PostToControl(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    PostMessageA(GetDlgItem(dialog, id), message, wParam, lParam);
}

}  // namespace

LONG_PTR GetComboSelectionData(HWND dialog, int id)
{
    // With no selection the data reads as 0, which Confirm takes as a null mode, so the held size
    // and depth stay.
    const LRESULT selection = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
    if (selection == CB_ERR)
    {
        return 0;
    }
    return static_cast<LONG_PTR>(
        SendDlgItemMessageA(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(selection), 0));
}

bool ComboContainsText(HWND dialog, int id, const String& text)
{
    const LRESULT count = SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0);
    // CB_GETCOUNT returns CB_ERR, a negative value, on failure, so the loop then runs no times and
    // the result is false.
    for (LRESULT item = 0; item < count; ++item)
    {
        const LRESULT length = SendDlgItemMessageA(dialog, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(item), 0);
        // A negative length is CB_ERR for a bad index.
        if (length < 0 || length >= LongestComparedText)
        {
            continue;
        }
        // The buffer has one byte extra for the terminating null that CB_GETLBTEXT writes; the
        // resize then drops it so the comparison sees the text alone.
        std::string itemText(static_cast<std::size_t>(length) + 1, '\0');
        SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(item),
                            reinterpret_cast<LPARAM>(itemText.data()));
        itemText.resize(static_cast<std::size_t>(length));
        if (text.EqualsText(itemText.c_str()))
        {
            return true;
        }
    }
    return false;
}

// Either action callback may be empty; each use checks it before calling.
SettingsDialog::SettingsDialog(Settings& settings, DisplayModeSource& modes, SettingsDialogActions actions)
    : settings_(settings), modes_(modes), actions_(std::move(actions))
{
}

HWND SettingsDialog::Window()
{
    return settingsDialogWindow;
}

bool SettingsDialog::HandleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
        case WM_INITDIALOG:
            return Initialise(dialog, true);
        case WM_COMMAND:
            return HandleCommand(dialog, LOWORD(wParam));
        case WM_NOTIFY:
        {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            // The control id comes from the notification header; with a null lParam, wParam's id
            // is used instead.
            const UINT_PTR from = header != nullptr ? header->idFrom : static_cast<UINT_PTR>(wParam);
            if (from == static_cast<UINT_PTR>(VolumeBar))
            {
                // Volume reuses HandleCommand's VolumeBar case, which reads the bar's position.
                return HandleCommand(dialog, VolumeBar);
            }
            if (from == static_cast<UINT_PTR>(GammaBar))
            {
                // Gamma is read on every notification, and the readout follows at once.
                settings_.Gamma = TrackBarPosition(dialog, GammaBar);
                ShowGamma(dialog);
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}

bool SettingsDialog::Initialise(HWND dialog, bool firstTime)
{
    // Recorded first, so Window names this dialog even when the device check below ends it.
    settingsDialogWindow = dialog;
    // On failure the dialog is ended with 0 before any control is filled, and false is returned.
    if (!modes_.Open())
    {
        MessageBoxA(nullptr, "Cannot initialize D3D, please reinstall DX9", "Error", MB_OK);
        EndDialog(dialog, 0);
        return false;
    }
    ShowSettings(dialog);
    const DisplayModeRecord desktopMode = modes_.DesktopMode();
    // Only the first call centres the window; Restore Defaults calls again with false, so the
    // window stays where the user moved it.
    if (firstTime)
    {
        const DialogOrigin origin = CentredSettingsDialogOrigin(static_cast<int>(desktopMode.Width),
                                                                static_cast<int>(desktopMode.Height));
        SetWindowPos(dialog, nullptr, origin.X, origin.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    FillModeList(dialog, desktopMode, modes_.EnumerateModes());
    // The source is open only while the list is built.
    modes_.Close();
    return true;
}

void SettingsDialog::ShowSettings(HWND dialog) const
{
    // These are posted, not sent, so the bar receives them in order once the dialog runs its
    // messages: maximum, minimum, then a position inside that range.
    PostToControl(dialog, GammaBar, TBM_SETRANGEMAX, TRUE, 100);
    PostToControl(dialog, GammaBar, TBM_SETRANGEMIN, TRUE, -100);
    PostToControl(dialog, GammaBar, TBM_SETPOS, TRUE, settings_.Gamma);
    // ShowGamma reads settings_.Gamma, not the bar, so the readout is right before the posted
    // position arrives.
    ShowGamma(dialog);
    PostToControl(dialog, VolumeBar, TBM_SETRANGEMAX, TRUE, 100);
    PostToControl(dialog, VolumeBar, TBM_SETRANGEMIN, TRUE, 0);
    PostToControl(dialog, VolumeBar, TBM_SETPOS, TRUE, settings_.Volume);

    // TimeStyle true selects the 24-hour radio button.
    CheckRadioButton(dialog, TwelveHourRadio, TwentyFourHourRadio,
                     settings_.TimeStyle ? TwentyFourHourRadio : TwelveHourRadio);
    CheckDlgButton(dialog, ShowTimeBox, CheckState(settings_.ShowTime));
    EnableControl(dialog, TwelveHourRadio, settings_.ShowTime);
    EnableControl(dialog, TwentyFourHourRadio, settings_.ShowTime);
    CheckDlgButton(dialog, MusicBox, CheckState(settings_.Music));
    CheckDlgButton(dialog, ShowFpsBox, CheckState(settings_.ShowFps));
    CheckDlgButton(dialog, ExitOnMouseMoveBox, CheckState(settings_.ExitOnMM));
    CheckDlgButton(dialog, UseDesktopBox, CheckState(settings_.UseDesktop));
    // The mode list is usable only when the desktop mode is not used.
    EnableControl(dialog, ModeList, !settings_.UseDesktop);
}

void SettingsDialog::FillModeList(HWND dialog, const DisplayModeRecord& desktopMode,
                                  const std::vector<AdapterDisplayModes>& adapters)
{
    // Emptying the combo first means a refill from Restore Defaults does not add each item twice.
    // It also means no combo item still points into the items_ that is replaced next.
    SendDlgItemMessageA(dialog, ModeList, CB_RESETCONTENT, 0, 0);
    const DisplayModeList list = BuildDisplayModeList(adapters, settings_, desktopMode, modes_.FormatBits());
    // items_ owns the texts and modes that the combo's item data point at; the pointers stay valid
    // until the next fill.
    items_ = list.Items;
    for (std::size_t i = 0; i < items_.size(); ++i)
    {
        const LRESULT index = SendDlgItemMessageA(dialog, ModeList, CB_ADDSTRING, 0,
                                                  reinterpret_cast<LPARAM>(items_[i].Text.c_str()));
        // A negative index (CB_ERR or CB_ERRSPACE) means no item was added, so no data is
        // attached.
        if (index < 0)
        {
            continue;
        }
        SendDlgItemMessageA(dialog, ModeList, CB_SETITEMDATA, static_cast<WPARAM>(index),
                            reinterpret_cast<LPARAM>(&items_[i].Mode));
        // The item is addressed by the index CB_ADDSTRING returned, which differs from i when the
        // combo sorts its items.
        if (static_cast<int>(i) == list.Selection)
        {
            SendDlgItemMessageA(dialog, ModeList, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        }
    }
}

void SettingsDialog::ShowGamma(HWND dialog) const
{
    SetDlgItemTextA(dialog, GammaReadoutText, GammaReadout(settings_.Gamma).c_str());
}

void SettingsDialog::Confirm(HWND dialog)
{
    // The item data is the pointer FillModeList stored into items_; 0 leaves size and depth as
    // held.
    const auto* mode = reinterpret_cast<const DisplayModeRecord*>(GetComboSelectionData(dialog, ModeList));
    if (mode != nullptr)
    {
        settings_.Width = static_cast<std::int32_t>(mode->Width);
        settings_.Height = static_cast<std::int32_t>(mode->Height);
        settings_.Depth = static_cast<std::int32_t>(modes_.FormatBits()(mode->Format));
    }
    // OK always resets the adapter to 0, whatever was loaded.
    settings_.Adapter = 0;
    // Without a Save action, OK closes the dialog with the changes only in the held Settings.
    if (actions_.Save)
    {
        actions_.Save();
    }
    EndDialog(dialog, IDOK);
}

bool SettingsDialog::HandleCommand(HWND dialog, int id)
{
    switch (id)
    {
        case IDOK:
            Confirm(dialog);
            return true;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return true;
        case UseDesktopBox:
            settings_.UseDesktop = IsChecked(dialog, UseDesktopBox);
            CheckDlgButton(dialog, UseDesktopBox, CheckState(settings_.UseDesktop));
            EnableControl(dialog, ModeList, !settings_.UseDesktop);
            return true;
        case VolumeBar:
            settings_.Volume = TrackBarPosition(dialog, VolumeBar);
            return true;
        case MusicBox:
            settings_.Music = IsChecked(dialog, MusicBox);
            CheckDlgButton(dialog, MusicBox, CheckState(settings_.Music));
            // The volume bar and its label stay enabled while music or sound is on; no box here
            // changes Sound.
            EnableControl(dialog, VolumeBar, settings_.Music || settings_.Sound);
            EnableControl(dialog, VolumeLabel, settings_.Music || settings_.Sound);
            return true;
        case ShowFpsBox:
            settings_.ShowFps = IsChecked(dialog, ShowFpsBox);
            return true;
        case ExitOnMouseMoveBox:
            settings_.ExitOnMM = IsChecked(dialog, ExitOnMouseMoveBox);
            return true;
        case VisitButton:
            if (actions_.VisitWebSite)
            {
                actions_.VisitWebSite();
            }
            return true;
        case AboutButton:
            // The About box is modal over this dialog, and AboutDialogProc places it relative to
            // this dialog.
            DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(AboutDialogId), dialog,
                            &AboutDialogProc, 0);
            return true;
        case RestoreDefaultsButton:
            // Every shell setting is replaced, and then the controls and mode list are refilled;
            // nothing is saved until OK.
            settings_ = Settings::RestoredDefaults();
            return Initialise(dialog, false);
        case TwelveHourRadio:
            // Both radios write TimeStyle: 24-hour when the 12-hour button is cleared or the
            // 24-hour button is set.
            settings_.TimeStyle = !IsChecked(dialog, TwelveHourRadio);
            return true;
        case TwentyFourHourRadio:
            settings_.TimeStyle = IsChecked(dialog, TwentyFourHourRadio);
            return true;
        case ShowTimeBox:
            settings_.ShowTime = IsChecked(dialog, ShowTimeBox);
            EnableControl(dialog, TwelveHourRadio, settings_.ShowTime);
            EnableControl(dialog, TwentyFourHourRadio, settings_.ShowTime);
            return true;
        default:
            return false;
    }
}

SnowSettingsDialog::SnowSettingsDialog(SnowSettings& settings) : settings_(settings) {}

void SnowSettingsDialog::ShowSnowQuality(HWND dialog) const
{
    // For 0, 1 or 2 exactly one box is checked; any other value leaves all three clear.
    CheckDlgButton(dialog, LessSnowBox, CheckState(settings_.SnowQuality == 0));
    CheckDlgButton(dialog, NormalSnowBox, CheckState(settings_.SnowQuality == 1));
    CheckDlgButton(dialog, LotsOfSnowBox, CheckState(settings_.SnowQuality == 2));
}

// Unlike SettingsDialog, this handler returns no result and saves nothing; the snow settings
// change as the boxes do.
void SnowSettingsDialog::HandleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
    {
        CheckDlgButton(dialog, UseShadersBox, CheckState(settings_.UseShaders));
        ShowSnowQuality(dialog);
    }
    else if (message == WM_COMMAND)
    {
        switch (LOWORD(wParam))
        {
            case UseShadersBox:
                settings_.UseShaders = IsChecked(dialog, UseShadersBox);
                break;
            case LessSnowBox:
                settings_.SnowQuality = 0;
                ShowSnowQuality(dialog);
                break;
            case NormalSnowBox:
                settings_.SnowQuality = 1;
                ShowSnowQuality(dialog);
                break;
            case LotsOfSnowBox:
                settings_.SnowQuality = 2;
                ShowSnowQuality(dialog);
                break;
            // These values repeat the SnowSettings member defaults by hand and must be kept in
            // step with them.
            case RestoreDefaultsButton:
                settings_.SnowQuality = 1;
                settings_.UseShaders = true;
                ShowSnowQuality(dialog);
                CheckDlgButton(dialog, UseShadersBox, BST_CHECKED);
                break;
            default:
                break;
        }
    }
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
    {
        // With no settings dialog, or no rectangle for it, the About box stays where its template
        // puts it.
        const HWND settings = SettingsDialog::Window();
        RECT settingsRect{};
        if (settings != nullptr && GetWindowRect(settings, &settingsRect))
        {
            // The box is placed 140 pixels right of and 150 below the settings dialog's top-left
            // corner, inserted after it in the z-order.
            SetWindowPos(dialog, settings, settingsRect.left + 140, settingsRect.top + 150, 0, 0, SWP_NOSIZE);
        }
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL))
    {
        // The dialog's result is the id of the button that closed it.
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}
