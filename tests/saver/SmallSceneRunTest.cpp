// The program built without its media archive, run as the screensaver on a
// small scene of loose files (written by the test with the media tools'
// writers), on an X server of the test's own with a small screen: what it
// shows, frame by frame, and what it plays on SDL's disk audio driver.

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "disk_output.h"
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

// Where the scene's parts show on the 320 x 240 screen, seen from either
// path (the camera moves only 3 units towards its wall).
const Area SkyTop{60, 2, 200, 10};
const Area FarGround{4, 121, 40, 2};  // just below the horizon, left of the wall
const Area NearGround{4, 226, 60, 12};
const Area SkyBand{0, 0, ScreenWidth, 50};
const Area FrameRateBox{8, 8, 60, 24};
const Area ClockBox{190, 212, 128, 26};
// Text in a box lights at least this many of its pixels.
constexpr int LeastText = 25;
// Areas the overlay boxes leave free.
const std::vector<Area> FadedAreas = {WallUpperLeft, WallLowerRight, SkyTop, FarGround, NearGround};
// The core of the lamp's glow, in the screen's centre on path "c01.cam"
// (the core is some 15 pixels across at the path's start).
const Area LampCore{154, 114, 13, 13};

// Audio as SDL's disk driver writes it: 44.1 kHz stereo 16-bit.
constexpr std::size_t AudioFramesPerSecond = 44100;
constexpr std::uintmax_t AudioBytesPerSecond = AudioFramesPerSecond * 4;
constexpr std::int64_t MusicFadeInMs = 4000;

// The program's millisecond clock: the monotonic clock's low 32 bits.
std::uint32_t ProgramClock()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

// Pixels of the area that are far brighter than the dark sky: snow flakes.
int BrightPixels(const Frame& frame, const Area& area)
{
    return frame.Count(area, [](const Rgb& c) { return std::min({c.red, c.green, c.blue}) >= 140; });
}

// Pixels of the area that white text would light.
int TextPixels(const Frame& frame, const Area& area)
{
    return frame.Count(area, [](const Rgb& c) { return std::min({c.red, c.green, c.blue}) >= 200; });
}

// A frame of the fade at (nearly) full black: the scene gone, only what is
// drawn over the fade, the overlay boxes, may show.
bool FadedOut(const Frame& frame)
{
    return std::all_of(FadedAreas.begin(), FadedAreas.end(),
                       [&](const Area& area) { return Brightest(frame.Median(area)) < 40; });
}

// Text in the overlay boxes on frames faded to black, at the most.
struct OverlayText
{
    int frameRate = 0;
    int clock = 0;
    bool fadedOutSeen = false;

    void Add(const Frame& frame)
    {
        if (!FadedOut(frame))
            return;
        fadedOutSeen = true;
        frameRate = std::max(frameRate, TextPixels(frame, FrameRateBox));
        clock = std::max(clock, TextPixels(frame, ClockBox));
    }
};

int ChangedPixels(const Frame& a, const Frame& b)
{
    int count = 0;
    for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        count += Distance(a.pixels[i], b.pixels[i]) > 30 ? 1 : 0;
    return count;
}

// The lamp's state on a frame of the red wall's path: bright, its white
// glow; dim, the red wall showing through. Unclear when the fade or a snow
// flake keeps it so.
enum class Lamp
{
    Bright,
    Dim,
    Unclear
};

// Nearly all of the glow's core must say the same: a snow flake passing in
// front is far smaller than the core unless it is right at the eye.
Lamp LampOf(const Frame& frame)
{
    const auto greenShare = [](const Rgb& c) { return static_cast<double>(c.green) / std::max(c.red, 1); };
    const int bright = frame.Count(LampCore, [&](const Rgb& c) { return c.red >= 150 && greenShare(c) > 0.85; });
    const int dim = frame.Count(
        LampCore, [&](const Rgb& c) { return c.red >= 150 && greenShare(c) > 0.2 && greenShare(c) < 0.6; });
    const int most = LampCore.width * LampCore.height * 9 / 10;
    return bright >= most ? Lamp::Bright : dim >= most ? Lamp::Dim : Lamp::Unclear;
}

// What the lamp shows throughout a stretch of the program's clock: bright
// in the middle half of each period, dim in the rest; unclear when it
// changes within the stretch or 1 ms either side of it (the rounding at a
// change).
Lamp LampThroughout(std::uint32_t from, std::uint32_t to)
{
    const std::int64_t period = BlinkPeriod;
    // Half-periods numbered so that the bright ones are even.
    const auto half = [&](std::int64_t time) { return (time + period - period / 4) / (period / 2); };
    const std::int64_t first = half(std::int64_t{from} - 1);
    if (to < from || first != half(std::int64_t{to} + 1))
        return Lamp::Unclear;
    return first % 2 == 0 ? Lamp::Bright : Lamp::Dim;
}

// The lamp judged on frames whose making the test can place on the
// program's clock. When a screenshot is taken says little about that: on a
// busy machine a frame may reach the screen long after the program set its
// lamp. So the program runs only in spans the test chooses (stopped in
// between) and the test relies on this much: the program makes its frames
// one after another and they reach the screen in that order; a stopped
// program makes none; once it is stopped and the screen has settled, at
// most two frames it made before it stopped are still to come (the one it
// was sending, the one it was drawing). A frame shown after the screen has
// changed three times since such a settled screenshot was therefore made in
// the spans that followed it, up to the screenshot that shows it.
class LampTimeline
{
public:
    // The program is let go; `from` is its clock just before.
    void Resumed(std::uint32_t from)
    {
        runs_.push_back({from, from});
        running_ = true;
    }
    // The program has stopped; `to` is its clock just after.
    void Stopped(std::uint32_t to)
    {
        if (running_)
            runs_.back().to = to;
        running_ = false;
    }
    // A screenshot, complete at `clock`; whether it differs from the one before.
    bool Seen(const Frame& frame, std::uint32_t clock)
    {
        const bool changed = frame.pixels != last_.pixels;
        if (changed)
        {
            ++changes_;
            Judge(frame, clock);
        }
        last_ = frame;
        return changed;
    }
    // The program is stopped and the last screenshot shows what it sent.
    void Settled() { marks_.push_back({changes_, runs_.size()}); }

    bool SeenEnough() const { return brightAsExpected >= 3 && dimAsExpected >= 3; }

    int brightAsExpected = 0;
    int dimAsExpected = 0;
    int dimWhenBrightExpected = 0;
    int brightWhenDimExpected = 0;  // counted from the second span that shows it on (Judge)
    std::string firstWrong;

private:
    struct Run
    {
        std::uint32_t from;
        std::uint32_t to;
    };
    struct Mark
    {
        int changes;
        std::size_t nextRun;
    };

    // The latest settled screenshot before the spans in which the frame
    // shown now was made; null when there is none.
    const Mark* MadeAfter() const
    {
        constexpr int ChangesToANewFrame = 3;
        const auto mark = std::find_if(marks_.rbegin(), marks_.rend(),
                                       [&](const Mark& m) { return changes_ - m.changes >= ChangesToANewFrame; });
        return mark == marks_.rend() || mark->nextRun >= runs_.size() ? nullptr : &*mark;
    }

    // What the lamp showed wherever the program may have made the frame
    // shown at `clock`; unclear when that is not one state.
    Lamp Expected(std::uint32_t clock) const
    {
        const Mark* mark = MadeAfter();
        if (mark == nullptr)
            return Lamp::Unclear;
        std::optional<Lamp> state;
        for (std::size_t i = mark->nextRun; i < runs_.size(); ++i)
        {
            const bool open = running_ && i + 1 == runs_.size();
            const Lamp lamp = LampThroughout(runs_[i].from, open ? clock : runs_[i].to);
            if (lamp == Lamp::Unclear || (state && *state != lamp))
                return Lamp::Unclear;
            state = lamp;
        }
        return *state;
    }

    // The lamp on a frame of the red wall's path, its glow clear of the fade.
    // A white snow flake right at the eye reads as a bright lamp, and at a
    // couple of hundred frames a second it stays over the glow for several
    // frames in a row. So bright where the lamp must be dim counts only on a
    // frame made in a later span than the first frame seen so: between spans
    // the program is stopped for half a period or more, and its snow moves on
    // by as much of its time when it goes on; a lamp that blinks wrongly is
    // wrong in span after span.
    void Judge(const Frame& frame, std::uint32_t clock)
    {
        if (ViewOf(frame) != View::RedWall || Brightest(frame.Median(WallUpperLeft)) < 150)
            return;
        const Lamp expected = Expected(clock);
        const Lamp seen = LampOf(frame);
        if (expected == Lamp::Unclear || seen == Lamp::Unclear)
            return;
        if (expected == Lamp::Bright)
        {
            if (seen == Lamp::Bright)
                ++brightAsExpected;
            else
                CountWrong(dimWhenBrightExpected, seen, clock);
        }
        else if (seen == Lamp::Dim)
        {
            ++dimAsExpected;
        }
        else
        {
            const std::uint32_t madeFrom = runs_[MadeAfter()->nextRun].from;
            if (firstBrightWhenDimSeen_ && *firstBrightWhenDimSeen_ < madeFrom)
                CountWrong(brightWhenDimExpected, seen, clock);
            if (!firstBrightWhenDimSeen_)
                firstBrightWhenDimSeen_ = clock;
        }
    }

    void CountWrong(int& count, Lamp seen, std::uint32_t clock)
    {
        ++count;
        if (firstWrong.empty())
        {
            firstWrong = std::string(seen == Lamp::Dim ? "dim" : "bright") + " on a frame made between clock " +
                         std::to_string(runs_[MadeAfter()->nextRun].from) + " and " + std::to_string(clock) +
                         " (period " + std::to_string(BlinkPeriod) + ")";
        }
    }

    std::vector<Run> runs_;
    bool running_ = false;
    std::vector<Mark> marks_;
    int changes_ = 0;
    Frame last_;
    // When the first frame that read bright where the lamp must be dim was seen.
    std::optional<std::uint32_t> firstBrightWhenDimSeen_;
};

// Frames of one path without fade over them, some way apart: snow flakes
// pass, the scene stays.
struct PathFrames
{
    static constexpr std::size_t Wanted = 5;

    std::vector<Frame> frames;
    Clock::time_point last;
    int mostChanged = 0;  // pixels changed since the first frame, at most

    void Add(const Frame& frame, Clock::time_point time)
    {
        if (frames.size() >= Wanted || (!frames.empty() && time - last < std::chrono::milliseconds(150)))
            return;
        if (!frames.empty())
            mostChanged = std::max(mostChanged, ChangedPixels(frames.front(), frame));
        frames.push_back(frame);
        last = time;
    }

    bool Enough() const { return frames.size() >= Wanted; }

    // Each pixel's median over the frames: the scene without its snow.
    Frame Still() const
    {
        Frame still = frames.front();
        std::vector<Rgb> colours(frames.size());
        for (std::size_t i = 0; i < still.pixels.size(); ++i)
        {
            for (std::size_t f = 0; f < frames.size(); ++f)
                colours[f] = frames[f].pixels[i];
            still.pixels[i] = MedianColour(colours);
        }
        return still;
    }

    int MostSnow() const
    {
        int most = 0;
        for (const Frame& frame : frames)
            most = std::max(most, BrightPixels(frame, SkyBand));
        return most;
    }
};

// What a run of the tour showed, gathered frame by frame.
struct TourRecord
{
    std::vector<View> views;  // in order, repeats and "other" left out
    PathFrames red;
    PathFrames blue;

    // Both walls seen, one after the other with black between.
    bool SawBothPathsWithBlackBetween() const
    {
        for (std::size_t i = 0; i + 2 < views.size(); ++i)
        {
            const bool walls = (views[i] == View::RedWall && views[i + 2] == View::BlueWall) ||
                               (views[i] == View::BlueWall && views[i + 2] == View::RedWall);
            if (walls && views[i + 1] == View::Black)
                return true;
        }
        return false;
    }

    std::string ViewsText() const
    {
        std::string text;
        for (View view : views)
            text += std::string(text.empty() ? "" : ", ") + Name(view);
        return text;
    }
};

class SmallSceneRunTest : public SmallSceneRun
{
protected:
    // The user's settings: both overlay boxes shown or both hidden.
    void WriteSettings(bool boxes)
    {
        SmallSceneRun::WriteSettings({{"ShowTime", boxes}, {"ShowFps", boxes}});
    }

    // Starts "/s" with its music played into a file.
    void Start()
    {
        SmallSceneRun::Start({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + AudioFile().string()});
    }

    // Grabs frames until `done` says enough was seen or the time is up.
    template <typename Step, typename Done>
    void Watch(std::chrono::seconds limit, Step step, Done done)
    {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline && !done())
        {
            step(Grab(display_));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Stops the program and takes screenshots until three in a row, spanning
    // at least 100 ms, are the same: all it sent before it stopped has
    // reached the screen. Without that, no mark is set and the frames that
    // follow are not judged.
    void StopAndSettle(LampTimeline& timeline)
    {
        ASSERT_TRUE(program_->Stop()) << ErrorText();
        timeline.Stopped(ProgramClock());
        constexpr int MostScreenshots = 100;
        constexpr int SameInARow = 3;
        constexpr auto LeastSpan = std::chrono::milliseconds(100);
        int same = 0;
        Clock::time_point sameSince;
        for (int i = 0; i < MostScreenshots; ++i)
        {
            const auto takenFrom = Clock::now();
            const bool changed = timeline.Seen(Grab(display_), ProgramClock());
            if (same == 0 || changed)
            {
                same = 1;
                sameSince = takenFrom;
            }
            else if (++same >= SameInARow && Clock::now() - sameSince >= LeastSpan)
            {
                timeline.Settled();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    }

    // Lets the program run in `spans` spans, each inside a half-period in
    // which the lamp must be `kind`, taking screenshots while it runs and
    // once it has stopped again.
    void RunWhileTheLampIs(Lamp kind, int spans, LampTimeline& timeline)
    {
        const std::int64_t period = BlinkPeriod;
        const std::int64_t halfStart = kind == Lamp::Bright ? period / 4 : period * 3 / 4;
        // Kept clear of the changes at either end of the half-period.
        constexpr std::int64_t Margin = 20;
        for (int span = 0; span < spans; ++span)
        {
            // The program's clock is the steady clock in whole milliseconds.
            const std::int64_t now = ProgramClock();
            std::int64_t start = now - ((now - halfStart) % period + period) % period + Margin;
            while (start < now)
                start += period;
            const auto startAt = Clock::now() + std::chrono::milliseconds(start - now + 1);
            const auto endAt = startAt + std::chrono::milliseconds(period / 2 - 2 * Margin);
            std::this_thread::sleep_until(startAt);
            timeline.Resumed(ProgramClock());
            ASSERT_TRUE(program_->Resume());
            while (Clock::now() < endAt)
            {
                const Frame frame = Grab(display_);
                timeline.Seen(frame, ProgramClock());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            StopAndSettle(timeline);
        }
    }

    std::filesystem::path AudioFile() const { return folder_.Path() / "audio.raw"; }

    std::uintmax_t AudioBytes() const
    {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(AudioFile(), error);
        return error ? 0 : size;
    }
};

TEST_F(SmallSceneRunTest, ShowsTheLoadingPictureThenToursTheSceneWithFadesLampSnowAndMusic)
{
    WriteSettings(false);
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(LoadingPictureShowsFirst());

    TourRecord record;
    OverlayText overlays;
    auto step = [&](const Frame& frame)
    {
        const View view = ViewOf(frame);
        if (view != View::Other && (record.views.empty() || record.views.back() != view))
            record.views.push_back(view);
        if (view == View::RedWall && Unfaded(frame, view))
            record.red.Add(frame, Clock::now());
        if (view == View::BlueWall && Unfaded(frame, view))
            record.blue.Add(frame, Clock::now());
        overlays.Add(frame);
    };
    // The music is checked a second after its fade-in has ended.
    const std::uintmax_t audioWanted = AudioBytesPerSecond * (MusicFadeInMs + 1000) / 1000;
    Watch(std::chrono::seconds(40), step,
          [&]
          {
              return record.SawBothPathsWithBlackBetween() && record.red.Enough() && record.blue.Enough() &&
                     AudioBytes() >= audioWanted;
          });

    // The tour: one path's wall, the fade to black, the other path's wall.
    EXPECT_TRUE(record.SawBothPathsWithBlackBetween()) << "views: " << record.ViewsText();

    // The scene as the eye sees it on each path, between the fades.
    for (const PathFrames* path : {&record.red, &record.blue})
    {
        ASSERT_TRUE(path->Enough()) << "views: " << record.ViewsText();
        const Frame scene = path->Still();
        const Rgb sky = scene.Median(SkyTop);
        EXPECT_LE(Distance(sky, SkyColour), 12) << "the top shows " << sky;
        const Rgb far = scene.Median(FarGround);
        const Rgb near = scene.Median(NearGround);
        EXPECT_LE(Distance(near, GroundColour), 20) << "near ground " << near;
        EXPECT_LT(Distance(far, FogColour) + 20, Distance(near, FogColour))
            << "far ground " << far << ", near ground " << near;
        EXPECT_EQ(scene.Count(Area{0, 0, ScreenWidth, ScreenHeight},
                              [](const Rgb& c) { return Distance(c, ClearColour) <= 10; }),
                  0)
            << "the clear colour shows";
        // Snow flakes over the dark sky, on either path: the snow follows
        // the camera. They fall: the frames change.
        EXPECT_GE(path->MostSnow(), 10) << "no snow over the sky";
        EXPECT_GE(path->mostChanged, 20) << "the frames do not change";
    }
    // The overlay boxes are off: nothing shows over the black of a fade.
    EXPECT_TRUE(overlays.fadedOutSeen);
    EXPECT_LT(overlays.frameRate, LeastText) << "text where the frame rate would be";
    EXPECT_LT(overlays.clock, LeastText) << "text where the clock would be";

    // The music: silent at first, loud once faded in.
    const auto audio = varnholm::audio::testing::ReadFrames(AudioFile());
    const std::size_t fadedIn = AudioFramesPerSecond * static_cast<std::size_t>(MusicFadeInMs + 200) / 1000;
    const double early = varnholm::audio::testing::Rms(audio, 0, AudioFramesPerSecond / 4);
    const double late = varnholm::audio::testing::Rms(audio, fadedIn, fadedIn + AudioFramesPerSecond / 2);
    EXPECT_GT(late, 5000.0) << "the music is not heard after its fade-in";
    EXPECT_LT(early, late / 4) << "the music did not fade in";

    // The lamp blinks with its period, against the program's clock: the
    // program runs only while the lamp must be bright, then only while it
    // must be dim, and so on, until the lamp has been seen enough.
    LampTimeline lamp;
    StopAndSettle(lamp);
    constexpr int SpansPerState = 10;
    constexpr int LeastStates = 2;
    constexpr int MostStates = 20;
    for (int state = 0; state < MostStates && (state < LeastStates || !lamp.SeenEnough()) && !HasFatalFailure();
         ++state)
        RunWhileTheLampIs(state % 2 == 0 ? Lamp::Bright : Lamp::Dim, SpansPerState, lamp);
    ASSERT_TRUE(program_->Resume());
    EXPECT_GE(lamp.brightAsExpected, 3);
    EXPECT_GE(lamp.dimAsExpected, 3);
    EXPECT_EQ(lamp.dimWhenBrightExpected, 0) << lamp.firstWrong;
    EXPECT_EQ(lamp.brightWhenDimExpected, 0) << lamp.firstWrong;

    EndWithAKey();
}

TEST_F(SmallSceneRunTest, ShowsTheClockAndFrameRateBoxesWhenEnabled)
{
    WriteSettings(true);
    ASSERT_NO_FATAL_FAILURE(Start());
    // The boxes are drawn over the fades, so they show on the black.
    OverlayText overlays;
    Watch(
        std::chrono::seconds(30), [&](const Frame& frame) { overlays.Add(frame); },
        [&] { return overlays.frameRate >= LeastText && overlays.clock >= LeastText; });
    EXPECT_TRUE(overlays.fadedOutSeen);
    EXPECT_GE(overlays.frameRate, LeastText) << "no frame rate";
    EXPECT_GE(overlays.clock, LeastText) << "no clock";
    EndWithAKey();
}

}  // namespace
