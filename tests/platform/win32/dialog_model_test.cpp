// Dialog templates and the control model, without any window.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/win32/dialog_model.h"

namespace
{

using varnholm::win32::ApplyControlMessage;
using varnholm::win32::ControlKind;
using varnholm::win32::ControlState;
using varnholm::win32::ControlTemplate;
using varnholm::win32::MakeControlState;
using varnholm::win32::ParseDialogTemplate;

// Reads the whole file from the dialogs folder under VARNHOLM_INTERFACE_RESOURCES; a missing file
// gives an empty string, and the parser refuses empty text, as the damaged cases below show.
std::string ProgramTemplate(const std::string& name)
{
    std::ifstream in(std::string(VARNHOLM_INTERFACE_RESOURCES) + "/dialogs/" + name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The template sets only the kind and the id; every other field keeps its default.
ControlState Control(ControlKind kind)
{
    ControlTemplate form;
    form.kind = kind;
    form.id = 10;
    return MakeControlState(form);
}

// The changed flag is thrown away here; tests that check it call ApplyControlMessage themselves.
LRESULT Send(ControlState& control, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    bool changed = false;
    return ApplyControlMessage(control, message, wParam, lParam, changed);
}

TEST(DialogTemplate, ReadsControlsWithTheirKindsAndEscapes)
{
    std::string error;
    const auto form = ParseDialogTemplate(
        "# comment\n"
        "dialog 300 200 \"Caption\"\n"
        "static -1 1 2 30 40 \"say \\\"hi\\\"\\nand \\\\ more\"\n"
        "radio 7 0 0 10 10 \"R\" group\n"
        "default-button 1 5 6 7 8 \"OK\"\n",
        &error);
    ASSERT_TRUE(form.has_value()) << error;
    EXPECT_EQ(form->caption, "Caption");
    EXPECT_EQ(form->width, 300);
    ASSERT_EQ(form->controls.size(), 3u);
    EXPECT_EQ(form->controls[0].text, "say \"hi\"\nand \\ more");
    EXPECT_EQ(form->controls[0].rect.right, 31);
    EXPECT_EQ(form->controls[0].rect.bottom, 42);
    EXPECT_TRUE(form->controls[1].groupStart);
    EXPECT_EQ(form->controls[2].kind, ControlKind::DefaultButton);
}

TEST(DialogTemplate, RefusesDamagedTemplatesWithALineNumber)
{
    // Every case breaks one rule: empty text, a control before the dialog line, a zero width, an
    // unknown kind, a non-numeric id, a negative size, an unclosed quote, an unknown flag, or a
    // word after the group flag. Each must fail with an error that names a line.
    const char* damaged[] = {
        "",
        "button 1 0 0 1 1 \"x\"",
        "dialog 0 100 \"zero width\"",
        "dialog 10 10 \"x\"\nslider 1 0 0 1 1 \"x\"",
        "dialog 10 10 \"x\"\nbutton one 0 0 1 1 \"x\"",
        "dialog 10 10 \"x\"\nbutton 1 0 0 -1 1 \"x\"",
        "dialog 10 10 \"x\"\nbutton 1 0 0 1 1 \"unterminated",
        "dialog 10 10 \"x\"\nbutton 1 0 0 1 1 \"x\" grouped",
        "dialog 10 10 \"x\"\nbutton 1 0 0 1 1 \"x\" group extra",
    };
    for (const char* text : damaged)
    {
        std::string error;
        EXPECT_FALSE(ParseDialogTemplate(text, &error).has_value()) << text;
        EXPECT_NE(error.find("line"), std::string::npos) << text;
    }
}

TEST(DialogTemplate, TheProgramsDialogsHaveTheirControls)
{
    // These are the template files the program reads, so the checks fail as soon as a shipped
    // dialog loses one of the ids listed here.
    const auto directx = ParseDialogTemplate(ProgramTemplate("directx.dlg"));
    ASSERT_TRUE(directx.has_value());
    EXPECT_EQ(directx->caption, "Error");
    std::set<int> ids;
    for (const auto& control : directx->controls)
        ids.insert(control.id);
    EXPECT_TRUE(ids.contains(1) && ids.contains(2));

    const auto settings = ParseDialogTemplate(ProgramTemplate("settings.dlg"));
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->caption, "Varnholm 3D Screensaver Settings");
    ids.clear();
    for (const auto& control : settings->controls)
        ids.insert(control.id);
    for (int id : {1,    2,    1008, 1010, 1013, 1014, 1011, 1012, 1020, 1021, 1023,
                   1044, 1045, 1046, 1106, 1118, 1061, 1062, 1063, 1111, 1112, 1119})
    {
        EXPECT_TRUE(ids.contains(id)) << id;
    }

    const auto about = ParseDialogTemplate(ProgramTemplate("about.dlg"));
    ASSERT_TRUE(about.has_value());
    EXPECT_EQ(about->caption, "About");
}

TEST(ControlModel, CheckBoxesKeepTheirStateAndOtherControlsIgnoreIt)
{
    // A check box starts unchecked, and a set to BST_CHECKED reports a change. A state the model
    // does not know, such as 77, clears the box. A plain button keeps no check state at all.
    ControlState box = Control(ControlKind::CheckBox);
    EXPECT_EQ(Send(box, BM_GETCHECK), BST_UNCHECKED);
    bool changed = false;
    ApplyControlMessage(box, BM_SETCHECK, BST_CHECKED, 0, changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(Send(box, BM_GETCHECK), BST_CHECKED);
    Send(box, BM_SETCHECK, 77);
    EXPECT_EQ(Send(box, BM_GETCHECK), BST_UNCHECKED) << "unknown states clear";
    ControlState button = Control(ControlKind::Button);
    Send(button, BM_SETCHECK, BST_CHECKED);
    EXPECT_EQ(Send(button, BM_GETCHECK), BST_UNCHECKED);
}

TEST(ControlModel, TrackBarRangesClampThePosition)
{
    ControlState bar = Control(ControlKind::TrackBar);
    // The order the settings dialog uses: maximum, minimum, then position.
    Send(bar, TBM_SETRANGEMAX, TRUE, 100);
    // The range is set before the position, so -40 is checked against a range that already
    // includes it.
    Send(bar, TBM_SETRANGEMIN, TRUE, -100);
    Send(bar, TBM_SETPOS, TRUE, -40);
    EXPECT_EQ(Send(bar, TBM_GETPOS), -40);
    // 500 lies past the maximum of 100, so the position is clamped to 100.
    Send(bar, TBM_SETPOS, TRUE, 500);
    EXPECT_EQ(Send(bar, TBM_GETPOS), 100);
    // MAKELPARAM(0, 50) sets the minimum in the low word and the maximum in the high word in one
    // message, and the position of 100 is clamped down to 50.
    Send(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 50));
    EXPECT_EQ(Send(bar, TBM_GETPOS), 50);
    EXPECT_EQ(Send(bar, TBM_GETRANGEMIN), 0);
    EXPECT_EQ(Send(bar, TBM_GETRANGEMAX), 50);
}

TEST(ControlModel, ComboBoxItemsDataAndSelection)
{
    // An empty combo box has no selection. CB_ADDSTRING returns the new index, and the item data
    // pointer comes back unchanged. Index 2 is past the two items, so it gives CB_ERR.
    ControlState combo = Control(ControlKind::ComboBox);
    EXPECT_EQ(Send(combo, CB_GETCURSEL), CB_ERR);
    EXPECT_EQ(Send(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("800x600x32bit")), 0);
    EXPECT_EQ(Send(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("1024x768x32bit")), 1);
    int record = 5;
    EXPECT_EQ(Send(combo, CB_SETITEMDATA, 1, reinterpret_cast<LPARAM>(&record)), CB_OKAY);
    EXPECT_EQ(Send(combo, CB_GETITEMDATA, 1), reinterpret_cast<LRESULT>(&record));
    EXPECT_EQ(Send(combo, CB_GETITEMDATA, 2), CB_ERR);
    EXPECT_EQ(Send(combo, CB_SETCURSEL, 1), 1);
    EXPECT_EQ(Send(combo, CB_GETCURSEL), 1);
    EXPECT_EQ(Send(combo, CB_GETCOUNT), 2);
    // The length counts characters without the terminator: "1024x768x32bit" has 14.
    EXPECT_EQ(Send(combo, CB_GETLBTEXTLEN, 1), 14);
    char text[32] = {};
    EXPECT_EQ(Send(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 14);
    EXPECT_STREQ(text, "1024x768x32bit");
    EXPECT_EQ(Send(combo, CB_GETLBTEXT, 9, reinterpret_cast<LPARAM>(text)), CB_ERR);
    // A start of -1 searches every item. Matching ignores case but needs the whole string, so the
    // upper-case text finds item 0 while the prefix "800x600" finds nothing.
    EXPECT_EQ(
        Send(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("800X600X32BIT")),
        0);
    EXPECT_EQ(Send(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("800x600")),
              CB_ERR);
    EXPECT_EQ(Send(combo, CB_SETCURSEL, 7), CB_ERR);
    EXPECT_EQ(Send(combo, CB_GETCURSEL), CB_ERR) << "an out-of-range selection clears it";
    Send(combo, CB_SETCURSEL, 0);
    // Deleting the selected item returns the 1 item that is left and clears the selection.
    EXPECT_EQ(Send(combo, CB_DELETESTRING, 0), 1);
    EXPECT_EQ(Send(combo, CB_GETCURSEL), CB_ERR);
    Send(combo, CB_RESETCONTENT);
    EXPECT_EQ(Send(combo, CB_GETCOUNT), 0);
}

TEST(ControlModel, TextIsAlwaysTerminatedInTheCallersBuffer)
{
    // "200%" is 4 characters. A 3-byte buffer gets 2 characters and a terminator, and the call
    // returns 2. A size of 0 writes nothing and returns 0.
    ControlState label = Control(ControlKind::Static);
    Send(label, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("200%"));
    EXPECT_EQ(Send(label, WM_GETTEXTLENGTH), 4);
    char small[3] = {'x', 'x', 'x'};
    EXPECT_EQ(Send(label, WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)), 2);
    EXPECT_STREQ(small, "20");
    EXPECT_EQ(Send(label, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(small)), 0);
}

}  // namespace
