// The saver's full-screen loop on the real stand-ins, headless, for ten
// seconds with the empty frame: how many loop iterations (frames) a second
// the shell itself allows, before any scene is drawn.

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/saver/SaverBenchRun.h"
#include "saver/SaverApplication.h"

namespace
{

using SteadyClock = std::chrono::steady_clock;

// Ends its run once the time is up and counts the frames it drew.
class TimedSaver : public SaverApplication
{
public:
    explicit TimedSaver(SteadyClock::duration runFor) : runFor_(runFor) {}

    void StartTiming() { end_ = SteadyClock::now() + runFor_; }
    long long Frames() const { return frames_; }

protected:
    bool UpdateScene() override
    {
        if (SteadyClock::now() >= end_)
        {
            SetQuit();
        }
        return true;
    }
    bool RenderSceneContent() override
    {
        ++frames_;
        return true;
    }

private:
    SteadyClock::duration runFor_;
    SteadyClock::time_point end_;
    long long frames_ = 0;
};

void FullScreenLoop(benchmark::State& state)
{
    const SaverBenchRun run;
    if (!run.Ready())
    {
        state.SkipWithError("no folder for the run's settings");
        return;
    }

    for (auto _ : state)
    {
        TimedSaver saver(std::chrono::seconds(10));
        if (!saver.Create(GetModuleHandleA(nullptr), SaverModeFullScreen, 0))
        {
            state.SkipWithError("the full-screen saver could not start");
            break;
        }
        SaverBenchRun::CountDisplayMode(state, saver);
        saver.StartTiming();
        const auto start = SteadyClock::now();
        saver.Run();
        const double seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
        state.counters["frames"] = static_cast<double>(saver.Frames());
        state.counters["frames_per_second"] = static_cast<double>(saver.Frames()) / seconds;
    }
}

BENCHMARK(FullScreenLoop)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
