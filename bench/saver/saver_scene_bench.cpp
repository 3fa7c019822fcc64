// The whole screensaver with the program's media at 1024 x 768 on the real
// stand-ins (Mesa's software renderer), without the music: the start-up to
// the first scene frame next to the shell's own start-up of the same run,
// then the frame rate of the full scene next to the frame rate of the empty
// frame of the same run, and their ratio.

#include <benchmark/benchmark.h>

#include "bench/saver/TimedSnowScene.h"

namespace
{

void FullScene(benchmark::State& state)
{
    RunTimedSnowScene(state, false, std::chrono::seconds(5), std::chrono::seconds(5), [] {});
}

BENCHMARK(FullScene)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
