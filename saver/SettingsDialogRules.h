#pragma once
// The settings dialog's rules that need no window: the gamma read-out, the
// dialog's centred place and the display-mode list with its preselection.

#include <cstdint>
#include <string>
#include <vector>

#include "saver/Settings.h"

// The size the settings dialog is centred as.
constexpr int SettingsDialogWidth = 530;
constexpr int SettingsDialogHeight = 440;

// The gamma read-out: Gamma + 100 in decimal followed by "%" ("0%" to "200%").
std::string GammaReadout(std::int32_t gamma);

struct DialogOrigin
{
    int X;
    int Y;
};

// The top-left corner that centres the settings dialog on a desktop of this
// size. A desktop narrower or lower than the dialog puts that edge at 0
// rather than off screen.
DialogOrigin CentredSettingsDialogOrigin(int desktopWidth, int desktopHeight);

// One display mode as the mode list keeps it: size, refresh rate and the
// Direct3D format's number.
struct DisplayModeRecord
{
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t RefreshRate = 0;
    std::uint32_t Format = 0;
};

// The display modes of one adapter, in enumeration order.
struct AdapterDisplayModes
{
    std::uint32_t Ordinal = 0;
    std::vector<DisplayModeRecord> Modes;
};

struct DisplayModeItem
{
    std::string Text;  // for example "800x600x32bit"
    DisplayModeRecord Mode;
};

struct DisplayModeList
{
    std::vector<DisplayModeItem> Items;
    int Selection = -1;  // index into Items, -1 when nothing is selected
};

// Bits per pixel of a Direct3D format number.
using FormatBitsFunction = std::uint32_t (*)(std::uint32_t format);

// The text of a mode's list item.
std::string DisplayModeText(const DisplayModeRecord& mode, FormatBitsFunction formatBits);

// The mode list: every mode above 640 x 480 of every adapter, one item per
// text (the first adapter's record wins), and the selection: the settings'
// own mode on the settings' adapter, else the desktop mode, else the last
// 800 x 600 x 16 mode.
DisplayModeList BuildDisplayModeList(const std::vector<AdapterDisplayModes>& adapters,
                                     const Settings& settings, const DisplayModeRecord& desktopMode,
                                     FormatBitsFunction formatBits);
