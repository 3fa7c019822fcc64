// The program built without its media archive, run as the screensaver on the
// small scene of loose files, on an X server of the test's own, as a user
// meets it at the start and when another program takes the input focus: the
// loading picture comes first, each path fades in from black, the start makes
// no device reset, a pointer resting away from the screen's corner is no
// movement, and a saver that lost the focus waits quietly and ends on a click.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "saver/RunReport.h"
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
using std::chrono::milliseconds;

// Path time units over which a path fades in from black and out to it.
constexpr float FadeLength = 10.0f;

// The opacity of the black fade over a frame made at this clock of either
// path of the small scene: falling from 1 at the path's start to none 10
// units in, and rising to 1 again over its last 10.
float FadeAt(float pathClock)
{
    float distance = FadeLength;
    if (pathClock < FadeLength)
        distance = pathClock;
    else if (PathEnd - pathClock < FadeLength)
        distance = PathEnd - pathClock;
    return std::clamp(1.0f - distance / FadeLength, 0.0f, 1.0f);
}

// The fades of the village frames the program reported, judged on its own
// path clock, which no screenshot can place a frame on: each frame carries
// the fade of its moment on the path, so the first frame, when made within
// the first path's fade-in, is drawn faded and the fade lifts as the clock
// grows; and each later path starts on a frame at its start, all black.
void ExpectFadesOnThePathClock(const std::vector<run_report::VillageFrame>& frames)
{
    ASSERT_FALSE(frames.empty()) << "no village frame was reported";
    const auto faded = [](const run_report::VillageFrame& frame)
    { return std::abs(frame.fadeOpacity - FadeAt(frame.pathClock)) <= 0.002f; };
    const auto wrong = std::find_if_not(frames.begin(), frames.end(), faded);
    EXPECT_TRUE(wrong == frames.end())
        << std::count_if(frames.begin(), frames.end(), std::not_fn(faded)) << " of " << frames.size()
        << " village frames under another fade than their path clock's, the first made at "
        << wrong->pathClock << " under " << wrong->fadeOpacity << " (frame " << wrong - frames.begin() << ")";
    int laterPathStarts = 0;
    for (std::size_t i = 1; i < frames.size(); ++i)
    {
        if (frames[i].pathClock >= frames[i - 1].pathClock)
            continue;
        ++laterPathStarts;
        EXPECT_EQ(frames[i].pathClock, 0.0f) << "village frame " << i << " begins a path";
        EXPECT_EQ(frames[i].fadeOpacity, 1.0f) << "village frame " << i << " begins a path";
    }
    EXPECT_GE(laterPathStarts, 1) << "the report shows no second path";
    if (frames.front().pathClock >= FadeLength)
    {
        std::cout << "The first village frame was made at path clock " << frames.front().pathClock
                  << ", after the first path's fade-in; only the later paths' fade-ins were judged.\n";
    }
}

class StartAndFocusRunTest : public SmallSceneRun
{
protected:
    // Starts "/s" with the run report asked for and no sound.
    void Start()
    {
        ASSERT_TRUE(CanFakeInput(display_));
        SmallSceneRun::Start(
            {"SDL_AUDIODRIVER=dummy", std::string(run_report::Variable) + "=" + folder_.File(RunReportName)});
    }

    // Waits until the village shows a wall, faded or not; which one.
    std::optional<View> VillageShows()
    {
        std::optional<View> wall;
        WaitFor(std::chrono::seconds(40),
                [&]
                {
                    const View view = ViewOf(Grab(display_));
                    if (view == View::RedWall || view == View::BlueWall)
                        wall = view;
                    return wall.has_value();
                });
        return wall;
    }

    // Waits until that wall shows at full colour.
    bool ShowsUnfaded(View wall)
    {
        return WaitFor(std::chrono::seconds(40),
                       [&]
                       {
                           const Frame frame = Grab(display_);
                           return ViewOf(frame) == wall && Unfaded(frame, wall);
                       });
    }

    // The report the program wrote as it ended.
    run_report::Report Report() const { return run_report::Parse(folder_.Text(RunReportName)); }

    // The processor time the program takes over spans, one after another,
    // until `enough` accepts the last or `most` were measured. Fails the test
    // when the program ends.
    template <typename Enough>
    std::vector<milliseconds> CpuOverSpans(milliseconds span, std::size_t most, Enough enough) const
    {
        std::vector<milliseconds> spans;
        while (spans.size() < most && (spans.empty() || !enough(spans.back())))
        {
            const auto before = program_->CpuTime();
            std::this_thread::sleep_for(span);
            const auto after = program_->CpuTime();
            if (!before || !after)
            {
                ADD_FAILURE() << "the saver ended: " << ErrorText();
                break;
            }
            spans.push_back(*after - *before);
        }
        return spans;
    }

    static constexpr const char* RunReportName = "run-report.txt";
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

std::string ListText(const std::vector<milliseconds>& spans)
{
    std::string text;
    for (const milliseconds& span : spans)
        text += (text.empty() ? "" : ", ") + std::to_string(span.count());
    return text;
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
    // On the screen: the loading picture, then the first path's wall at full
    // colour, then the other path's.
    EXPECT_TRUE(LoadingPictureShowsFirst());
    const std::optional<View> first = VillageShows();
    ASSERT_TRUE(first.has_value()) << "no wall showed: " << ErrorText();
    EXPECT_TRUE(ShowsUnfaded(*first)) << "the " << Name(*first) << " never showed at full colour";
    const View second = *first == View::RedWall ? View::BlueWall : View::RedWall;
    EXPECT_TRUE(ShowsUnfaded(second)) << "the " << Name(second) << " never showed at full colour";

    // Mouse movement ends this run, but the pointer has not moved: it still
    // runs some seconds later, and ends on a key.
    EXPECT_EQ(program_->Wait(std::chrono::seconds(3)), std::nullopt)
        << "the run ended by itself: " << ErrorText();
    ASSERT_NO_FATAL_FAILURE(EndWithAKey());

    const run_report::Report report = Report();
    // The device was never reset in the whole run.
    EXPECT_EQ(report.resets, std::optional<int>(0));
    ExpectFadesOnThePathClock(report.frames);
}

TEST_F(StartAndFocusRunTest, AfterAnotherProgramTookTheFocusTheSaverWaitsQuietlyAndAClickEndsIt)
{
    WriteSettings({{"ExitOnMM", false}});
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(VillageShows().has_value()) << ErrorText();

    // The active saver draws frame after frame: what it takes of the
    // processor over a span is what a saver that went on drawing, or
    // spinning, would take without the focus. On a busy machine it may get
    // too little in some span to tell the two apart; it is measured again.
    constexpr milliseconds Span(2000);
    constexpr milliseconds LeastActiveCpu = Span / 10;
    const std::vector<milliseconds> active =
        CpuOverSpans(Span, 5, [&](milliseconds cpu) { return cpu >= LeastActiveCpu; });
    ASSERT_FALSE(HasFailure());
    ASSERT_GE(active.back(), LeastActiveCpu)
        << "the active saver took " << ListText(active) << " ms of the processor in spans of " << Span.count()
        << " ms: too little to tell a waiting saver from one that goes on";
    const milliseconds activeCpu = active.back();

    ASSERT_NO_FATAL_FAILURE(TakeTheFocusAndEnd(server_->Display()));

    // Without the focus the saver draws nothing and waits for messages: it
    // takes well under a quarter of what it took while active. The first
    // span may still hold its last frames, so a few are measured.
    const std::vector<milliseconds> inactive =
        CpuOverSpans(Span, 3, [&](milliseconds cpu) { return cpu < activeCpu / 4; });
    ASSERT_FALSE(HasFailure());
    EXPECT_LT(inactive.back(), activeCpu / 4)
        << "the inactive saver took " << ListText(inactive) << " ms of the processor in spans of "
        << Span.count() << " ms, the active one " << activeCpu.count() << " ms";

    // A click on the saver makes it active again, and ends it.
    ASSERT_TRUE(ClickAt(display_, saverWindow_, ScreenWidth / 2, ScreenHeight / 2));
    EXPECT_EQ(program_->Wait(std::chrono::seconds(20)), std::optional<int>(1)) << ErrorText();
}
