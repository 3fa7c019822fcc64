/*
 * Runs the real settings dialog through DialogBoxParamA and acts on it as a user through the
 * win32_testing driver. ScriptedModes supplies a fixed desktop mode and two adapters, and counts
 * Open and Close. Trampoline passes every dialog message first to the SnowSettingsDialog and then
 * to the SettingsDialog, whose answer is returned. Run installs both, lets the driver call the
 * test's callback once the dialog is up, and returns the dialog's result. A ScopedRegistry kept in
 * a file in a TemporaryFolder shows whether Save wrote anything, and lets tests Load what was
 * stored.
 */
#include "saver/SettingsDialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "commctrl.h"
#include "saver/TemporaryFolder.h"
#include "win32_testing.h"

namespace
{

constexpr std::uint32_t X8R8G8B8 = 22;
constexpr std::uint32_t R5G6B5 = 23;

// 16 only for R5G6B5; every other format shows as 32bit.
std::uint32_t TestFormatBits(std::uint32_t format)
{
    return format == R5G6B5 ? 16 : 32;
}

// A display-mode source with a scripted enumeration of two adapters.
class ScriptedModes : public DisplayModeSource
{
public:
    // Each call is counted, and both the result and isOpen follow canOpen, so a test can make Open
    // fail.
    bool Open() override
    {
        ++opened;
        isOpen = canOpen;
        return canOpen;
    }
    DisplayModeRecord DesktopMode() override { return desktop; }
    std::vector<AdapterDisplayModes> EnumerateModes() override { return adapters; }
    // Counted apart from Open, so tests can check that every Open was matched by a Close.
    void Close() override
    {
        ++closed;
        isOpen = false;
    }
    FormatBitsFunction FormatBits() const override { return &TestFormatBits; }

    bool canOpen = true;
    bool isOpen = false;
    int opened = 0;
    int closed = 0;
    DisplayModeRecord desktop{1024, 768, 60, X8R8G8B8};
    // The dialog drops 640 x 480 and merges adapter 1's 1024 x 768 with adapter 0's, so five items
    // remain: 800x600x16bit, 800x600x32bit, 1024x768x32bit, 1280x1024x32bit and 1600x1200x32bit.
    std::vector<AdapterDisplayModes> adapters = {
        {0,
         {{640, 480, 60, X8R8G8B8},
          {800, 600, 60, R5G6B5},
          {800, 600, 60, X8R8G8B8},
          {1024, 768, 60, X8R8G8B8},
          {1280, 1024, 60, X8R8G8B8}}},
        {1, {{1024, 768, 75, X8R8G8B8}, {1600, 1200, 60, X8R8G8B8}}},
    };
};

// The dialog parts the trampoline forwards to, as the application's slot
// would: the snow scene's first, then the shell's.
SnowSettingsDialog* currentSnowDialog = nullptr;
// Set only for the length of Run; Trampoline returns FALSE while either is null.
SettingsDialog* currentDialog = nullptr;

INT_PTR CALLBACK Trampoline(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (currentSnowDialog == nullptr || currentDialog == nullptr)
    {
        return FALSE;
    }
    // The snow part's return is ignored; only SettingsDialog's answer becomes the dialog
    // procedure's TRUE or FALSE.
    currentSnowDialog->HandleMessage(dialog, message, wParam, lParam);
    return currentDialog->HandleMessage(dialog, message, wParam, lParam) ? TRUE : FALSE;
}

std::string ControlText(HWND dialog, int id)
{
    // Texts longer than 63 characters are cut off, which is enough for the readouts checked here.
    char text[64] = {};
    GetDlgItemTextA(dialog, id, text, sizeof(text));
    return text;
}

bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}
bool Enabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}
LRESULT Position(HWND dialog, int id)
{
    // The trackbar's current position, returned as a signed LRESULT so negative gamma positions
    // compare directly.
    return SendDlgItemMessageA(dialog, id, TBM_GETPOS, 0, 0);
}

std::string SelectedModeText(HWND dialog)
{
    // 1011 is the display-mode combo box.
    const LRESULT selection = SendDlgItemMessageA(dialog, 1011, CB_GETCURSEL, 0, 0);
    if (selection == CB_ERR)
    {
        return "none";
    }
    char text[64] = {};
    SendDlgItemMessageA(dialog, 1011, CB_GETLBTEXT, static_cast<WPARAM>(selection),
                        reinterpret_cast<LPARAM>(text));
    return text;
}

class SettingsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed TemporaryFolder skips the test before any dialog opens.
        ASSERT_FALSE(folder_.Path().empty());
        // Every message box shown during a test is answered with OK and recorded, so an error box
        // does not hold up the run.
        varnholm::testing::AnswerMessageBoxes(IDOK);
    }
    void TearDown() override
    {
        // Clears the driver, the recorded boxes and the dialog pointers, so the next test starts
        // with none of them.
        varnholm::testing::ResetDialogDriver();
        varnholm::testing::ResetMessageBoxes();
        currentDialog = nullptr;
        currentSnowDialog = nullptr;
    }

    // Runs the settings dialog with `user` acting on it; the dialog's result.
    INT_PTR Run(const std::function<void(HWND)>& user)
    {
        // Save writes the snow settings first; because of &&, the main settings are not written if
        // that fails.
        SettingsDialogActions actions;
        actions.Save = [this] { return snow_.Save() && settings_.Save(); };
        actions.VisitWebSite = [this] { ++visits_; };
        // Both dialog objects live on this stack frame, which is why the globals are cleared again
        // before returning.
        SettingsDialog base(settings_, modes_, actions);
        SnowSettingsDialog snow(snow_);
        currentDialog = &base;
        currentSnowDialog = &snow;
        varnholm::testing::SetDialogDriver(
            [&](HWND window, int templateId)
            {
                // The driver is called for each dialog that comes up: the settings template goes
                // to user, and any other (the about box) goes to aboutUser_ if a test set one.
                if (templateId == SettingsDialogId)
                {
                    user(window);
                }
                else if (aboutUser_)
                {
                    aboutUser_(window);
                }
            });
        // Blocks until the dialog ends; every callback in these tests ends it by clicking 1 (OK)
        // or 2 (Cancel).
        const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(SettingsDialogId),
                                               nullptr, &Trampoline, 0);
        currentDialog = nullptr;
        currentSnowDialog = nullptr;
        return result;
    }

    // The registry file exists only once something has been saved.
    bool RegistryWritten() const { return std::filesystem::exists(registryFile_); }

    Settings settings_;
    SnowSettings snow_;
    ScriptedModes modes_;
    int visits_ = 0;
    std::function<void(HWND)> aboutUser_;
    // Members initialise in declaration order: folder_ must exist before registryFile_ is taken
    // from it, and that path must exist before registry_ uses it.
    TemporaryFolder folder_;
    const std::string registryFile_ = folder_.File("registry");
    varnholm::testing::ScopedRegistry registry_{registryFile_};
};

TEST_F(SettingsDialogTest, ShowsTheDefaultsAndCancelWritesNothing)
{
    const INT_PTR result = Run(
        [](HWND dialog)
        {
            // The control ids, as the tests below show: 1012 desktop mode (unchecked, it enables
            // the 1011 mode combo), 1008 shaders, 1010/1013/1014 snow quality 0/1/2, 1021 music,
            // 1020 volume bar, 1044 FPS, 1045 exit on mouse move, 1046 gamma bar with 1118 its
            // readout, 1119 show time with 1111/1112 the time style pair.
            EXPECT_TRUE(Checked(dialog, 1012));
            EXPECT_FALSE(Enabled(dialog, 1011));
            EXPECT_TRUE(Checked(dialog, 1008));
            EXPECT_FALSE(Checked(dialog, 1010));
            EXPECT_TRUE(Checked(dialog, 1013));
            EXPECT_FALSE(Checked(dialog, 1014));
            EXPECT_TRUE(Checked(dialog, 1021));
            EXPECT_FALSE(Checked(dialog, 1044));
            EXPECT_FALSE(Checked(dialog, 1045));
            EXPECT_TRUE(Checked(dialog, 1119));
            EXPECT_TRUE(Checked(dialog, 1111));
            EXPECT_FALSE(Checked(dialog, 1112));
            EXPECT_TRUE(Enabled(dialog, 1111));
            EXPECT_EQ(ControlText(dialog, 1118), "100%");
            EXPECT_EQ(Position(dialog, 1046), 0);
            EXPECT_EQ(Position(dialog, 1020), 80);
            // The settings' own 800 x 600 x 32 on adapter 0 wins over the desktop mode.
            EXPECT_EQ(SelectedModeText(dialog), "800x600x32bit");
            // Five items, as traced at the scripted adapters.
            EXPECT_EQ(SendDlgItemMessageA(dialog, 1011, CB_GETCOUNT, 0, 0), 5);
            EXPECT_FALSE(ComboContainsText(dialog, 1011, String("640x480x32bit")));
            EXPECT_TRUE(ComboContainsText(dialog, 1011, String("1600x1200x32bit")));
            // ShowFps changes in settings_ at once, but Cancel keeps it from being stored.
            varnholm::testing::ClickDialogControl(dialog, 1044);
            varnholm::testing::ClickDialogControl(dialog, 2);
        });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(settings_.ShowFps);  // edited in memory only
    EXPECT_FALSE(RegistryWritten());
    // The mode source is opened once for the dialog and closed again.
    EXPECT_EQ(modes_.opened, 1);
    EXPECT_EQ(modes_.closed, 1);
}

TEST_F(SettingsDialogTest, GammaReadoutFollowsTheBar)
{
    Run(
        [this](HWND dialog)
        {
            const std::pair<long, const char*> cases[] = {
                {-100, "0%"}, {100, "200%"}, {0, "100%"}, {25, "125%"}};
            // The cases go back to 0 and then to 25, so each readout must come from the bar's
            // current position.
            for (const auto& [position, text] : cases)
            {
                varnholm::testing::SlideDialogTrackBar(dialog, 1046, position);
                // The setting follows the bar as it moves, before OK.
                EXPECT_EQ(settings_.Gamma, position);
                EXPECT_EQ(ControlText(dialog, 1118), text);
            }
            varnholm::testing::SlideDialogTrackBar(dialog, 1020, 35);
            EXPECT_EQ(settings_.Volume, 35);
            varnholm::testing::ClickDialogControl(dialog, 2);
        });
}

TEST_F(SettingsDialogTest, OkStoresTheSelectedModeOnAdapterZero)
{
    settings_.UseDesktop = false;
    // Adapter 1's 1600 x 1200 x 32 is selected at the start because the settings name that
    // adapter.
    settings_.Adapter = 1;
    settings_.Width = 1600;
    settings_.Height = 1200;
    settings_.Depth = 32;
    const INT_PTR result = Run(
        [](HWND dialog)
        {
            EXPECT_TRUE(Enabled(dialog, 1011));
            EXPECT_EQ(SelectedModeText(dialog), "1600x1200x32bit");
            // Item 0 is adapter 0's 800 x 600 x 16.
            EXPECT_TRUE(varnholm::testing::SelectDialogComboItem(dialog, 1011, 0));
            EXPECT_EQ(SelectedModeText(dialog), "800x600x16bit");
            varnholm::testing::ClickDialogControl(dialog, 1);
        });
    EXPECT_EQ(result, IDOK);
    Settings stored;
    ASSERT_TRUE(stored.Load());
    // The stored adapter is 0 here, as in the next test.
    EXPECT_EQ(stored.Adapter, 0);
    EXPECT_EQ(stored.Width, 800);
    EXPECT_EQ(stored.Height, 600);
    EXPECT_EQ(stored.Depth, 16);
    EXPECT_FALSE(stored.UseDesktop);
}

TEST_F(SettingsDialogTest, OkWithoutSelectionKeepsTheMode)
{
    // One adapter with one mode, and settings for 1920 x 1200 on adapter 3: neither the settings,
    // the 1024 x 768 desktop nor 800 x 600 x 16 matches, so nothing is selected.
    modes_.adapters = {{0, {{1280, 1024, 60, X8R8G8B8}}}};
    settings_.Adapter = 3;
    settings_.Width = 1920;
    settings_.Height = 1200;
    EXPECT_EQ(Run(
                  [](HWND dialog)
                  {
                      EXPECT_EQ(SelectedModeText(dialog), "none");
                      varnholm::testing::ClickDialogControl(dialog, 1);
                  }),
              IDOK);
    Settings stored;
    ASSERT_TRUE(stored.Load());
    // With no selection, OK keeps the settings' size but still stores adapter 0.
    EXPECT_EQ(stored.Width, 1920);
    EXPECT_EQ(stored.Height, 1200);
    EXPECT_EQ(stored.Adapter, 0);
}

TEST_F(SettingsDialogTest, RestoreDefaultsResetsAndRebuildsWithoutMoving)
{
    settings_.ExitOnMM = false;
    settings_.Gamma = 60;
    settings_.UseDesktop = false;
    settings_.ShowTime = false;
    snow_.SnowQuality = 2;
    snow_.UseShaders = false;
    Run(
        [this](HWND dialog)
        {
            // Moved off centre first, so a re-centre by Restore Defaults would change the rect.
            SetWindowPos(dialog, nullptr, 33, 44, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            RECT before{};
            GetWindowRect(dialog, &before);
            // Gamma 60 shows as 160%.
            EXPECT_EQ(ControlText(dialog, 1118), "160%");
            EXPECT_TRUE(Checked(dialog, 1014));

            // 1063 restores the defaults.
            varnholm::testing::ClickDialogControl(dialog, 1063);

            RECT after{};
            GetWindowRect(dialog, &after);
            EXPECT_EQ(after.left, before.left);
            EXPECT_EQ(after.top, before.top);
            // Restored defaults exit on mouse move, unlike a first start, and snow goes back to
            // quality 1 with shaders on.
            EXPECT_TRUE(settings_.ExitOnMM);
            EXPECT_TRUE(settings_.UseDesktop);
            EXPECT_EQ(settings_.Gamma, 0);
            EXPECT_EQ(snow_.SnowQuality, 1);
            EXPECT_TRUE(snow_.UseShaders);
            EXPECT_TRUE(Checked(dialog, 1045));
            EXPECT_TRUE(Checked(dialog, 1013));
            EXPECT_FALSE(Checked(dialog, 1014));
            EXPECT_TRUE(Checked(dialog, 1008));
            EXPECT_TRUE(Enabled(dialog, 1111));
            EXPECT_FALSE(Enabled(dialog, 1011));
            EXPECT_EQ(ControlText(dialog, 1118), "100%");
            EXPECT_EQ(Position(dialog, 1046), 0);
            EXPECT_EQ(SendDlgItemMessageA(dialog, 1011, CB_GETCOUNT, 0, 0), 5);
            EXPECT_EQ(SelectedModeText(dialog), "800x600x32bit");
            varnholm::testing::ClickDialogControl(dialog, 2);
        });
    // Restoring rebuilds the mode list through a second Open and Close.
    EXPECT_EQ(modes_.opened, 2);
    EXPECT_EQ(modes_.closed, 2);
    // The reset stays in memory; Cancel writes nothing.
    EXPECT_FALSE(RegistryWritten());
}

TEST_F(SettingsDialogTest, VolumeStaysEnabledWhileMusicOrSoundIsOn)
{
    Run(
        [this](HWND dialog)
        {
            // Music is turned off while Sound is still on from the defaults.
            varnholm::testing::ClickDialogControl(dialog, 1021);
            EXPECT_FALSE(settings_.Music);
            EXPECT_FALSE(Checked(dialog, 1021));
            EXPECT_TRUE(Enabled(dialog, 1020));  // Sound is still set
            EXPECT_TRUE(Enabled(dialog, 1023));

            // Changed straight in settings_, which the next click's enable check reads.
            settings_.Sound = false;
            varnholm::testing::ClickDialogControl(dialog, 1021);
            EXPECT_TRUE(settings_.Music);
            EXPECT_TRUE(Enabled(dialog, 1020));
            varnholm::testing::ClickDialogControl(dialog, 1021);
            // With both off, the volume bar 1020 and control 1023 are disabled.
            EXPECT_FALSE(Enabled(dialog, 1020));
            EXPECT_FALSE(Enabled(dialog, 1023));
            varnholm::testing::ClickDialogControl(dialog, 2);
        });
}

TEST_F(SettingsDialogTest, RadioPairsAndSwitches)
{
    Run(
        [this](HWND dialog)
        {
            varnholm::testing::ClickDialogControl(dialog, 1112);
            EXPECT_TRUE(settings_.TimeStyle);
            EXPECT_FALSE(Checked(dialog, 1111));
            varnholm::testing::ClickDialogControl(dialog, 1111);
            EXPECT_FALSE(settings_.TimeStyle);
            EXPECT_FALSE(Checked(dialog, 1112));

            // Turning show time off disables both time style radios.
            varnholm::testing::ClickDialogControl(dialog, 1119);
            EXPECT_FALSE(settings_.ShowTime);
            EXPECT_FALSE(Enabled(dialog, 1111));
            EXPECT_FALSE(Enabled(dialog, 1112));

            // Each snow quality radio leaves only the one for its quality checked.
            const std::pair<int, std::int32_t> snowCases[] = {{1010, 0}, {1014, 2}, {1013, 1}};
            for (const auto& [id, quality] : snowCases)
            {
                varnholm::testing::ClickDialogControl(dialog, id);
                EXPECT_EQ(snow_.SnowQuality, quality);
                EXPECT_EQ(Checked(dialog, 1010), quality == 0);
                EXPECT_EQ(Checked(dialog, 1013), quality == 1);
                EXPECT_EQ(Checked(dialog, 1014), quality == 2);
            }

            varnholm::testing::ClickDialogControl(dialog, 1008);
            EXPECT_FALSE(snow_.UseShaders);
            varnholm::testing::ClickDialogControl(dialog, 1012);
            EXPECT_FALSE(settings_.UseDesktop);
            EXPECT_TRUE(Enabled(dialog, 1011));
            varnholm::testing::ClickDialogControl(dialog, 1045);
            EXPECT_TRUE(settings_.ExitOnMM);
            varnholm::testing::ClickDialogControl(dialog, 1044);
            EXPECT_TRUE(settings_.ShowFps);
            varnholm::testing::ClickDialogControl(dialog, 1);
        });
    SnowSettings storedSnow;
    ASSERT_TRUE(storedSnow.Load());
    EXPECT_FALSE(storedSnow.UseShaders);
    // The last quality click was 1013, so 1 is stored.
    EXPECT_EQ(storedSnow.SnowQuality, 1);
}

TEST_F(SettingsDialogTest, CentredOnTheDesktopAndNeverOffScreen)
{
    const std::pair<DisplayModeRecord, POINT> cases[] = {
        {{1920, 1080, 60, X8R8G8B8}, {695, 320}},
        {{400, 300, 60, X8R8G8B8}, {0, 0}},
    };
    for (const auto& [desktop, expected] : cases)
    {
        // Read when the next dialog opens, so each Run is centred on its own desktop size.
        modes_.desktop = desktop;
        Run(
            [&](HWND dialog)
            {
                RECT rect{};
                GetWindowRect(dialog, &rect);
                // These are the same origins CentredSettingsDialogOrigin gives in the rules test.
                EXPECT_EQ(rect.left, expected.x);
                EXPECT_EQ(rect.top, expected.y);
                varnholm::testing::ClickDialogControl(dialog, 2);
            });
    }
}

TEST_F(SettingsDialogTest, WithoutDirect3DTheDialogEndsWithAnError)
{
    modes_.canOpen = false;
    bool userActed = false;
    // With Open failing, the dialog returns 0 before the user callback can run, after one error
    // box answered by SetUp's IDOK.
    EXPECT_EQ(Run([&](HWND) { userActed = true; }), 0);
    EXPECT_FALSE(userActed);
    const auto boxes = varnholm::testing::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot initialize D3D, please reinstall DX9");
    EXPECT_EQ(boxes[0].caption, "Error");
}

TEST_F(SettingsDialogTest, VisitAndAbout)
{
    RECT settingsRect{};
    RECT aboutRect{};
    aboutUser_ = [&](HWND about)
    {
        GetWindowRect(about, &aboutRect);
        varnholm::testing::ClickDialogControl(about, IDOK);
    };
    Run(
        [&](HWND dialog)
        {
            GetWindowRect(dialog, &settingsRect);
            // 1061 calls VisitWebSite; 1062 opens the about box, which aboutUser_ measures and
            // closes with OK before the settings dialog is cancelled.
            varnholm::testing::ClickDialogControl(dialog, 1061);
            varnholm::testing::ClickDialogControl(dialog, 1062);
            varnholm::testing::ClickDialogControl(dialog, 2);
        });
    EXPECT_EQ(visits_, 1);
    // The about box sits at a fixed offset of 140, 150 from the settings dialog.
    EXPECT_EQ(aboutRect.left, settingsRect.left + 140);
    EXPECT_EQ(aboutRect.top, settingsRect.top + 150);
}

}  // namespace
