#pragma once
// What both saver benchmarks set up before they start the saver: the
// in-process Direct3D and DirectInput stand-ins, and settings kept in a fresh
// folder of the run's own (so the saver starts from the defaults, whatever
// the user's own settings are), removed with the folder at the end.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "device/Application.h"
#include "platform/d3d9/in_process_library.h"
#include "platform/dinput8/in_process_library.h"
#include "win32_testing.h"

class SaverBenchRun
{
public:
    SaverBenchRun()
    {
        varnholm::d3d9::RegisterInProcessLibrary();
        varnholm::dinput8::RegisterInProcessLibrary();
        std::error_code error;
        const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
        if (error)
            return;
        std::string pattern = (temporary / "varnholm-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        folder_ = pattern;
        registry_.emplace((folder_ / "registry").string());
    }
    ~SaverBenchRun()
    {
        registry_.reset();
        if (!folder_.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    SaverBenchRun(const SaverBenchRun&) = delete;
    SaverBenchRun& operator=(const SaverBenchRun&) = delete;

    // False when the settings folder could not be made: the run would read
    // and change the user's own settings.
    bool Ready() const { return registry_.has_value(); }

    // The display mode the saver runs in, as the benchmark's counters.
    static void CountDisplayMode(benchmark::State& state, const Application& saver)
    {
        state.counters["width"] = saver.GetCurrentSettings().displayMode.Width;
        state.counters["height"] = saver.GetCurrentSettings().displayMode.Height;
        state.counters["multisample"] = saver.GetCurrentSettings().multiSampleType;
    }

private:
    std::filesystem::path folder_;
    std::optional<varnholm::testing::ScopedRegistry> registry_;
};
