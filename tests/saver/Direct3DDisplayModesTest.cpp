// The settings dialog over the real Direct3D stand-in, on an X server of the
// test's own with four screens of 24 bits: 1024 x 768 (the desktop), 640 x 480,
// 800 x 600 and 1024 x 768 again.

#include "saver/Direct3DDisplayModes.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commctrl.h"
#include "platform/d3d9/in_process_library.h"
#include "saver/PrivateXServer.h"
#include "saver/SnowSceneApplication.h"
#include "saver/TemporaryFolder.h"
#include "win32_testing.h"

namespace
{

// The format every screen's mode is expected to carry; the first test also checks that FormatBits
// counts it as 32 bits.
constexpr std::uint32_t X8R8G8B8 = 22;

// Started before anything opens the display, and kept for the whole process:
// the video subsystem, once up, stays on the display it found.
class FourScreens : public ::testing::Environment
{
public:
    // Runs once, before any test, so each later display connection, the SDL video subsystem and
    // every Direct3DCreate9 call in the tests find this server and the registered library.
    void SetUp() override
    {
        server_ = std::make_unique<PrivateXServer>(
            std::vector<std::string>{"1024x768x24", "640x480x24", "800x600x24", "1024x768x24"});
        // The fatal assertion returns from SetUp before DISPLAY is set, so the process never
        // points at a server that did not start.
        ASSERT_FALSE(server_->Display().empty()) << "Xvfb did not start";
        setenv("DISPLAY", server_->Display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        varnholm::d3d9::RegisterInProcessLibrary();
    }
    // Runs after the last test, so the server outlives every connection the tests made to it.
    void TearDown() override { server_.reset(); }

private:
    std::unique_ptr<PrivateXServer> server_;
};

// Registering during static initialisation puts the environment in place before RUN_ALL_TESTS; the
// variable only exists to make that call happen.
const auto* const fourScreens = ::testing::AddGlobalTestEnvironment(new FourScreens);

std::vector<std::string> ModeListTexts(HWND dialog)
{
    std::vector<std::string> texts;
    // CB_GETCOUNT gives CB_ERR (-1) on failure, so the loop then does not run and the result is
    // empty.
    const LRESULT count = SendDlgItemMessageA(dialog, 1011, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
    {
        char text[64] = {};
        SendDlgItemMessageA(dialog, 1011, CB_GETLBTEXT, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(text));
        texts.emplace_back(text);
    }
    return texts;
}

LRESULT Selection(HWND dialog)
{
    // The zero-based index of the selected entry, or CB_ERR (-1) when none is selected.
    return SendDlgItemMessageA(dialog, 1011, CB_GETCURSEL, 0, 0);
}

// Screens map to adapters in the order the server was given them, with one mode each.
TEST(Direct3DDisplayModesTest, ReportsEveryScreenAsAnAdapterWithItsMode)
{
    DeviceEnumeration enumeration;
    Direct3DDisplayModes modes(enumeration, [] { return Direct3DCreate9(D3D_SDK_VERSION); });
    ASSERT_TRUE(modes.Open());
    const DisplayModeRecord desktop = modes.DesktopMode();
    EXPECT_EQ(desktop.Width, 1024u);
    EXPECT_EQ(desktop.Height, 768u);
    EXPECT_EQ(desktop.Format, X8R8G8B8);

    const std::vector<AdapterDisplayModes> adapters = modes.EnumerateModes();
    const std::pair<std::uint32_t, std::uint32_t> expected[] = {
        {1024, 768}, {640, 480}, {800, 600}, {1024, 768}};
    ASSERT_EQ(adapters.size(), std::size(expected));
    for (std::size_t i = 0; i < adapters.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(adapters[i].Ordinal, i);
        ASSERT_EQ(adapters[i].Modes.size(), 1u);
        const DisplayModeRecord& mode = adapters[i].Modes[0];
        EXPECT_EQ(mode.Width, expected[i].first);
        EXPECT_EQ(mode.Height, expected[i].second);
        EXPECT_EQ(mode.Format, X8R8G8B8);
        EXPECT_EQ(modes.FormatBits()(mode.Format), 32u);
    }
    // After Close, the enumeration no longer holds a Direct3D object and no modes are listed.
    modes.Close();
    EXPECT_EQ(enumeration.GetDirect3D(), nullptr);
    EXPECT_TRUE(modes.EnumerateModes().empty());
}

// Members initialise in declaration order: the folder first, then the registry file path inside
// it, then the scoped registry on that path.
class ConfigurationModeTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(folder_.Path().empty()); }
    void TearDown() override { varnholm::testing::ResetDialogDriver(); }

    // Runs configuration mode as WinMain does, with `user` acting on the
    // settings dialog.
    void RunConfiguration(const std::function<void(HWND)>& user)
    {
        // An ASSERT inside the lambda returns from the lambda only, so a wrong template skips
        // `user` while Create still runs.
        varnholm::testing::SetDialogDriver(
            [&](HWND dialog, int templateId)
            {
                ASSERT_EQ(templateId, SettingsDialogId);
                user(dialog);
            });
        SaverApplication* application = SnowSceneApplication::Instance();
        ASSERT_NE(application, nullptr);
        EXPECT_TRUE(application->Create(GetModuleHandleA(nullptr), SaverModeConfiguration, 0));
        // Create has returned when this runs, so the instance from Instance is deleted here after
        // the configuration run.
        delete application;
    }

    TemporaryFolder folder_;
    const std::string registryFile_ = folder_.File("registry");
    varnholm::testing::ScopedRegistry registry_{registryFile_};
};

TEST_F(ConfigurationModeTest, ListsTheRealModesAboveVgaAndOkSavesTheChoice)
{
    RunConfiguration(
        [](HWND dialog)
        {
            // The 640 x 480 screen is never offered, the second 1024 x 768 one
            // adds nothing, and the desktop mode is selected.
            EXPECT_EQ(ModeListTexts(dialog), (std::vector<std::string>{"1024x768x32bit", "800x600x32bit"}));
            // Index 0 is "1024x768x32bit", the desktop mode.
            EXPECT_EQ(Selection(dialog), 0);
            varnholm::testing::ClickDialogControl(dialog, 1012);
            // Index 1 is "800x600x32bit", which the stored Width 800 and Height 600 confirm.
            varnholm::testing::SelectDialogComboItem(dialog, 1011, 1);
            varnholm::testing::ClickDialogControl(dialog, 1014);
            varnholm::testing::ClickDialogControl(dialog, IDOK);
        });
    ASSERT_TRUE(std::filesystem::exists(registryFile_));
    Settings stored;
    SnowSettings storedSnow;
    ASSERT_TRUE(stored.Load());
    ASSERT_TRUE(storedSnow.Load());
    EXPECT_FALSE(stored.UseDesktop);
    EXPECT_EQ(stored.Width, 800);
    EXPECT_EQ(stored.Height, 600);
    EXPECT_EQ(stored.Depth, 32);
    EXPECT_EQ(stored.Adapter, 0);
    EXPECT_EQ(storedSnow.SnowQuality, 2);
    EXPECT_TRUE(storedSnow.UseShaders);
}

TEST_F(ConfigurationModeTest, StoredModeOnItsAdapterIsPreselectedAndCancelKeepsTheFile)
{
    Settings settings;
    settings.Width = 800;
    settings.Height = 600;
    // Adapter 2 is the 800 x 600 screen; the dialog is expected to preselect index 1, its entry in
    // the list.
    settings.Adapter = 2;
    settings.UseDesktop = false;
    ASSERT_TRUE(settings.Save());
    // Compared after the run, so any rewrite of the file on Cancel fails the test, even with
    // unchanged contents.
    const auto written = std::filesystem::last_write_time(registryFile_);
    RunConfiguration(
        [](HWND dialog)
        {
            EXPECT_EQ(Selection(dialog), 1);
            EXPECT_EQ(IsDlgButtonChecked(dialog, 1012), static_cast<UINT>(BST_UNCHECKED));
            varnholm::testing::ClickDialogControl(dialog, 1045);
            varnholm::testing::ClickDialogControl(dialog, IDCANCEL);
        });
    EXPECT_EQ(std::filesystem::last_write_time(registryFile_), written);
    Settings stored;
    ASSERT_TRUE(stored.Load());
    EXPECT_FALSE(stored.ExitOnMM);
    EXPECT_EQ(stored.Adapter, 2);
}

TEST_F(ConfigurationModeTest, FreshAccountWritesNothingUntilOk)
{
    RunConfiguration([](HWND dialog) { varnholm::testing::ClickDialogControl(dialog, IDCANCEL); });
    EXPECT_FALSE(std::filesystem::exists(registryFile_));
    // An empty folder shows that Cancel creates no file at all, not only no registry file.
    EXPECT_TRUE(std::filesystem::is_empty(folder_.Path()));
}

}  // namespace
