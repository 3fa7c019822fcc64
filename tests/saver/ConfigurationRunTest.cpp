// Runs the program in configuration mode as a screensaver host would, and
// acts on its settings dialog as the user would, on a real X server.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "saver/PrivateXServer.h"
#include "saver/RunningProgram.h"
#include "saver/TemporaryFolder.h"

namespace
{

using namespace running_program;

const std::string SettingsTitle = "Varnholm 3D Screensaver Settings";

// Points inside the dialogs' buttons, from their templates.
constexpr int OkX = 375, OkY = 415;
constexpr int CancelX = 475, CancelY = 415;
constexpr int AboutButtonX = 472, AboutButtonY = 366;
constexpr int AboutOkX = 190, AboutOkY = 170;

// The four-byte values of the settings key in the registry file, by name.
std::map<std::string, std::uint32_t> StoredValues(const std::filesystem::path& file)
{
    std::map<std::string, std::uint32_t> values;
    std::ifstream in(file);
    std::string line;
    bool inSettingsKey = false;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.front() == '[')
        {
            inSettingsKey = line == "[Software\\Orvane Studio\\Varnholm 3D Screensaver]";
            continue;
        }
        const std::size_t nameEnd = line.find('"', 1);
        if (!inSettingsKey || line.empty() || line.front() != '"' || nameEnd == std::string::npos)
        {
            continue;
        }
        const std::string hex = line.substr(line.rfind(' ') + 1);
        if (hex.size() != 8)
        {
            continue;
        }
        std::uint32_t value = 0;
        for (int byte = 3; byte >= 0; --byte)
        {
            value = value << 8 | static_cast<std::uint32_t>(std::stoul(hex.substr(byte * 2, 2), nullptr, 16));
        }
        values[line.substr(1, nameEnd - 1)] = value;
    }
    return values;
}

class ConfigurationRunTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (display_)
        {
            XCloseDisplay(display_);
        }
    }

    // Starts "varnholm3d /c" on the display (the suite's own when empty) with
    // a settings folder of the test's own, and waits for its settings dialog.
    // False when the test cannot go on: skipped without an X server, or failed.
    bool StartConfiguration(const std::string& displayName = "")
    {
        ShowSettings(displayName);
        return !IsSkipped() && !HasFatalFailure();
    }

    std::filesystem::path RegistryFile() const { return config_.Path() / "varnholm3d" / "registry"; }

    TemporaryFolder config_;
    // Outlives the connection to it, which TearDown closes.
    std::unique_ptr<PrivateXServer> server_;
    Display* display_ = nullptr;
    std::unique_ptr<Program> program_;
    Window dialog_ = 0;

private:
    void ShowSettings(const std::string& displayName)
    {
        ASSERT_FALSE(config_.Path().empty());
        display_ = OpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
        if (!display_)
        {
            ASSERT_TRUE(displayName.empty()) << "cannot connect to " << displayName;
            GTEST_SKIP() << "needs an X server";
        }
        // No accessibility bus: the toolkit would try to start one for every run.
        std::vector<std::string> environment = config_.ProgramEntries();
        environment.push_back("NO_AT_BRIDGE=1");
        if (!displayName.empty())
        {
            environment.push_back("DISPLAY=" + displayName);
        }
        program_ = std::make_unique<Program>(VARNHOLM3D_PATH, std::vector<std::string>{"/c"}, environment);
        ASSERT_TRUE(program_->Started());
        dialog_ = WaitForWindow(display_, SettingsTitle, std::chrono::seconds(30));
        ASSERT_NE(dialog_, 0u) << "the settings dialog did not show";
    }
};

TEST_F(ConfigurationRunTest, OkStoresTheSettingsWithTheDisplaysOwnMode)
{
    if (!StartConfiguration())
    {
        return;
    }
    const int screenWidth = DisplayWidth(display_, DefaultScreen(display_));
    const int screenHeight = DisplayHeight(display_, DefaultScreen(display_));
    const Placement placement = PlacementOf(display_, dialog_);
    EXPECT_EQ(placement.width, 530u);
    EXPECT_EQ(placement.height, 440u);
    EXPECT_EQ(placement.x, (screenWidth - 530) / 2);
    EXPECT_EQ(placement.y, (screenHeight - 440) / 2);

    ASSERT_TRUE(ClickAt(display_, dialog_, OkX, OkY));
    EXPECT_EQ(program_->Wait(std::chrono::seconds(20)), std::optional<int>(1));

    // Nothing was changed: the defaults, with the display's own mode selected.
    const std::map<std::string, std::uint32_t> expected = {
        {"UseDesktop", 1},
        {"ShowFps", 0},
        {"Width", static_cast<std::uint32_t>(screenWidth)},
        {"Height", static_cast<std::uint32_t>(screenHeight)},
        {"Depth", 32},
        {"Adapter", 0},
        {"Gamma", 0},
        {"Volume", 80},
        {"Music", 1},
        {"Sound", 1},
        {"ExitOnMM", 0},
        {"ShowTime", 1},
        {"TimeStyle", 0},
        {"UseShaders", 1},
        {"SnowQuality", 1},
    };
    EXPECT_EQ(StoredValues(RegistryFile()), expected);
}

TEST_F(ConfigurationRunTest, AboutOpensOverTheSettingsAndCancelWritesNothing)
{
    if (!StartConfiguration())
    {
        return;
    }
    ASSERT_TRUE(ClickAt(display_, dialog_, AboutButtonX, AboutButtonY));
    const Window about = WaitForWindow(display_, "About", std::chrono::seconds(10));
    ASSERT_NE(about, 0u) << "the About dialog did not show";
    const Placement settingsPlacement = PlacementOf(display_, dialog_);
    const Placement aboutPlacement = PlacementOf(display_, about);
    EXPECT_EQ(aboutPlacement.x, settingsPlacement.x + 140);
    EXPECT_EQ(aboutPlacement.y, settingsPlacement.y + 150);
    ASSERT_TRUE(ClickAt(display_, about, AboutOkX, AboutOkY));
    EXPECT_TRUE(WaitForWindowGone(display_, "About", std::chrono::seconds(10)));

    ASSERT_TRUE(ClickAt(display_, dialog_, CancelX, CancelY));
    EXPECT_EQ(program_->Wait(std::chrono::seconds(20)), std::optional<int>(1));
    EXPECT_TRUE(std::filesystem::is_empty(config_.Path()));
}

TEST_F(ConfigurationRunTest, DesktopSmallerThanTheDialogKeepsItsCornerOnScreen)
{
    server_ = std::make_unique<PrivateXServer>(std::vector<std::string>{"480x360x24"});
    ASSERT_FALSE(server_->Display().empty()) << "Xvfb did not start";
    if (!StartConfiguration(server_->Display()))
    {
        return;
    }
    const Placement placement = PlacementOf(display_, dialog_);
    EXPECT_EQ(placement.x, 0);
    EXPECT_EQ(placement.y, 0);

    RequestClose(display_, dialog_);
    EXPECT_EQ(program_->Wait(std::chrono::seconds(20)), std::optional<int>(1));
    EXPECT_FALSE(std::filesystem::exists(RegistryFile()));
}

}  // namespace
