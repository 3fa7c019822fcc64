// The program built without its media archive, run on the offscreen driver in
// a working folder that holds some of the media as loose files: each run
// goes on with what is there or ends with a line that names what is missing,
// never a crash or a hang.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "CamFiles.h"
#include "saver/RunningProgram.h"
#include "saver/TemporaryFolder.h"

namespace
{

using namespace running_program;

class DamagedMediaRunTest : public ::testing::Test
{
public:
    // Sound goes to a file of the working folder (read by SceneIsUp) when
    // diskAudio, nowhere otherwise.
    std::unique_ptr<Program> Start(bool diskAudio = false)
    {
        StartOptions options;
        options.extraEnvironment = {folder_.ConfigHomeEntry(), temporaryFiles_.TemporaryFilesEntry(),
                                    "SDL_VIDEODRIVER=offscreen"};
        if (diskAudio)
        {
            options.extraEnvironment.push_back("SDL_AUDIODRIVER=disk");
            options.extraEnvironment.push_back("SDL_DISKAUDIOFILE=" + SoundFile());
        }
        else
        {
            options.extraEnvironment.push_back("SDL_AUDIODRIVER=dummy");
        }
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

    // Copies the first `fraction` of a media file's bytes (at least `atLeast`).
    void CopyMediaCut(const std::string& path, double fraction, std::uintmax_t atLeast = 0)
    {
        std::ifstream source(std::filesystem::path(MEDIA_STAGE) / path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
        const auto kept = std::max<std::uintmax_t>(atLeast, static_cast<std::uintmax_t>(bytes.size() * fraction));
        ASSERT_LT(kept, bytes.size());
        bytes.resize(kept);
        WriteFile(path, bytes);
    }

    void WriteFile(const std::string& path, const std::string& bytes)
    {
        const std::filesystem::path target = folder_.Path() / path;
        std::filesystem::create_directories(target.parent_path());
        std::ofstream(target, std::ios::binary) << bytes;
    }

    void RemoveFile(const std::string& path) { ASSERT_TRUE(std::filesystem::remove(folder_.Path() / path)) << path; }

    // The program starts its sound right after the village has loaded (or
    // failed to), just before its first frame.
    bool SceneIsUp() const
    {
        std::error_code error;
        const auto size = std::filesystem::file_size(SoundFile(), error);
        return !error && size > 0;
    }

protected:
    std::string SoundFile() const { return folder_.File("sound.raw"); }

    static constexpr const char* ErrorFileName = "stderr.txt";
    std::string ErrorFile() const { return folder_.File(ErrorFileName); }
    std::string ErrorText() const { return folder_.Text(ErrorFileName); }

    TemporaryFolder folder_;
    // Apart from the working folder, which must hold only what the run was given.
    TemporaryFolder temporaryFiles_;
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

// Each damaged medium, with the rest as the case lays out: the run loads what
// remains, reaches its frames and goes on until ended.
struct DamagedMedia
{
    const char* name;
    std::function<void(DamagedMediaRunTest&)> lay;
};

// Test listings name the case, not its bytes.
void PrintTo(const DamagedMedia& media, std::ostream* out)
{
    *out << media.name;
}

std::string PropsNaming(const std::string& paths)
{
    return "Model = \"Media/none.UDF\"; BlinkPeriod = 700;\nAnimations = array(" + paths + ");\n";
}

// A path of one key: no time range at all.
std::string OneKeyPath()
{
    using namespace cam_files;
    return AsText(CamFile({PositionKey(0, 0, 50, 0)}, {LookAlongZ(0)}));
}

// Keys that all stand at one time: a range that ends where it starts.
std::string StandingPath()
{
    using namespace cam_files;
    return AsText(CamFile({PositionKey(500, 0, 50, 0), PositionKey(500, 10, 50, 0)}, {LookAlongZ(500)}));
}

const std::vector<DamagedMedia> kDamagedMedia = {
    {"NoSceneProps",
     [](DamagedMediaRunTest& t)
     {
         t.CopyMedia("Media/Fonts");
         t.CopyMedia("Media/loading.jpg");
         t.CopyMedia("Media/c01.cam");
         t.CopyMedia("Media/varnholm.ogg");
     }},
    {"ModelCutInHalf",
     [](DamagedMediaRunTest& t)
     {
         t.CopyMedia("Media/Fonts");
         t.CopyMedia("Media/Scene.props");
         t.CopyMediaCut("Media/city.UDF", 0.5);
     }},
    {"ModelCutInItsHeader",
     [](DamagedMediaRunTest& t)
     {
         t.CopyMedia("Media/Fonts");
         t.CopyMedia("Media/Scene.props");
         t.CopyMediaCut("Media/city.UDF", 0.0, 30);
     }},
    {"OnlyOneKeyPaths",
     [](DamagedMediaRunTest& t)
     {
         t.CopyMedia("Media/Fonts");
         t.WriteFile("Media/Scene.props", PropsNaming("\"one.cam\", \"standing.cam\""));
         t.WriteFile("Media/one.cam", OneKeyPath());
         t.WriteFile("Media/standing.cam", StandingPath());
     }},
    {"OneKeyPathsBesideAPlayableOne",
     [](DamagedMediaRunTest& t)
     {
         t.CopyMedia("Media/Fonts");
         t.CopyMedia("Media/c01.cam");
         t.WriteFile("Media/Scene.props", PropsNaming("\"one.cam\", \"c01.cam\", \"standing.cam\""));
         t.WriteFile("Media/one.cam", OneKeyPath());
         t.WriteFile("Media/standing.cam", StandingPath());
     }},
    // The clock is shown by default: without its font it is drawn with the
    // text font's characters, which the scene loads a second time.
    {"NoClockFont",
     [](DamagedMediaRunTest& t)
     {
         t.CopyMedia("Media/Fonts");
         t.RemoveFile("Media/Fonts/64font.fs");
         t.CopyMedia("Media/Scene.props");
         t.CopyMedia("Media/c01.cam");
     }},
    {"NoMusic",
     [](DamagedMediaRunTest& t)
     {
         t.CopyMedia("Media/Fonts");
         t.CopyMedia("Media/Scene.props");
         t.CopyMedia("Media/loading.jpg");
         t.CopyMedia("Media/skybox");
         t.CopyMedia("Media/c01.cam");
     }},
    {"NoLoadingPicture",
     [](DamagedMediaRunTest& t)
     {
         t.CopyMedia("Media/Fonts");
         t.CopyMedia("Media/Scene.props");
         t.CopyMedia("Media/c01.cam");
         t.CopyMedia("Media/varnholm.ogg");
     }},
};

class DamagedMediaGoesOnTest : public DamagedMediaRunTest, public ::testing::WithParamInterface<DamagedMedia>
{
};

TEST_P(DamagedMediaGoesOnTest, TheRunReachesItsFramesAndGoesOnUntilEnded)
{
    GetParam().lay(*this);
    auto program = Start(true);
    ASSERT_TRUE(program->Started());
    std::optional<int> ended;
    const auto deadline = running_program::Clock::now() + std::chrono::seconds(60);
    while (!SceneIsUp() && !ended && running_program::Clock::now() < deadline)
        ended = program->Wait(std::chrono::seconds(1));
    ASSERT_FALSE(ended.has_value()) << "ended with " << *ended << ": " << ErrorText();
    ASSERT_TRUE(SceneIsUp()) << "no scene after a minute: " << ErrorText();
    EXPECT_FALSE(program->Wait(std::chrono::seconds(2)).has_value()) << "ended without input: " << ErrorText();
}

INSTANTIATE_TEST_SUITE_P(Media, DamagedMediaGoesOnTest, ::testing::ValuesIn(kDamagedMedia),
                         [](const ::testing::TestParamInfo<DamagedMedia>& info) { return info.param.name; });

}  // namespace
