// Runs the program in configuration mode as a screensaver host would, and
// acts on its settings dialog as the user would, on a real X server.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "saver/PrivateXServer.h"
#include "saver/RunningProgram.h"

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
    void SetUp() override
    {
        char pattern[] = "/tmp/varnholm-config-run-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        configHome_ = pattern;
    }
    void TearDown() override
    {
        if (display_)
        {
            XCloseDisplay(display_);
        }
        std::filesystem::remove_all(configHome_);
    }

    // Starts "varnholm3d /c" on the display (the suite's own when empty) with
    // a settings folder of the test's own.
    std::unique_ptr<Program> StartConfiguration(const std::string& displayName = "")
    {
        display_ = OpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
        // No accessibility bus: the toolkit would try to start one for every run.
        std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + configHome_.string(), "NO_AT_BRIDGE=1"};
        if (!displayName.empty())
        {
            environment.push_back("DISPLAY=" + displayName);
        }
        return std::make_unique<Program>(VARNHOLM3D_PATH, std::vector<std::string>{"/c"}, environment);
    }

    std::filesystem::path RegistryFile() const { return configHome_ / "varnholm3d" / "registry"; }

    // Outlives the connection to it, which TearDown closes.
    std::unique_ptr<PrivateXServer> server_;
    std::filesystem::path configHome_;
    Display* display_ = nullptr;
};

TEST_F(ConfigurationRunTest, OkStoresTheSettingsWithTheDisplaysOwnMode)
{
    auto program = StartConfiguration();
    if (!display_)
    {
        GTEST_SKIP() << "needs an X server";
    }
    ASSERT_TRUE(program->Started());
    const Window dialog = WaitForWindow(display_, SettingsTitle, std::chrono::seconds(30));
    ASSERT_NE(dialog, 0u) << "the settings dialog did not show";
    const int screenWidth = DisplayWidth(display_, DefaultScreen(display_));
    const int screenHeight = DisplayHeight(display_, DefaultScreen(display_));
    const Placement placement = PlacementOf(display_, dialog);
    EXPECT_EQ(placement.width, 530u);
    EXPECT_EQ(placement.height, 440u);
    EXPECT_EQ(placement.x, (screenWidth - 530) / 2);
    EXPECT_EQ(placement.y, (screenHeight - 440) / 2);

    ASSERT_TRUE(ClickAt(display_, dialog, OkX, OkY));
    EXPECT_EQ(program->Wait(std::chrono::seconds(20)), std::optional<int>(1));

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
    auto program = StartConfiguration();
    if (!display_)
    {
        GTEST_SKIP() << "needs an X server";
    }
    ASSERT_TRUE(program->Started());
    const Window dialog = WaitForWindow(display_, SettingsTitle, std::chrono::seconds(30));
    ASSERT_NE(dialog, 0u) << "the settings dialog did not show";

    ASSERT_TRUE(ClickAt(display_, dialog, AboutButtonX, AboutButtonY));
    const Window about = WaitForWindow(display_, "About", std::chrono::seconds(10));
    ASSERT_NE(about, 0u) << "the About dialog did not show";
    const Placement settingsPlacement = PlacementOf(display_, dialog);
    const Placement aboutPlacement = PlacementOf(display_, about);
    EXPECT_EQ(aboutPlacement.x, settingsPlacement.x + 140);
    EXPECT_EQ(aboutPlacement.y, settingsPlacement.y + 150);
    ASSERT_TRUE(ClickAt(display_, about, AboutOkX, AboutOkY));
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (FindWindowTitled(display_, DefaultRootWindow(display_), "About") && Clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(FindWindowTitled(display_, DefaultRootWindow(display_), "About"), 0u);

    ASSERT_TRUE(ClickAt(display_, dialog, CancelX, CancelY));
    EXPECT_EQ(program->Wait(std::chrono::seconds(20)), std::optional<int>(1));
    EXPECT_TRUE(std::filesystem::is_empty(configHome_));
}

TEST_F(ConfigurationRunTest, DesktopSmallerThanTheDialogKeepsItsCornerOnScreen)
{
    server_ = std::make_unique<PrivateXServer>(std::vector<std::string>{"480x360x24"});
    ASSERT_FALSE(server_->Display().empty()) << "Xvfb did not start";
    auto program = StartConfiguration(server_->Display());
    ASSERT_NE(display_, nullptr);
    ASSERT_TRUE(program->Started());
    const Window dialog = WaitForWindow(display_, SettingsTitle, std::chrono::seconds(30));
    ASSERT_NE(dialog, 0u) << "the settings dialog did not show";
    const Placement placement = PlacementOf(display_, dialog);
    EXPECT_EQ(placement.x, 0);
    EXPECT_EQ(placement.y, 0);

    RequestClose(display_, dialog);
    EXPECT_EQ(program->Wait(std::chrono::seconds(20)), std::optional<int>(1));
    EXPECT_FALSE(std::filesystem::exists(RegistryFile()));
}

}  // namespace
