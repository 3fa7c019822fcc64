// The program built without its media archive, run as the screensaver on the
// small scene of loose files, on an X server of the test's own, as a user
// meets it at the start and when another program takes the input focus: the
// start makes no device reset, the first path fades in from black, a pointer
// resting away from the screen's corner is no movement, and a saver that lost
// the focus waits quietly and ends on a click.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "saver/RunningProgram.h"
#include "saver/ScreenFrame.h"
#include "saver/SmallScene.h"
#include "saver/SmallSceneRun.h"

namespace
{

using namespace running_program;
using namespace screen_frame;
using namespace small_scene;
using namespace small_scene_run;

// How a frame shows the wall of the path being played.
enum class WallSeen
{
    NoWall,     // the loading picture, black, or something else
    FadedWall,  // the wall's colour under the path's fade
    FullWall    // the wall at full colour
};

WallSeen WallOf(const Frame& frame)
{
    const View view = ViewOf(frame);
    if (view != View::RedWall && view != View::BlueWall)
        return WallSeen::NoWall;
    return Unfaded(frame, view) ? WallSeen::FullWall : WallSeen::FadedWall;
}

class StartAndFocusRunTest : public SmallSceneRun
{
protected:
    // Starts "/s" with the reset report asked for and no sound.
    void Start()
    {
        ASSERT_TRUE(CanFakeInput(display_));
        SmallSceneRun::Start(
            {"SDL_AUDIODRIVER=dummy", "VARNHOLM_TEST_RESET_REPORT=" + folder_.File(ResetReportName)});
    }

    // Watches the screen until the wall shows at full colour; whether a
    // frame of the wall under the fade came before.
    bool FadesInBeforeTheFullWall()
    {
        bool fadedSeen = false;
        bool fullSeen = false;
        WaitFor(std::chrono::seconds(40),
                [&]
                {
                    const WallSeen seen = WallOf(Grab(display_));
                    fadedSeen = fadedSeen || seen == WallSeen::FadedWall;
                    fullSeen = seen == WallSeen::FullWall;
                    return fullSeen;
                });
        EXPECT_TRUE(fullSeen) << "the wall never showed at full colour: " << ErrorText();
        return fadedSeen;
    }

    // Waits until the village shows (either wall, faded or not).
    bool VillageShows()
    {
        return WaitFor(std::chrono::seconds(40), [&] { return WallOf(Grab(display_)) != WallSeen::NoWall; });
    }

    // Where the program reports, as it ends, how often it reset its device.
    static constexpr const char* ResetReportName = "resets.txt";
};

// Another program that takes the input focus full screen and then ends, on
// a connection of its own. Its window gives the focus back to nobody, as a
// full-screen program on a server without a window manager leaves it.
void TakeTheFocusAndEnd(const std::string& displayName)
{
    Display* other = OpenDisplay(displayName.c_str());
    ASSERT_NE(other, nullptr);
    const Window window =
        XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, ScreenWidth, ScreenHeight, 0, 0, 0x808080);
    XStoreName(other, window, "Other Program");
    XMapRaised(other, window);
    XSync(other, False);
    ASSERT_NE(WaitForWindow(other, "Other Program", std::chrono::seconds(20)), 0u);
    XSetInputFocus(other, window, RevertToNone, CurrentTime);
    XSync(other, False);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(other, &focus, &revert);
    EXPECT_EQ(focus, window);
    XDestroyWindow(other, window);
    XCloseDisplay(other);
}

}  // namespace

TEST_F(StartAndFocusRunTest, StartsWithoutAResetFadesInAndTakesARestingPointerForNoMovement)
{
    WriteSettings({{"ExitOnMM", true}});
    // The pointer rests in the middle of the screen from before the start on.
    XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, ScreenWidth / 2 + 40,
                 ScreenHeight / 2 + 30);
    XSync(display_, False);

    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(FadesInBeforeTheFullWall()) << "the first path did not fade in from black";

    // Mouse movement ends this run, but the pointer has not moved: it still
    // runs some seconds later, and ends on a key.
    EXPECT_EQ(program_->Wait(std::chrono::seconds(3)), std::nullopt)
        << "the run ended by itself: " << ErrorText();
    EndWithAKey();

    // The device was never reset in the whole run.
    EXPECT_EQ(folder_.Text(ResetReportName), "0\n");
}

TEST_F(StartAndFocusRunTest, AfterAnotherProgramTookTheFocusTheSaverWaitsQuietlyAndAClickEndsIt)
{
    WriteSettings({{"ExitOnMM", false}});
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(VillageShows()) << ErrorText();

    ASSERT_NO_FATAL_FAILURE(TakeTheFocusAndEnd(server_->Display()));

    // Without the focus the saver draws nothing and waits for messages: over
    // some span it takes little of the processor.
    constexpr std::chrono::milliseconds Span(2000);
    std::optional<std::chrono::milliseconds> quietSpanCpu;
    std::chrono::milliseconds leastCpu = std::chrono::hours(1);
    WaitFor(std::chrono::seconds(40),
            [&]
            {
                const auto before = program_->CpuTime();
                std::this_thread::sleep_for(Span);
                const auto after = program_->CpuTime();
                if (!before || !after)
                    return false;
                leastCpu = std::min(leastCpu, *after - *before);
                if (*after - *before < Span / 3)
                    quietSpanCpu = *after - *before;
                return quietSpanCpu.has_value();
            });
    ASSERT_TRUE(quietSpanCpu.has_value())
        << "the inactive saver took at least " << leastCpu.count() << " ms of the processor in every span of "
        << Span.count() << " ms";

    // A click on the saver makes it active again, and ends it.
    ASSERT_TRUE(ClickAt(display_, saverWindow_, ScreenWidth / 2, ScreenHeight / 2));
    EXPECT_EQ(program_->Wait(std::chrono::seconds(20)), std::optional<int>(1)) << ErrorText();
}
