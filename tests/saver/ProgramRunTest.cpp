// Runs the program itself as a screensaver host would, and watches what it
// shows on the X server.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "saver/RunningProgram.h"
#include "saver/ScreenFrame.h"
#include "saver/TemporaryFolder.h"

namespace
{

using namespace running_program;
using namespace screen_frame;

const std::string SaverTitle = "Varnholm 3D Screensaver";

// A 24-bit uncompressed BMP file, top row first.
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

std::optional<Picture> ReadBmp(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    auto read32 = [&](std::size_t at)
    {
        return static_cast<std::int32_t>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                                         (static_cast<std::uint32_t>(bytes[at + 3]) << 24));
    };
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || (bytes[28] | (bytes[29] << 8)) != 24)
    {
        return std::nullopt;
    }
    Picture picture;
    picture.width = read32(18);
    const std::int32_t rawHeight = read32(22);
    picture.height = std::abs(rawHeight);
    const std::size_t offset = static_cast<std::size_t>(read32(10));
    const std::size_t stride = (static_cast<std::size_t>(picture.width) * 3 + 3) & ~std::size_t{3};
    if (picture.width <= 0 || offset + stride * static_cast<std::size_t>(picture.height) > bytes.size())
    {
        return std::nullopt;
    }
    for (int y = 0; y < picture.height; ++y)
    {
        const int row = rawHeight > 0 ? picture.height - 1 - y : y;
        for (int x = 0; x < picture.width; ++x)
        {
            const std::size_t at =
                offset + stride * static_cast<std::size_t>(row) + static_cast<std::size_t>(x) * 3;
            picture.pixels.push_back(Rgb{bytes[at + 2], bytes[at + 1], bytes[at]});
        }
    }
    return picture;
}

// A point of the screen and the colour it should show there.
struct Sample
{
    int x = 0;
    int y = 0;
    Rgb colour;
};

// Waits until the screen shows every sample's colour, within `tolerance`,
// while the program takes less than `budget` of processor time, then reports
// each point that does not; whether all did in time.
bool ScreenShows(Display* display, const std::vector<Sample>& samples, int tolerance, Program& program,
                 std::chrono::milliseconds budget)
{
    auto shows = [&](const Sample& sample)
    { return Distance(GrabPixel(display, sample.x, sample.y), sample.colour) <= tolerance; };
    const bool shown =
        program.WaitWithin(budget, [&] { return std::all_of(samples.begin(), samples.end(), shows); });
    for (const Sample& sample : samples)
    {
        EXPECT_TRUE(shows(sample)) << "at " << sample.x << ", " << sample.y << ": "
                                   << GrabPixel(display, sample.x, sample.y) << " instead of "
                                   << sample.colour;
    }
    return shown;
}

// Every run keeps its settings in a fresh folder of its own.
class ProgramRunTest : public ::testing::Test
{
protected:
    std::unique_ptr<Program> Start(const std::vector<std::string>& arguments,
                                   std::vector<std::string> environment = {})
    {
        std::ranges::copy(config_.ProgramEntries(), std::back_inserter(environment));
        // No accessibility bus: the toolkit would try to start one for every
        // dialog, and keep what it set up for it until the process ends.
        environment.push_back("NO_AT_BRIDGE=1");
        return std::make_unique<Program>(VARNHOLM3D_PATH, arguments, environment);
    }

    TemporaryFolder config_;
};

// Runs that show something on the suite's X server, skipped without one.
class ProgramOnScreenTest : public ProgramRunTest
{
protected:
    void SetUp() override
    {
        display_ = OpenDisplay();
        if (!display_)
        {
            GTEST_SKIP() << "needs an X server";
        }
    }
    void TearDown() override
    {
        if (display_)
        {
            XCloseDisplay(display_);
        }
    }

    // Runs "/s" until its whole screen, edges included, shows lit frames
    // (the loading screen and the scene with the program's media: nothing
    // black, nothing of the bare shell's clear colour) that change, then
    // ends it with the user's `input`.
    void RunFullScreenUntil(const std::function<bool(Display*)>& input)
    {
        const int width = DisplayWidth(display_, DefaultScreen(display_));
        const int height = DisplayHeight(display_, DefaultScreen(display_));
        auto program = Start({"/s"});
        ASSERT_TRUE(program->Started());
        ASSERT_NE(WaitForWindow(display_, SaverTitle, std::chrono::seconds(30)), 0u)
            << "the saver window did not show";

        const std::vector<std::pair<int, int>> points = {
            {width / 2, height / 2}, {0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}};
        auto lit = [&](const std::pair<int, int>& point)
        {
            const Rgb colour = GrabPixel(display_, point.first, point.second);
            const bool dark = Brightest(colour) < 40;
            return !dark && Distance(colour, Rgb{100, 0, 0}) > 3;
        };
        ASSERT_TRUE(WaitFor(std::chrono::seconds(60), [&] { return std::all_of(points.begin(), points.end(), lit); }))
            << "no frame over the whole screen";
        // The loading screen stands still; the scene's frames move.
        std::vector<Rgb> first;
        for (const auto& point : points)
        {
            first.push_back(GrabPixel(display_, point.first, point.second));
        }
        auto moved = [&]
        {
            for (std::size_t i = 0; i < points.size(); ++i)
            {
                if (Distance(GrabPixel(display_, points[i].first, points[i].second), first[i]) > 8)
                {
                    return true;
                }
            }
            return false;
        };
        ASSERT_TRUE(WaitFor(std::chrono::seconds(90), moved)) << "the frames did not change";
        ASSERT_TRUE(WaitFor(std::chrono::seconds(30), [&] { return std::all_of(points.begin(), points.end(), lit); }))
            << "no frame over the whole screen";
        EXPECT_FALSE(program->Wait(std::chrono::seconds(1)).has_value()) << "ended without input";

        ASSERT_TRUE(input(display_));
        EXPECT_EQ(program->Wait(std::chrono::seconds(20)), std::optional<int>(1));
    }

    Display* display_ = nullptr;
};

TEST_F(ProgramRunTest, PasswordChangeEndsAtOnceWithZero)
{
    for (const char* number : {"1", "99"})
    {
        auto program = Start({"/a", number});
        ASSERT_TRUE(program->Started());
        EXPECT_EQ(program->Wait(std::chrono::seconds(20)), std::optional<int>(0)) << number;
    }
}

TEST_F(ProgramOnScreenTest, WithoutDirectX9TheDialogShowsAndClosingItEndsWithOne)
{
    auto program = Start({"/s"}, {"MESA_GL_VERSION_OVERRIDE=2.1"});
    ASSERT_TRUE(program->Started());
    const Window dialog = WaitForWindow(display_, "Error", std::chrono::seconds(30));
    ASSERT_NE(dialog, 0u) << "the DirectX dialog did not show";
    RequestClose(display_, dialog);
    EXPECT_EQ(program->Wait(std::chrono::seconds(20)), std::optional<int>(1));
}

TEST_F(ProgramOnScreenTest, FullScreenShowsItsFramesUntilAKeyEndsItWithOne)
{
    RunFullScreenUntil([](Display* display) { return PressKey(display, XK_space); });
}

TEST_F(ProgramOnScreenTest, FullScreenShowsItsFramesUntilAClickEndsItWithOne)
{
    RunFullScreenUntil(&Click);
}

TEST_F(ProgramOnScreenTest, PreviewDrawsItsPictureInsideTheHostAndEndsWithIt)
{
    const std::optional<Picture> picture = ReadBmp(VARNHOLM_PREVIEW_PICTURE);
    ASSERT_TRUE(picture.has_value());

    // The host: the little monitor of a display-settings page, filled green.
    const int hostX = 40;
    const int hostY = 60;
    const Window host = XCreateSimpleWindow(display_, DefaultRootWindow(display_), hostX, hostY,
                                            static_cast<unsigned>(picture->width),
                                            static_cast<unsigned>(picture->height), 0, 0, 0x00FF00);
    XMapWindow(display_, host);
    XSync(display_, False);
    auto program = Start({"/p", std::to_string(host)});
    ASSERT_TRUE(program->Started());

    // Sample points across the picture, inside the host's area.
    std::vector<Sample> samples;
    for (int y = 1; y < picture->height; y += picture->height / 5)
    {
        for (int x = 1; x < picture->width; x += picture->width / 5)
        {
            samples.push_back({hostX + x, hostY + y, picture->At(x, y)});
        }
    }
    // The preview runs at idle priority: on a busy machine it gets little
    // processor time, so its own time bounds the waits.
    ASSERT_TRUE(ScreenShows(display_, samples, 2, *program, std::chrono::seconds(30)));
    EXPECT_FALSE(program->Wait(std::chrono::seconds(1)).has_value()) << "ended while its host was there";

    XDestroyWindow(display_, host);
    XSync(display_, False);
    EXPECT_EQ(program->WaitEndWithin(std::chrono::seconds(10)), std::optional<int>(1));
}

TEST_F(ProgramOnScreenTest, PreviewForAHostThatIsNoWindowEndsAtOnceWithZero)
{
    // A number that names no window (X window ids fit in 29 bits), and no number at all.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"/p", "4294967295"}, std::vector<std::string>{"/p"}})
    {
        auto program = Start(arguments);
        ASSERT_TRUE(program->Started());
        EXPECT_EQ(program->Wait(std::chrono::seconds(20)), std::optional<int>(0)) << arguments.back();
    }
}

}  // namespace
