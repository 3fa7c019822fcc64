// The program built without its media archive, run on the offscreen driver in
// a working folder that holds some of the media as loose files: each run
// goes on with what is there or ends with a line that names what is missing,
// never a crash or a hang.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "saver/RunningProgram.h"
#include "saver/TemporaryFolder.h"

namespace
{

using namespace running_program;

class DamagedMediaRunTest : public ::testing::Test
{
protected:
    std::unique_ptr<Program> Start()
    {
        StartOptions options;
        options.extraEnvironment = {folder_.ConfigHomeEntry(), "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
        options.workingFolder = folder_.Path().string();
        options.errorFile = ErrorFile();
        return std::make_unique<Program>(VARNHOLM3D_BARE_PATH, std::vector<std::string>{"/s"}, options);
    }

    // Copies a file or folder of the program's media into the working folder.
    void CopyMedia(const std::string& path)
    {
        const std::filesystem::path target = folder_.Path() / path;
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy(std::filesystem::path(MEDIA_STAGE) / path, target,
                              std::filesystem::copy_options::recursive);
    }

    std::string ErrorFile() const { return folder_.File("stderr.txt"); }

    std::string ErrorText() const
    {
        std::ifstream file(ErrorFile());
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    TemporaryFolder folder_;
};

TEST_F(DamagedMediaRunTest, WithoutTheTextFontTheRunEndsWithZeroNamingIt)
{
    CopyMedia("Media/Scene.props");
    CopyMedia("Media/loading.jpg");
    auto program = Start();
    ASSERT_TRUE(program->Started());
    EXPECT_EQ(program->Wait(std::chrono::seconds(60)), std::optional<int>(0));
    EXPECT_NE(ErrorText().find("Media/Fonts/sylfaen.fs"), std::string::npos) << ErrorText();
}

TEST_F(DamagedMediaRunTest, WithTheFontsAloneTheRunGoesOnUntilEnded)
{
    // No Scene.props, model, sky box, paths, loading picture or music.
    CopyMedia("Media/Fonts");
    auto program = Start();
    ASSERT_TRUE(program->Started());
    EXPECT_FALSE(program->Wait(std::chrono::seconds(5)).has_value()) << "ended without input: " << ErrorText();
}

TEST_F(DamagedMediaRunTest, AbsurdSceneParametersAndUnreadablePathsStillRun)
{
    CopyMedia("Media/Fonts");
    std::filesystem::create_directories(folder_.Path() / "Media");
    std::ofstream(folder_.Path() / "Media/Scene.props")
        << "NearPlane = 0; FarPlane = -3; Fov = 400; BlinkPeriod = 0; SpecularDir = array(0, 0, 0);\n"
           "FogEnable = 1; FogStart = 5; FogEnd = 5; Model = \"Media/none.UDF\";\n"
           "Animations = array(\"missing.cam\", \"broken.cam\");\n";
    std::ofstream(folder_.Path() / "Media/broken.cam") << "UDF Binary 1.0 and then nothing";
    auto program = Start();
    ASSERT_TRUE(program->Started());
    EXPECT_FALSE(program->Wait(std::chrono::seconds(5)).has_value()) << "ended without input: " << ErrorText();
}

TEST_F(DamagedMediaRunTest, WithTheWholeMediaTheRunWritesNothingBesideIt)
{
    CopyMedia("Media");
    std::vector<std::filesystem::path> before;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.Path()))
        before.push_back(entry.path());
    auto program = Start();
    ASSERT_TRUE(program->Started());
    EXPECT_FALSE(program->Wait(std::chrono::seconds(12)).has_value()) << "ended without input: " << ErrorText();
    program.reset();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.Path()))
    {
        const bool known = std::find(before.begin(), before.end(), entry.path()) != before.end();
        EXPECT_TRUE(known || entry.path() == ErrorFile()) << "written: " << entry.path();
    }
}

}  // namespace
