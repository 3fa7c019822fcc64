// The sound start-up with the program's own audio library carried as its
// resource: the music member plays, looping, once the fade raises the volume,
// on SDL's disk audio driver.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "FakeArchive.h"
#include "disk_output.h"
#include "ogg_maker.h"
#include "saver/Sound.h"

using namespace varnholm::audio::testing;

TEST(SoundPlayback, MusicFromTheArchivePlaysThroughTheLoadedLibrary)
{
    DiskOutput output;
    setenv("TMPDIR", output.Folder().c_str(), 1);
    constexpr int kToneFrames = 4410;
    const auto ogg = MakeToneOgg(kToneFrames, 44100, 2, 441.0f, 0.5f);
    FakeArchive archive;
    archive.members["Media/varnholm.ogg"] = std::string(ogg.begin(), ogg.end());

    ASSERT_NE(StartSound(nullptr, true, &archive), 0u);
    const std::filesystem::path library = TheAudioLibrary().TempFileName;
    EXPECT_EQ(library.parent_path(), output.Folder());
    EXPECT_TRUE(library.filename().string().starts_with("bas"));
    // Silent until the fade raises the volume.
    ASSERT_TRUE(output.WaitForMoreFrames(kToneFrames));
    SetMusicVolume(80);
    ASSERT_TRUE(output.WaitForMoreFrames(4 * kToneFrames));
    ShutdownSound(0);
    EXPECT_FALSE(std::filesystem::exists(library));

    const auto frames = output.ReadFrames();
    const std::size_t onset = FirstLoudFrame(frames, 1000);
    ASSERT_LT(onset + 3 * kToneFrames, frames.size() / 2);
    EXPECT_GT(onset, static_cast<std::size_t>(kToneFrames));
    for (int repeat = 0; repeat < 3; ++repeat)
    {
        const std::size_t start = onset + static_cast<std::size_t>(repeat * kToneFrames);
        EXPECT_GT(Rms(frames, start + kToneFrames / 4, start + kToneFrames * 3 / 4), 5000)
            << "repetition " << repeat;
    }
    EXPECT_NEAR(Peak(frames), 0.8 * 0.5 * 32767, 0.08 * 32767);
}
