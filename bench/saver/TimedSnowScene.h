#pragma once
// The whole screensaver with the program's media at 1024 x 768 on the real
// stand-ins (Mesa's software renderer), timed: the start-up to the first
// scene frame next to the shell's own start-up (window, device, mode) of the
// same run, in real time and in the CPU time of the saver's thread (which a
// busy machine disturbs less), then the frame rate of the empty frame (clear,
// scene-start states, fade, GUI; no scene content) for a while, then the
// frame rate of the full scene for a while.

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <functional>

#include "bench/saver/SaverBenchRun.h"
#include "saver/SnowSceneApplication.h"

using SteadyClock = std::chrono::steady_clock;

inline double SecondsBetween(SteadyClock::time_point from, SteadyClock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// CPU time the calling thread has used, in seconds.
inline double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The snow scene, timed: first the empty frame for a while, then the full
// scene for a while, then the run ends. `sceneEnds` runs once, at the last
// frame of the full scene, before the saver shuts down.
class TimedSnowScene : public SnowSceneApplication
{
public:
    TimedSnowScene(SteadyClock::duration emptyPhase, SteadyClock::duration scenePhase,
                   std::function<void()> sceneEnds)
        : emptyPhase_(emptyPhase), scenePhase_(scenePhase), sceneEnds_(std::move(sceneEnds))
    {
    }

    SteadyClock::time_point created;
    SteadyClock::time_point deviceReady;
    SteadyClock::time_point firstSceneFrame;
    double createdCpu = 0.0;
    double deviceReadyCpu = 0.0;
    double firstSceneFrameCpu = 0.0;
    long long emptyFrames = 0;
    long long sceneFrames = 0;
    double emptySeconds = 0.0;
    double sceneSeconds = 0.0;

    bool RestoreDeviceObjects() override
    {
        if (deviceReady == SteadyClock::time_point{})
        {
            deviceReady = SteadyClock::now();
            deviceReadyCpu = ThreadCpuSeconds();
        }
        return SnowSceneApplication::RestoreDeviceObjects();
    }

protected:
    bool UpdateScene() override
    {
        const auto now = SteadyClock::now();
        if (emptyStart_ == SteadyClock::time_point{})
            emptyStart_ = now;
        if (sceneStart_ == SteadyClock::time_point{} && now - emptyStart_ >= emptyPhase_)
            sceneStart_ = now;
        if (sceneStart_ != SteadyClock::time_point{} && now - sceneStart_ >= scenePhase_ && !IsQuitting())
        {
            emptySeconds = SecondsBetween(emptyStart_, sceneStart_);
            sceneSeconds = SecondsBetween(sceneStart_, now);
            sceneEnds_();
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
            firstSceneFrameCpu = ThreadCpuSeconds();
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
    SteadyClock::duration emptyPhase_;
    SteadyClock::duration scenePhase_;
    std::function<void()> sceneEnds_;
    SteadyClock::time_point emptyStart_;
    SteadyClock::time_point sceneStart_;
};

// Starts the saver with the default settings at 1024 x 768 (whatever the
// user's own are; the music as asked), runs both phases and reports the
// start-up and the frame rates; `sceneEnds` as in TimedSnowScene.
inline void RunTimedSnowScene(benchmark::State& state, bool music, SteadyClock::duration emptyPhase,
                              SteadyClock::duration scenePhase, const std::function<void()>& sceneEnds)
{
    const SaverBenchRun run;
    if (!run.Ready())
    {
        state.SkipWithError("no folder for the run's settings");
        return;
    }
    Settings settings;
    settings.UseDesktop = false;
    settings.Width = 1024;
    settings.Height = 768;
    settings.Music = music;
    settings.Save();

    for (auto _ : state)
    {
        TimedSnowScene saver(emptyPhase, scenePhase, sceneEnds);
        saver.created = SteadyClock::now();
        saver.createdCpu = ThreadCpuSeconds();
        if (!saver.Create(GetModuleHandleA(nullptr), SaverModeFullScreen, 0))
        {
            state.SkipWithError("the screensaver could not start");
            break;
        }
        SaverBenchRun::CountDisplayMode(state, saver);
        saver.Run();
        const double shellStartup = SecondsBetween(saver.created, saver.deviceReady);
        const double firstSceneFrame = SecondsBetween(saver.created, saver.firstSceneFrame);
        state.counters["shell_startup_s"] = shellStartup;
        state.counters["first_scene_frame_s"] = firstSceneFrame;
        state.counters["first_frame_to_shell"] = firstSceneFrame / shellStartup;
        const double shellStartupCpu = saver.deviceReadyCpu - saver.createdCpu;
        const double firstSceneFrameCpu = saver.firstSceneFrameCpu - saver.createdCpu;
        state.counters["shell_startup_cpu_s"] = shellStartupCpu;
        state.counters["first_scene_frame_cpu_s"] = firstSceneFrameCpu;
        state.counters["first_frame_to_shell_cpu"] = firstSceneFrameCpu / shellStartupCpu;
        const double emptyFps = static_cast<double>(saver.emptyFrames) / saver.emptySeconds;
        const double sceneFps = static_cast<double>(saver.sceneFrames) / saver.sceneSeconds;
        state.counters["empty_fps"] = emptyFps;
        state.counters["scene_fps"] = sceneFps;
        state.counters["scene_to_empty"] = sceneFps / emptyFps;
    }
}
