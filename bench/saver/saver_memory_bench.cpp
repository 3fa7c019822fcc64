// What the whole screensaver holds: with the program's media and the music at
// 1024 x 768, a minute of the full scene, then its resident memory and heap,
// and the most of either it held since the process started (the start-up's
// temporaries included). The start-up and frame-rate figures of the same run
// come with them. One run per process: a second would start from what the
// first left behind.

#include <benchmark/benchmark.h>

#include <cstddef>

#include "bench/saver/HeapUse.h"
#include "bench/saver/TimedSnowScene.h"

namespace
{

double Megabytes(std::size_t bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void FullSceneForAMinute(benchmark::State& state)
{
    std::size_t resident = 0;
    std::size_t heap = 0;
    RunTimedSnowScene(state, true, std::chrono::seconds(5), std::chrono::seconds(60),
                      [&]
                      {
                          resident = heap_use::ResidentBytes();
                          heap = heap_use::CurrentBytes();
                      });
    state.counters["resident_mb"] = Megabytes(resident);
    state.counters["peak_resident_mb"] = Megabytes(heap_use::PeakResidentBytes());
    if (heap_use::Counting())
    {
        state.counters["heap_mb"] = Megabytes(heap);
        state.counters["peak_heap_mb"] = Megabytes(heap_use::PeakBytes());
    }
}

BENCHMARK(FullSceneForAMinute)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
