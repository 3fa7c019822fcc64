#pragma once
// The program built without its media archive (VARNHOLM3D_BARE_PATH), run as
// the screensaver on the small scene of loose files (SmallScene.h) on an X
// server of the test's own with a small screen: the fixture that starts it as
// the screensaver host does and ends it as a user would, and how a frame
// tells the scene's walls apart.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "saver/PrivateXServer.h"
#include "saver/RunningProgram.h"
#include "saver/SmallScene.h"
#include "saver/TemporaryFolder.h"

namespace small_scene_run
{

using screen_colour::Rgb;

inline const std::string SaverTitle = "Varnholm 3D Screensaver";

inline constexpr int ScreenWidth = 320;
inline constexpr int ScreenHeight = 240;

inline bool RedDominates(const Rgb& c)
{
    return c.red >= 40 && c.red > 3 * std::max(c.green, c.blue);
}

inline bool BlueDominates(const Rgb& c)
{
    return c.blue >= 40 && c.blue > 3 * std::max(c.red, c.green);
}

class SmallSceneRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server_ = std::make_unique<PrivateXServer>(std::vector<std::string>{
            std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight) + "x24"});
        ASSERT_FALSE(server_->Display().empty()) << "no X server of the test's own";
        display_ = running_program::OpenDisplay(server_->Display().c_str());
        ASSERT_NE(display_, nullptr);
        small_scene::Write(folder_.Path());
        // The fonts are the program's own: text needs real glyphs.
        std::filesystem::copy(std::filesystem::path(MEDIA_STAGE) / "Media/Fonts",
                              folder_.Path() / "Media/Fonts");
    }
    void TearDown() override
    {
        program_.reset();
        if (display_)
            XCloseDisplay(display_);
    }

    // The user's settings: these switches on or off, the others at their defaults.
    void WriteSettings(const std::vector<std::pair<std::string, bool>>& switches)
    {
        std::filesystem::create_directories(folder_.Path() / "varnholm3d");
        std::ofstream registry(folder_.Path() / "varnholm3d/registry");
        registry << "varnholm3d registry 1\n[Software\\Orvane Studio\\Varnholm 3D Screensaver]\n";
        for (const auto& [name, on] : switches)
            registry << "\"" << name << "\" 4 " << (on ? "01000000" : "00000000") << "\n";
    }

    // Starts "/s" in the scene's folder with these environment entries
    // besides the display's, and waits for its window.
    void Start(const std::vector<std::string>& environment)
    {
        running_program::StartOptions options;
        options.extraEnvironment = folder_.ProgramEntries();
        options.extraEnvironment.insert(options.extraEnvironment.end(),
                                        {"DISPLAY=" + server_->Display(), "SDL_VIDEODRIVER=x11",
                                         "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"});
        options.extraEnvironment.insert(options.extraEnvironment.end(), environment.begin(),
                                        environment.end());
        options.removedEnvironment = {"DISPLAY",           "TMPDIR",
                                      "SDL_VIDEODRIVER",   "SDL_AUDIODRIVER",
                                      "SDL_DISKAUDIOFILE", "DBUS_SESSION_BUS_ADDRESS"};
        options.workingFolder = folder_.Path().string();
        options.errorFile = folder_.File(ErrorFileName);
        program_ = std::make_unique<running_program::Program>(VARNHOLM3D_BARE_PATH,
                                                              std::vector<std::string>{"/s"}, options);
        ASSERT_TRUE(program_->Started());
        saverWindow_ = running_program::WaitForWindow(display_, SaverTitle, std::chrono::seconds(30));
        ASSERT_NE(saverWindow_, 0u) << "the saver window did not show: " << ErrorText();
    }

    // Ends the run as the user would; the program ends with 1.
    void EndWithAKey()
    {
        ASSERT_TRUE(running_program::PressKey(display_, XK_space));
        EXPECT_EQ(program_->Wait(std::chrono::seconds(20)), std::optional<int>(1)) << ErrorText();
    }

    static constexpr const char* ErrorFileName = "stderr.txt";
    std::string ErrorText() const { return folder_.Text(ErrorFileName); }

    std::unique_ptr<PrivateXServer> server_;
    Display* display_ = nullptr;
    TemporaryFolder folder_;
    std::unique_ptr<running_program::Program> program_;
    Window saverWindow_ = 0;
};

}  // namespace small_scene_run
