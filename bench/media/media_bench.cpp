// Makes every medium from scratch into a scratch stage and packs the archive, timing the
// whole: the generators run all at once, as the build runs them (each tool spreading its own
// work over every hardware thread), then the packer. Each generator's own time is printed.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// The children get this process's environment through posix_spawn.
extern char** environ;

namespace
{

namespace fs = std::filesystem;

// arguments[0] is passed to posix_spawn as the program path, which does no PATH search, so the
// list has to give a path.
struct Generator
{
    std::string name;
    std::vector<std::string> arguments;
};

// Replaces every occurrence, resuming the search after the inserted value, so a value that itself
// contains the placeholder is not expanded again. Example: "@STAGE@/x" with "/tmp/s" gives
// "/tmp/s/x".
std::string Replace(std::string text, const std::string& placeholder, const std::string& value)
{
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

// Each non-empty line is tab-separated: the name first, then the arguments, with @STAGE@ and
// @LISTS@ filled in. The function throws if the list file cannot be opened.
std::vector<Generator> ReadGenerators(const fs::path& stage, const fs::path& lists)
{
    std::ifstream in(VARNHOLM_MEDIA_GENERATORS);
    if (!in)
        throw std::runtime_error("no generator list: " VARNHOLM_MEDIA_GENERATORS " (configure without VARNHOLM_MEDIA_FROM)");
    std::vector<Generator> generators;
    for (std::string line; std::getline(in, line);)
    {
        if (line.empty())
            continue;
        std::istringstream fields(line);
        Generator generator;
        std::getline(fields, generator.name, '\t');
        for (std::string field; std::getline(fields, field, '\t');)
            generator.arguments.push_back(Replace(Replace(field, "@STAGE@", stage), "@LISTS@", lists));
        generators.push_back(std::move(generator));
    }
    return generators;
}

// Runs a program to its end with its output to the terminal; its exit status.
int Run(const std::vector<std::string>& arguments)
{
    // The argv pointers point into arguments, which outlive the child's start. A failed spawn, or
    // a child killed by a signal, gives -1.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void AllMediaFromScratch(benchmark::State& state)
{
    // The process id in the folder name keeps simultaneous runs apart.
    const fs::path scratch = fs::temp_directory_path() / ("varnholm-media-bench-" + std::to_string(getpid()));
    const fs::path stage = scratch / "stage", archive = scratch / "media.rar";
    for (auto _ : state)
    {
        // Deleting the previous stage and reading the list happen outside the timing, so every
        // iteration starts from an empty stage.
        state.PauseTiming();
        fs::remove_all(scratch);
        fs::create_directories(stage);
        const std::vector<Generator> generators = ReadGenerators(stage, scratch);
        std::vector<double> seconds(generators.size());
        std::vector<int> results(generators.size());
        state.ResumeTiming();

        // There is one thread per generator, each blocking on its own child. Thread i writes only
        // results[i] and seconds[i], so the threads share nothing that they write.
        std::vector<std::thread> running;
        for (size_t i = 0; i < generators.size(); ++i)
            running.emplace_back([&, i] {
                const auto start = std::chrono::steady_clock::now();
                results[i] = Run(generators[i].arguments);
                seconds[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            });
        for (std::thread& thread : running)
            thread.join();
        // The packer starts only after every generator thread has joined, since it needs the whole
        // stage.
        const int packed = Run({VARNHOLM_PACK_MEDIA, "--time", VARNHOLM_MEDIA_TIME, stage, archive});

        state.PauseTiming();
        for (size_t i = 0; i < generators.size(); ++i)
        {
            std::printf("  %-14s %6.2f s%s\n", generators[i].name.c_str(), seconds[i],
                        results[i] == 0 ? "" : "  FAILED");
            if (results[i] != 0)
                state.SkipWithError(("generator failed: " + generators[i].name).c_str());
        }
        if (packed != 0)
            state.SkipWithError("pack-media failed");
        else
            state.counters["archive_MB"] = static_cast<double>(fs::file_size(archive)) / (1 << 20);
        state.ResumeTiming();
    }
    fs::remove_all(scratch);
}

}  // namespace

// Wall-clock time is used because the work happens in child processes, which this process's CPU
// time would not count; one iteration is enough for a run this long.
BENCHMARK(AllMediaFromScratch)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_MAIN();
