#pragma once
// Dialogs as data: templates (controls with kind, id, rectangle and text) and
// the state of each control, changed by control messages exactly as the
// platform's controls change. No window system here: the GTK binding shows
// this state, and tests drive it directly.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commctrl.h"
#include "windows.h"

namespace varnholm::win32
{

enum class ControlKind
{
    Button,         // push button
    DefaultButton,  // push button answering Enter
    CheckBox,       // automatic check box: a click toggles it
    Radio,          // automatic radio button: a click checks it and clears the others of its group
    ComboBox,       // drop-down list
    TrackBar,       // horizontal slider
    Static,         // text
    GroupBox,       // labelled frame
    Picture,        // a bitmap resource; the text is its id
};

struct ControlTemplate
{
    ControlKind kind = ControlKind::Static;
    int id = -1;  // -1: no id (labels, frames, pictures)
    RECT rect{};  // in the dialog's client area, pixels
    std::string text;
    bool groupStart = false;  // starts a new radio group
};

struct DialogTemplate
{
    std::string caption;
    int width = 0;
    int height = 0;
    std::vector<ControlTemplate> controls;
};

// Reads a dialog template. The text format, one record a line ('#' starts a
// comment line):
//   dialog <width> <height> "<caption>"                  first record
//   <kind> <id> <x> <y> <width> <height> "<text>" [group]
// kinds: button, default-button, checkbox, radio, combobox, trackbar, static,
// groupbox, picture; id -1 for none; in the text \" is a quote, \\ a backslash
// and \n a line break. Nothing (and the reason in `error`) when malformed.
std::optional<DialogTemplate> ParseDialogTemplate(std::string_view text, std::string* error = nullptr);

// The live state of one control.
struct ControlState
{
    ControlTemplate form;
    HWND handle = nullptr;
    UINT check = BST_UNCHECKED;
    std::string text;
    LONG rangeMin = 0;
    LONG rangeMax = 100;
    LONG position = 0;
    std::vector<std::pair<std::string, LRESULT>> items;  // combo box: text and item data
    int selection = -1;
};

ControlState MakeControlState(const ControlTemplate& form);

// Applies a control message to a control's state, as the platform's control
// would; `changed` tells whether what the control shows changed. Messages a
// control does not know answer 0.
LRESULT ApplyControlMessage(ControlState& control, UINT message, WPARAM wParam, LPARAM lParam, bool& changed);

// Whether a control shows a check state (check boxes and radio buttons).
bool IsCheckable(ControlKind kind);

}  // namespace varnholm::win32
