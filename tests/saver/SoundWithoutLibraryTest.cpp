// The sound start-up when the audio library cannot be used: the program's
// resource is missing, or the library lacks an entry point the program calls.
// Nothing is called, nothing is left behind, and the screensaver goes on.
// Built once per case; VARNHOLM_SOUND_CASE names the case.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "saver/Sound.h"

namespace
{

namespace fs = std::filesystem;

class SoundWithoutLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "sound-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        fs::create_directories(folder_ / "tmp");
        setenv("TMPDIR", (folder_ / "tmp").c_str(), 1);
        setenv("VARNHOLM_AUDIO_RECORD", (folder_ / "calls.txt").c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    fs::path folder_;
};

}  // namespace

TEST_F(SoundWithoutLibraryTest, VARNHOLM_SOUND_CASE)
{
    EXPECT_FALSE(LoadAudioLibrary());
    EXPECT_EQ(StartSound(nullptr, true, nullptr), 0u);
    EXPECT_EQ(LoadArchiveSample(FileRef("Media/varnholm.ogg"), BASS_SAMPLE_LOOP), 0u);
    SetMusicVolume(80);
    ShutdownSound(0);

    EXPECT_EQ(TheAudioLibrary().Module, nullptr);
    EXPECT_EQ(TheAudioLibrary().TempFileName[0], '\0');
    EXPECT_EQ(TheAudioLibrary().Entry.BASS_Init, nullptr);
    EXPECT_TRUE(fs::is_empty(folder_ / "tmp"));
    EXPECT_FALSE(fs::exists(folder_ / "calls.txt"));
}
