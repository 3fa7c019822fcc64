// The sound start-up and shutdown against a recording audio library that the
// test program carries as its resource "BASS" 123: each call the screensaver
// makes is recorded as one line.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "FakeArchive.h"
#include "saver/Sound.h"

namespace
{

namespace fs = std::filesystem;

// A fixed handle passed to StartSound so that the recorded BASS_Init line can be matched against
// WindowText().
const HWND kWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x5a5a0));

// Formats the handle with %p, the form the expected BASS_Init lines concatenate.
std::string WindowText()
{
    char text[32];
    std::snprintf(text, sizeof(text), "%p", static_cast<void*>(kWindow));
    return text;
}

class SoundTest : public ::testing::Test
{
protected:
    // Each test gets a fresh mkdtemp folder. TMPDIR sends the extracted library copy into tmp, and
    // VARNHOLM_AUDIO_RECORD names the call log. The refusal variable is unset because
    // RefusedFirstDeviceFallsBackToTheNoSoundDevice sets it.
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "sound-test-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place, so it needs the string's writable buffer.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        fs::create_directories(folder_ / "tmp");
        fs::create_directories(folder_ / "run");
        setenv("TMPDIR", (folder_ / "tmp").c_str(), 1);
        setenv("VARNHOLM_AUDIO_RECORD", (folder_ / "calls.txt").c_str(), 1);
        unsetenv("VARNHOLM_AUDIO_REFUSE_DEVICE");
        // The old working folder is kept so that TearDown can return to it before the tree is
        // removed.
        previousFolder_ = fs::current_path();
        // Loose media files are looked for relative to the working folder.
        fs::current_path(folder_ / "run");
    }

    void TearDown() override
    {
        // Mode 0 frees the library and deletes its temporary copy, as ShutdownInFullScreenModes
        // shows. This way no loaded library carries into the next test, and it happens before the
        // folder is removed.
        ShutdownSound(0);
        fs::current_path(previousFolder_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Returns an empty list when the log file is absent, which the tests use to assert that
    // nothing was called.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> lines;
        std::ifstream file(folder_ / "calls.txt");
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    // Deleting the log makes the next Calls() show only what follows.
    void ForgetCalls() const { fs::remove(folder_ / "calls.txt"); }

    // Start-up initialises device 1 at 44100 Hz and ends with SetConfig 4 0. The tests show
    // SetConfig 4 carries the global volume, so the music starts silent until a fade or
    // SetMusicVolume raises it.
    std::vector<std::string> StartUpCalls() const
    {
        return {"BASS_Init 1 44100 4 " + WindowText() + " null", "BASS_Set3DFactors -1 0.1 -1",
                "BASS_Apply3D", "BASS_SetConfig 4 0"};
    }

    // Any file in tmp whose name starts with "bas" counts as an extracted library copy.
    std::vector<fs::path> TemporaryLibraries() const
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder_ / "tmp"))
        {
            if (entry.path().filename().string().starts_with("bas"))
                found.push_back(entry.path());
        }
        return found;
    }

    fs::path folder_;
    fs::path previousFolder_;
    FakeArchive archive_;
};

}  // namespace

TEST_F(SoundTest, StartUpLoadsTheLibraryFromATemporaryFileAndStartsTheMusic)
{
    archive_.members["Media/varnholm.ogg"] = "archive music";
    // 77 is the sample, and 88 the channel, that the recording library hands back.
    const HSAMPLE sample = StartSound(kWindow, true, &archive_);
    EXPECT_EQ(sample, 77u);

    auto expected = StartUpCalls();
    // The third number is the byte length of the data: "archive music" is 13 bytes. The last
    // number is the flags passed, 4 here against 0 from LoadArchiveSample(..., 0).
    expected.push_back("BASS_SampleLoad 1 0 13 20 4 archive music");
    expected.push_back("BASS_SampleGetChannel 77 1");
    expected.push_back("BASS_ChannelPlay 88 1");
    EXPECT_EQ(Calls(), expected);

    const auto libraries = TemporaryLibraries();
    ASSERT_EQ(libraries.size(), 1u);
    EXPECT_EQ(libraries[0], fs::path(TheAudioLibrary().TempFileName));
    EXPECT_NE(TheAudioLibrary().Module, nullptr);
}

TEST_F(SoundTest, RefusedFirstDeviceFallsBackToTheNoSoundDevice)
{
    setenv("VARNHOLM_AUDIO_REFUSE_DEVICE", "1", 1);
    // Device 1 is refused, so BASS_Init is retried on device 0 with flags 0. The rest of start-up
    // then runs as usual, and with music off it returns 0.
    EXPECT_EQ(StartSound(kWindow, false, &archive_), 0u);
    const auto calls = Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "BASS_Init 1 44100 4 " + WindowText() + " null");
    EXPECT_EQ(calls[1], "BASS_Init 0 44100 0 " + WindowText() + " null");
    const auto startUp = StartUpCalls();
    // The calls from the third onward must equal the usual start-up minus its first BASS_Init.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 2, calls.end()),
              std::vector<std::string>(startUp.begin() + 1, startUp.end()));
}

TEST_F(SoundTest, MusicOffLoadsAndInitialisesTheLibraryButLoadsNothing)
{
    archive_.members["Media/varnholm.ogg"] = "archive music";
    // With music off, no SampleLoad is recorded even though the archive holds the member.
    EXPECT_EQ(StartSound(kWindow, false, &archive_), 0u);
    EXPECT_EQ(Calls(), StartUpCalls());
    EXPECT_NE(TheAudioLibrary().Module, nullptr);
}

TEST_F(SoundTest, LooseDiskFileWinsOverTheArchiveMember)
{
    archive_.members["Media/varnholm.ogg"] = "archive music";
    fs::create_directories("Media");
    std::ofstream("Media/varnholm.ogg") << "disk music";
    EXPECT_EQ(StartSound(kWindow, true, &archive_), 77u);
    const auto calls = Calls();
    // Seven calls: the four start-up calls, then the load, get-channel and play. The load at index
    // 4 carries the 10 bytes of the disk file.
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[4], "BASS_SampleLoad 1 0 10 20 4 disk music");
}

TEST_F(SoundTest, MissingOrRefusedMusicPlaysNothing)
{
    struct Case
    {
        const char* member;
        std::vector<std::string> musicCalls;
    };
    const Case cases[] = {
        {nullptr, {}},
        {"refused bytes", {"BASS_SampleLoad 1 0 13 20 4 refused bytes"}},
    };
    for (const Case& c : cases)
    {
        FakeArchive archive;
        if (c.member != nullptr)
            archive.members["Media/varnholm.ogg"] = c.member;
        EXPECT_EQ(StartSound(kWindow, true, &archive), 0u);
        auto expected = StartUpCalls();
        expected.insert(expected.end(), c.musicCalls.begin(), c.musicCalls.end());
        EXPECT_EQ(Calls(), expected);
        // Each case shuts down and clears the log so the next starts from an unloaded library.
        ShutdownSound(0);
        ForgetCalls();
    }
}

TEST_F(SoundTest, ShutdownInFullScreenModesSilencesClosesUnloadsAndDeletesTheFile)
{
    for (const int mode : {0, 2})
    {
        StartSound(kWindow, false, &archive_);
        const fs::path library = TheAudioLibrary().TempFileName;
        ASSERT_TRUE(fs::exists(library));
        ForgetCalls();

        ShutdownSound(mode);
        // The volume is zeroed before BASS_Free, and afterwards the module is null and the
        // temporary copy is gone.
        EXPECT_EQ(Calls(), (std::vector<std::string>{"BASS_SetConfig 4 0", "BASS_Free"})) << "mode " << mode;
        EXPECT_EQ(TheAudioLibrary().Module, nullptr);
        EXPECT_FALSE(fs::exists(library));
        EXPECT_TRUE(TemporaryLibraries().empty());
        ForgetCalls();

        // Nothing is left to call.
        ShutdownSound(mode);
        SetMusicVolume(50);
        EXPECT_TRUE(Calls().empty());
    }
}

TEST_F(SoundTest, ShutdownInOtherModesLeavesTheLibraryAlone)
{
    StartSound(kWindow, false, &archive_);
    ForgetCalls();
    // Modes 1, 3 and 4 record no call and keep the module loaded; TearDown's mode-0 shutdown frees
    // it.
    for (const int mode : {1, 3, 4})
        ShutdownSound(mode);
    EXPECT_TRUE(Calls().empty());
    EXPECT_NE(TheAudioLibrary().Module, nullptr);
}

TEST_F(SoundTest, VolumeAndSamplesGoToTheLoadedLibraryOnly)
{
    FileRef diskOnly("loose.ogg");
    std::ofstream("loose.ogg") << "loose";
    // With no library loaded, the volume and sample calls return 0 and record nothing.
    SetMusicVolume(40);
    EXPECT_EQ(LoadArchiveSample(diskOnly, 0), 0u);
    EXPECT_TRUE(Calls().empty());

    StartSound(kWindow, false, &archive_);
    ForgetCalls();
    SetMusicVolume(40);
    EXPECT_EQ(LoadArchiveSample(diskOnly, 0), 77u);
    // A file absent from both disk and archive yields 0 without a SampleLoad call.
    EXPECT_EQ(LoadArchiveSample(FileRef("missing.ogg"), 0), 0u);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"BASS_SetConfig 4 40", "BASS_SampleLoad 1 0 5 20 0 loose"}));
}

TEST_F(SoundTest, LoadingTwiceKeepsOneLibrary)
{
    ASSERT_TRUE(LoadAudioLibrary());
    const std::string first = TheAudioLibrary().TempFileName;
    ASSERT_TRUE(LoadAudioLibrary());
    // The second load keeps the first temporary copy, so tmp holds exactly one.
    EXPECT_EQ(TheAudioLibrary().TempFileName, first);
    EXPECT_EQ(TemporaryLibraries().size(), 1u);
}

TEST(MusicFadeTest, TheVolumeRisesOverFourSecondsThenStays)
{
    struct Case
    {
        std::int64_t elapsed;
        std::int32_t volume;
        DWORD faded;
    };
    // The expected volume is volume * elapsed / 4000, truncated: 3999 * 80 / 4000 = 79.98 gives
    // 79. Negative times give 0, time past 4000 holds, and the volume is clamped to 0..100, so 250
    // gives 100 and -10 gives 0.
    const Case cases[] = {
        {0, 80, 0},       {1000, 80, 20},   {2000, 80, 40},  {3999, 80, 79},   {4000, 80, 80},
        {600000, 80, 80}, {1000, 100, 25},  {-50, 80, 0},    {4000, 250, 100}, {4000, -10, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MusicFadeVolume(c.elapsed, c.volume), c.faded) << c.elapsed << " " << c.volume;
}

TEST_F(SoundTest, TheFadeSetsTheGlobalVolumeOnlyWithMusicAndAVolumeOutsidePreview)
{
    StartSound(kWindow, true, &archive_);
    ForgetCalls();
    // At 1000 ms the mode-0 fade gives 20 of 80; at 9000 ms mode 2 gives the full 80.
    FadeInMusic(0, true, 80, 1000);
    FadeInMusic(2, true, 80, 9000);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"BASS_SetConfig 4 20", "BASS_SetConfig 4 80"}));
    ForgetCalls();

    // Preview mode 1, music off and a zero volume each leave the volume untouched.
    FadeInMusic(1, true, 80, 9000);  // preview
    FadeInMusic(0, false, 80, 9000);
    FadeInMusic(0, true, 0, 9000);
    EXPECT_TRUE(Calls().empty());
}
