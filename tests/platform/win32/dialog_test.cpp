// Dialogs run headless through the test seams: the dialog procedure against
// the control model, as the program's dialogs run.

#include <gtest/gtest.h>

#include <vector>

#include "commctrl.h"
#include "win32_testing.h"
#include "windows.h"

namespace
{

// One record per WM_COMMAND or WM_NOTIFY that SettingsProc receives. For commands, code is
// HIWORD(wParam), such as BN_CLICKED. For WM_NOTIFY, code stays 0 and id comes from the header's
// idFrom.
struct Notification
{
    UINT message;
    int id;
    WORD code;
};
// These are globals because SettingsProc is a plain function pointer and cannot capture. Only
// notifications is cleared per test, in SetUp; initParam, settingsDialog and aboutResult keep
// their last values across tests.
std::vector<Notification> notifications;
LPARAM initParam = 0;
HWND settingsDialog = nullptr;
INT_PTR aboutResult = 0;

// Sets controls only during WM_INITDIALOG and records every command and notification. Command 1062
// opens template 106 as a nested modal dialog. IDOK or IDCANCEL ends the dialog with that ID as
// its result.
INT_PTR SettingsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
        case WM_INITDIALOG:
            // Receives the last argument of DialogBoxParamA, which is 1234 when run through
            // RunSettings.
            initParam = lParam;
            settingsDialog = dialog;
            CheckDlgButton(dialog, 1012, BST_CHECKED);
            // Checks 1112 and clears the other buttons in the range 1111 to 1112, so 1111 reads
            // unchecked.
            CheckRadioButton(dialog, 1111, 1112, 1112);
            // Posted, as the settings dialog posts its volume bar's messages.
            PostMessageA(GetDlgItem(dialog, 1020), TBM_SETRANGEMIN, TRUE, 0);
            PostMessageA(GetDlgItem(dialog, 1020), TBM_SETRANGEMAX, TRUE, 100);
            PostMessageA(GetDlgItem(dialog, 1020), TBM_SETPOS, TRUE, 80);
            // The maximum is set before the minimum, leaving 1046 with the range -100 to 100,
            // which the later slide to -30 falls within.
            SendDlgItemMessageA(dialog, 1046, TBM_SETRANGEMAX, TRUE, 100);
            SendDlgItemMessageA(dialog, 1046, TBM_SETRANGEMIN, TRUE, -100);
            SendDlgItemMessageA(dialog, 1011, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("800x600x32bit"));
            SendDlgItemMessageA(dialog, 1011, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("1024x768x32bit"));
            SetDlgItemTextA(dialog, 1118, "100%");
            return TRUE;
        case WM_COMMAND:
            notifications.push_back({message, LOWORD(wParam), HIWORD(wParam)});
            // DialogBoxParamA returns only after the nested dialog's driver ends it. So
            // aboutResult holds that dialog's EndDialog value by the time the click that sent 1062
            // returns.
            if (LOWORD(wParam) == 1062)
            {
                aboutResult = DialogBoxParamA(
                    GetModuleHandleA(nullptr), MAKEINTRESOURCEA(106), dialog,
                    [](HWND about, UINT m, WPARAM w, LPARAM) -> INT_PTR
                    {
                        // The captureless lambda converts to the procedure pointer. It claims only
                        // WM_INITDIALOG and the OK or Cancel command, and ends the nested dialog
                        // with that button's ID.
                        if (m == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL))
                        {
                            EndDialog(about, LOWORD(w));
                            return TRUE;
                        }
                        return m == WM_INITDIALOG;
                    },
                    0);
                return TRUE;
            }
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            {
                EndDialog(dialog, LOWORD(wParam));
                return TRUE;
            }
            // The command was already recorded above, even though the procedure leaves it
            // unhandled.
            return FALSE;
        case WM_NOTIFY:
        {
            // lParam points at the sender's NMHDR, and only its idFrom is recorded.
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            notifications.push_back({message, static_cast<int>(header->idFrom), 0});
            return TRUE;
        }
        default:
            return FALSE;
    }
}

class DialogTest : public testing::Test
{
protected:
    void SetUp() override { notifications.clear(); }
    // Resets the seams so a driver or a message box answer from one test never reaches the next.
    void TearDown() override
    {
        varnholm::testing::ResetDialogDriver();
        varnholm::testing::ResetMessageBoxes();
    }
    // Installs the driver, then runs template 113 with no owner and init parameter 1234. The seam
    // calls the driver with the dialog handle and template ID once WM_INITDIALOG has returned. The
    // result is the value passed to EndDialog.
    INT_PTR RunSettings(varnholm::testing::DialogDriver driver)
    {
        varnholm::testing::SetDialogDriver(std::move(driver));
        return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(113), nullptr, SettingsProc, 1234);
    }
};

TEST_F(DialogTest, TheProcedureSetsControlsWithoutBeingNotified)
{
    const INT_PTR result = RunSettings(
        [](HWND dialog, int templateId)
        {
            EXPECT_EQ(templateId, 113);
            EXPECT_EQ(initParam, 1234);
            // Nothing done in WM_INITDIALOG reached the procedure as WM_COMMAND or WM_NOTIFY.
            EXPECT_TRUE(notifications.empty()) << "programmatic changes notify nobody";
            EXPECT_EQ(IsDlgButtonChecked(dialog, 1012), BST_CHECKED);
            EXPECT_EQ(IsDlgButtonChecked(dialog, 1112), BST_CHECKED);
            EXPECT_EQ(IsDlgButtonChecked(dialog, 1111), BST_UNCHECKED);
            // Reads 80 only if the posted track bar messages were delivered before the driver ran.
            EXPECT_EQ(SendDlgItemMessageA(dialog, 1020, TBM_GETPOS, 0, 0), 80) << "posted messages ran";
            char text[16] = {};
            // The count returned excludes the terminator, so "100%" gives 4.
            EXPECT_EQ(GetDlgItemTextA(dialog, 1118, text, sizeof text), 4u);
            EXPECT_STREQ(text, "100%");
            EXPECT_EQ(GetDlgItem(dialog, 4242), nullptr);
            EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dialog, 1012)), 1012);
            EXPECT_TRUE(varnholm::testing::ClickDialogControl(dialog, IDOK));
        });
    EXPECT_EQ(result, IDOK);
    // After DialogBoxParamA returns, the handle saved during WM_INITDIALOG no longer names a
    // window.
    EXPECT_FALSE(IsWindow(settingsDialog)) << "the dialog is gone once it ended";
}

TEST_F(DialogTest, ClicksToggleCheckBoxesAndRadioGroupsThenNotify)
{
    RunSettings(
        [](HWND dialog, int)
        {
            // 1012 starts checked from WM_INITDIALOG, so one click unchecks it and records exactly
            // one BN_CLICKED command.
            ASSERT_TRUE(varnholm::testing::ClickDialogControl(dialog, 1012));
            EXPECT_EQ(IsDlgButtonChecked(dialog, 1012), BST_UNCHECKED);
            ASSERT_EQ(notifications.size(), 1u);
            EXPECT_EQ(notifications[0].message, WM_COMMAND);
            EXPECT_EQ(notifications[0].id, 1012);
            EXPECT_EQ(notifications[0].code, BN_CLICKED);

            varnholm::testing::ClickDialogControl(dialog, 1111);
            EXPECT_EQ(IsDlgButtonChecked(dialog, 1111), BST_CHECKED);
            EXPECT_EQ(IsDlgButtonChecked(dialog, 1112), BST_UNCHECKED) << "same radio group";

            // The snow buttons are each a group of their own: the procedure clears the others.
            CheckDlgButton(dialog, 1013, BST_CHECKED);
            // 1010 and 1013 are in separate groups, so clicking 1010 leaves 1013 checked.
            varnholm::testing::ClickDialogControl(dialog, 1010);
            EXPECT_EQ(IsDlgButtonChecked(dialog, 1010), BST_CHECKED);
            EXPECT_EQ(IsDlgButtonChecked(dialog, 1013), BST_CHECKED);

            // A disabled control neither toggles nor sends a command, and the click does not
            // enable it.
            EnableWindow(GetDlgItem(dialog, 1044), FALSE);
            const auto before = notifications.size();
            varnholm::testing::ClickDialogControl(dialog, 1044);
            EXPECT_EQ(notifications.size(), before) << "a disabled control ignores clicks";
            EXPECT_EQ(IsDlgButtonChecked(dialog, 1044), BST_UNCHECKED);
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1044)));
            varnholm::testing::ClickDialogControl(dialog, IDCANCEL);
        });
}

TEST_F(DialogTest, ComboSelectionAndTrackBarMovesNotify)
{
    RunSettings(
        [](HWND dialog, int)
        {
            // Index 1 is the second string added, "1024x768x32bit". The selection arrives as a
            // WM_COMMAND carrying CBN_SELCHANGE.
            ASSERT_TRUE(varnholm::testing::SelectDialogComboItem(dialog, 1011, 1));
            EXPECT_EQ(SendDlgItemMessageA(dialog, 1011, CB_GETCURSEL, 0, 0), 1);
            ASSERT_FALSE(notifications.empty());
            EXPECT_EQ(notifications.back().code, CBN_SELCHANGE);
            // The move arrives as WM_NOTIFY from 1046, not as WM_COMMAND.
            ASSERT_TRUE(varnholm::testing::SlideDialogTrackBar(dialog, 1046, -30));
            EXPECT_EQ(SendDlgItemMessageA(dialog, 1046, TBM_GETPOS, 0, 0), -30);
            EXPECT_EQ(notifications.back().message, WM_NOTIFY);
            EXPECT_EQ(notifications.back().id, 1046);
            EXPECT_FALSE(varnholm::testing::SlideDialogTrackBar(dialog, 1012, 5)) << "not a track bar";
            varnholm::testing::ClickDialogControl(dialog, IDOK);
        });
}

TEST_F(DialogTest, ANestedDialogRunsOwnedByTheFirst)
{
    std::vector<int> templates;
    const INT_PTR result = RunSettings(
        [&templates](HWND dialog, int templateId)
        {
            // The driver is called once per dialog, the nested one included, so the template ID
            // tells which dialog it is driving.
            templates.push_back(templateId);
            if (templateId == 106)
            {
                varnholm::testing::ClickDialogControl(dialog, IDOK);
                return;
            }
            // The nested dialog runs and ends inside this click, so aboutResult is already set on
            // the next line.
            varnholm::testing::ClickDialogControl(dialog, 1062);
            EXPECT_EQ(aboutResult, IDOK);
            varnholm::testing::CloseDialogWindow(dialog);
        });
    // Template 113 is driven first, and 106 is driven while 113 is still open.
    EXPECT_EQ(templates, (std::vector<int>{113, 106}));
    EXPECT_EQ(result, IDCANCEL) << "closing the window is Cancel";
}

TEST_F(DialogTest, MissingTemplatesAndUnendedDialogsReturnMinusOne)
{
    // A driver that clicks nothing leaves every dialog unended.
    varnholm::testing::SetDialogDriver([](HWND, int) {});
    // Template 999 does not exist, so the call gives -1.
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(999), nullptr, SettingsProc, 0), -1);
    // A null procedure also gives -1.
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(113), nullptr, nullptr, 0), -1);
    // The template exists, but the driver returns without EndDialog, which also gives -1.
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(113), nullptr, SettingsProc, 0), -1);
    // EndDialog on a null handle fails.
    EXPECT_FALSE(EndDialog(nullptr, 1));
}

TEST_F(DialogTest, MessageBoxesAreAnsweredAndRecordedBySeam)
{
    // Every message box returns the answer set here. The text, caption and type of each call are
    // recorded for the test to read.
    varnholm::testing::AnswerMessageBoxes(IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "Cannot initialize D3D, please reinstall DX9", "Error", MB_OK), IDOK);
    const auto calls = varnholm::testing::RecordedMessageBoxes();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "Cannot initialize D3D, please reinstall DX9");
    EXPECT_EQ(calls[0].caption, "Error");
    EXPECT_EQ(calls[0].type, MB_OK);
}

}  // namespace
