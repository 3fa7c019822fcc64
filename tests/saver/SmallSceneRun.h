#pragma once
// The program built without its media archive (VARNHOLM3D_BARE_PATH), run as
// the screensaver on the small scene of loose files (SmallScene.h) on an X
// server of the test's own with a small screen: the fixture that starts it as
// the screensaver host does and ends it as a user would, and how a frame
// tells the loading picture and the scene's walls apart.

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
#include "saver/ScreenFrame.h"
#include "saver/SmallScene.h"
#include "saver/TemporaryFolder.h"

namespace small_scene_run
{

using screen_colour::Rgb;
using screen_frame::Area;
using screen_frame::Frame;

inline const std::string SaverTitle = "Varnholm 3D Screensaver";

inline constexpr int ScreenWidth = 320;
inline constexpr int ScreenHeight = 240;

// Inside the wall seen from either path (the camera moves only 3 units
// towards its wall), clear of the lamp's glow in the screen's centre.
inline const Area WallUpperLeft{102, 68, 30, 20};
inline const Area WallLowerRight{188, 130, 30, 20};

inline bool RedDominates(const Rgb& c)
{
    return c.red >= 40 && c.red > 3 * std::max(c.green, c.blue);
}

inline bool BlueDominates(const Rgb& c)
{
    return c.blue >= 40 && c.blue > 3 * std::max(c.red, c.green);
}

inline bool LooksLikeLoadingPicture(const Rgb& c)
{
    // The picture's hue at any opacity over the black clear.
    const double greenShare = static_cast<double>(c.green) / std::max(c.red, 1);
    return c.red >= 60 && greenShare > 0.55 && greenShare < 0.8 && c.blue * 6 < c.red;
}

// What a frame of the tour shows.
enum class View
{
    RedWall,
    BlueWall,
    Black,
    Other  // a snow flake over the wall, a half-faded frame...
};

inline const char* Name(View view)
{
    switch (view)
    {
        case View::RedWall:
            return "red wall";
        case View::BlueWall:
            return "blue wall";
        case View::Black:
            return "black";
        default:
            return "other";
    }
}

// The wall of either path, at full colour or under a fade, is told by its
// hue; black is the whole screen dark.
inline View ViewOf(const Frame& frame)
{
    using screen_frame::Brightest;
    const Rgb upper = frame.Median(WallUpperLeft);
    const Rgb lower = frame.Median(WallLowerRight);
    const bool black =
        std::all_of(frame.pixels.begin(), frame.pixels.end(), [](const Rgb& c) { return Brightest(c) < 40; });
    if (black)
        return View::Black;
    if (RedDominates(upper) && RedDominates(lower))
        return View::RedWall;
    if (BlueDominates(upper) && BlueDominates(lower))
        return View::BlueWall;
    return View::Other;
}

// A frame of a wall (`view`) with no fade over it: the wall at full colour.
inline bool Unfaded(const Frame& frame, View view)
{
    using screen_frame::Distance;
    const Rgb wall = view == View::RedWall ? small_scene::RedWallColour : small_scene::BlueWallColour;
    return Distance(frame.Median(WallUpperLeft), wall) <= 12 &&
           Distance(frame.Median(WallLowerRight), wall) <= 12;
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

    // Watches the screen's centre from the window's start until the loading
    // picture or anything else lit shows; whether the picture came first.
    bool LoadingPictureShowsFirst()
    {
        const Area centre{ScreenWidth / 2 - 1, ScreenHeight / 2 - 1, 3, 3};
        std::optional<Rgb> first;
        running_program::WaitFor(std::chrono::seconds(30),
                                 [&]
                                 {
                                     const Rgb c = screen_frame::Grab(display_).Median(centre);
                                     if (screen_frame::Brightest(c) >= 40)
                                         first = c;
                                     return first.has_value();
                                 });
        EXPECT_TRUE(first.has_value()) << "nothing lit showed: " << ErrorText();
        return first && LooksLikeLoadingPicture(*first);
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
