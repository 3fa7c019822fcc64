// The whole screensaver with the program's media at 1024 x 768 on the real
// stand-ins (Mesa's software renderer): the start-up to the first scene frame
// next to the shell's own start-up (window, device, mode) of the same run,
// then the frame rate of the full scene next to the frame rate of the empty
// frame (clear, scene-start states, fade, GUI; no scene content) of the same
// run, and their ratio.

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/saver/SaverBenchRun.h"
#include "saver/SnowSceneApplication.h"

namespace
{

using SteadyClock = std::chrono::steady_clock;

double SecondsBetween(SteadyClock::time_point from, SteadyClock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The snow scene, timed: first the empty frame for a while, then the full
// scene for as long, then the run ends.
class TimedSnowScene : public SnowSceneApplication
{
public:
    explicit TimedSnowScene(SteadyClock::duration phase) : phase_(phase) {}

    SteadyClock::time_point created;
    SteadyClock::time_point deviceReady;
    SteadyClock::time_point firstSceneFrame;
    long long emptyFrames = 0;
    long long sceneFrames = 0;
    double emptySeconds = 0.0;
    double sceneSeconds = 0.0;

    bool RestoreDeviceObjects() override
    {
        if (deviceReady == SteadyClock::time_point{})
            deviceReady = SteadyClock::now();
        return SnowSceneApplication::RestoreDeviceObjects();
    }

protected:
    bool UpdateScene() override
    {
        const auto now = SteadyClock::now();
        if (emptyStart_ == SteadyClock::time_point{})
            emptyStart_ = now;
        if (sceneStart_ == SteadyClock::time_point{} && now - emptyStart_ >= phase_)
            sceneStart_ = now;
        if (sceneStart_ != SteadyClock::time_point{} && now - sceneStart_ >= phase_)
        {
            emptySeconds = SecondsBetween(emptyStart_, sceneStart_);
            sceneSeconds = SecondsBetween(sceneStart_, now);
            SetQuit();
        }
        return SnowSceneApplication::UpdateScene();
    }

    bool RenderSceneContent() override
    {
        if (firstSceneFrame == SteadyClock::time_point{})
        {
            // The first frame is drawn whole: that is when the village shows.
            firstSceneFrame = SteadyClock::now();
            return SnowSceneApplication::RenderSceneContent();
        }
        if (sceneStart_ == SteadyClock::time_point{})
        {
            ++emptyFrames;
            return true;
        }
        ++sceneFrames;
        return SnowSceneApplication::RenderSceneContent();
    }

private:
    SteadyClock::duration phase_;
    SteadyClock::time_point emptyStart_;
    SteadyClock::time_point sceneStart_;
};

void FullScene(benchmark::State& state)
{
    const SaverBenchRun run;
    if (!run.Ready())
    {
        state.SkipWithError("no folder for the run's settings");
        return;
    }
    // Default settings at 1024 x 768, whatever the user's own are.
    Settings settings;
    settings.UseDesktop = false;
    settings.Width = 1024;
    settings.Height = 768;
    settings.Music = false;
    settings.Save();

    for (auto _ : state)
    {
        TimedSnowScene saver(std::chrono::seconds(5));
        saver.created = SteadyClock::now();
        if (!saver.Create(GetModuleHandleA(nullptr), SaverModeFullScreen, 0))
        {
            state.SkipWithError("the screensaver could not start");
            break;
        }
        SaverBenchRun::CountDisplayMode(state, saver);
        saver.Run();
        state.counters["shell_startup_s"] = SecondsBetween(saver.created, saver.deviceReady);
        state.counters["first_scene_frame_s"] = SecondsBetween(saver.created, saver.firstSceneFrame);
        const double emptyFps = static_cast<double>(saver.emptyFrames) / saver.emptySeconds;
        const double sceneFps = static_cast<double>(saver.sceneFrames) / saver.sceneSeconds;
        state.counters["empty_fps"] = emptyFps;
        state.counters["scene_fps"] = sceneFps;
        state.counters["scene_to_empty"] = sceneFps / emptyFps;
    }
}

BENCHMARK(FullScene)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
