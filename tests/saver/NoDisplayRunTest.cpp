// The program without a display: it says so on standard error and ends, in
// every mode that would show something; only a driver the environment names
// draws offscreen.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "saver/RunningProgram.h"
#include "saver/TemporaryFolder.h"

namespace
{

using namespace running_program;

// Lines are matched by prefix, so the report may carry more text after this.
const std::string NoDisplayLine = "varnholm3d: no display could be opened";

class NoDisplayRunTest : public ::testing::Test
{
protected:
    std::unique_ptr<Program> Start(const std::vector<std::string>& arguments,
                                   std::vector<std::string> environment = {})
    {
        // The folder's entries are appended after the test's own. The three display variables are
        // removed, so no display can be found unless a test names a driver again.
        std::ranges::copy(folder_.ProgramEntries(), std::back_inserter(environment));
        StartOptions options;
        options.extraEnvironment = environment;
        options.removedEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
        options.workingFolder = folder_.Path().string();
        // Standard error goes to a file in the folder, which ErrorLines reads back.
        options.errorFile = ErrorFile();
        return std::make_unique<Program>(VARNHOLM3D_PATH, arguments, options);
    }

    static constexpr const char* ErrorFileName = "stderr.txt";
    std::string ErrorFile() const { return folder_.File(ErrorFileName); }

    std::vector<std::string> ErrorLines() const
    {
        std::istringstream text(folder_.Text(ErrorFileName));
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);)
        {
            lines.push_back(line);
        }
        return lines;
    }

    TemporaryFolder folder_;
};

}  // namespace

TEST_F(NoDisplayRunTest, EveryShowingModeSaysSoOnceAndEndsWithZero)
{
    // The same folder and error file serve all three runs, and each run must leave exactly one
    // report.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"/s"}, std::vector<std::string>{"/p", "1234"}, std::vector<std::string>{"/c"}})
    {
        auto program = Start(arguments);
        ASSERT_TRUE(program->Started());
        // Each mode must end by itself within 30 seconds with code 0.
        EXPECT_EQ(program->Wait(std::chrono::seconds(30)), std::optional<int>(0)) << arguments[0];
        int reports = 0;
        for (const std::string& line : ErrorLines())
        {
            reports += line.starts_with(NoDisplayLine) ? 1 : 0;
        }
        EXPECT_EQ(reports, 1) << arguments[0];
    }
}

TEST_F(NoDisplayRunTest, TheOffscreenDriverRunsOnlyWhenNamed)
{
    auto program = Start({"/s"}, {"SDL_VIDEODRIVER=offscreen"});
    ASSERT_TRUE(program->Started());
    // Still running after 3 seconds means it is drawing; an exit within that time fails the test.
    EXPECT_FALSE(program->Wait(std::chrono::seconds(3)).has_value()) << "ended without input";
    for (const std::string& line : ErrorLines())
    {
        EXPECT_FALSE(line.starts_with(NoDisplayLine)) << line;
    }
}
