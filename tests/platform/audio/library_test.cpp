// The library through its entry points, playing on SDL's disk audio driver,
// whose output file shows what would have been heard.

#include <gtest/gtest.h>

#include <fstream>

#include "bass.h"
#include "disk_output.h"
#include "ogg_maker.h"

using namespace varnholm::audio::testing;

namespace
{

// Output and tone rate, in frames per second; frame counts below are times multiplied by this.
constexpr int kRate = 44100;
constexpr int kToneFrames = kRate / 10;  // 0.1 s
constexpr float kAmplitude = 0.5f;
// A magnitude above this counts as sound. FirstLoudFrame uses it to find where playback begins in
// the file, which can start with silence.
constexpr int kLoud = 1000;

class AudioLibraryOnDisk : public ::testing::Test
{
protected:
    // Runs even when a test stops at an ASSERT. After a test's own successful Free it fails, and
    // its result is not checked.
    void TearDown() override { BASS_Free(); }

    // Plays a 0.1 s tone at `volume` until `frameCount` frames are written,
    // then closes the device.
    std::vector<std::int16_t> PlayTone(DWORD volume, DWORD flags, std::size_t frameCount)
    {
        // A mono tone; the decoder turns it into stereo frames with both channels equal.
        const auto ogg = MakeToneOgg(kToneFrames, kRate, 1, 441.0f, kAmplitude);
        EXPECT_TRUE(BASS_Init(1, kRate, BASS_DEVICE_3D, nullptr, nullptr));
        BASS_SetConfig(BASS_CONFIG_GVOL_SAMPLE, volume);
        const HSAMPLE sample =
            BASS_SampleLoad(TRUE, ogg.data(), 0, static_cast<DWORD>(ogg.size()), 20, flags);
        EXPECT_NE(sample, 0u);
        EXPECT_TRUE(BASS_ChannelPlay(BASS_SampleGetChannel(sample, TRUE), TRUE));
        // WaitForMoreFrames counts from the file size at this call, so silence written before
        // playback is not counted.
        EXPECT_TRUE(output_.WaitForMoreFrames(frameCount));
        EXPECT_TRUE(BASS_Free());
        return output_.ReadFrames();
    }

    // Built before each test, so SDL_AUDIODRIVER already names the disk driver when BASS_Init
    // opens device 1. Its destructor runs after TearDown, quits SDL and deletes the folder.
    DiskOutput output_;
};

}  // namespace

TEST_F(AudioLibraryOnDisk, LoopingSamplePlaysOnAndOnAtTheGlobalVolume)
{
    // It waits for seven tone lengths, so that four full repetitions fit after an onset that comes
    // late.
    const auto frames = PlayTone(80, BASS_SAMPLE_LOOP, 7 * kToneFrames);
    const std::size_t onset = FirstLoudFrame(frames, kLoud);
    // Four repetitions must follow the onset. For example, an onset of 3000 needs more than 3000 +
    // 17640 = 20640 frames in the file.
    ASSERT_LT(onset + 4 * kToneFrames, frames.size() / 2) << "too little output was written";
    // The middle of each repetition sounds: the sample loops.
    for (int repeat = 0; repeat < 4; ++repeat)
    {
        const std::size_t start = onset + static_cast<std::size_t>(repeat * kToneFrames);
        // Measures the middle half of each repetition, frames 1102 to 3307 of 4410, away from its
        // edges. The expected peak is 0.8 × 0.5 × 32767 ≈ 13107, and a sine's RMS is about 0.707
        // of its peak, about 9268, so the bound of 0.6 × 13107 ≈ 7864 leaves room.
        EXPECT_GT(Rms(frames, start + kToneFrames / 4, start + kToneFrames * 3 / 4), 0.8 * 0.5 * 32767 * 0.6)
            << "repetition " << repeat;
    }
    // Volume 80 scales the 0.5 amplitude to 0.4 of full scale, about 13107, allowed ±2621.
    EXPECT_NEAR(Peak(frames), 0.8 * kAmplitude * 32767, 0.08 * 32767);
}

TEST_F(AudioLibraryOnDisk, SampleWithoutLoopPlaysOnce)
{
    const auto frames = PlayTone(100, 0, 5 * kToneFrames);
    const std::size_t onset = FirstLoudFrame(frames, kLoud);
    ASSERT_LT(onset + 3 * kToneFrames, frames.size() / 2);
    EXPECT_GT(Rms(frames, onset + kToneFrames / 4, onset + kToneFrames * 3 / 4), 1000);
    // Values are interleaved, so frame n starts at index 2n. Everything from 512 frames after the
    // tone's end must stay quiet, showing that it does not repeat.
    EXPECT_LT(Peak(std::vector<std::int16_t>(frames.begin() + (onset + kToneFrames + 512) * 2, frames.end())),
              kLoud);
}

TEST_F(AudioLibraryOnDisk, VolumeZeroIsSilent)
{
    const auto frames = PlayTone(0, BASS_SAMPLE_LOOP, 3 * kToneFrames);
    ASSERT_GT(frames.size(), static_cast<std::size_t>(kToneFrames));
    // At volume 0 every value is exactly 0, not merely below kLoud.
    EXPECT_EQ(Peak(frames), 0);
}

TEST_F(AudioLibraryOnDisk, VolumeChangesWhilePlaying)
{
    const auto ogg = MakeToneOgg(kToneFrames, kRate, 1, 441.0f, kAmplitude);
    ASSERT_TRUE(BASS_Init(1, kRate, BASS_DEVICE_3D, nullptr, nullptr));
    // Starts at volume 0, so the first loud frame marks where the volume change took effect.
    BASS_SetConfig(BASS_CONFIG_GVOL_SAMPLE, 0);
    const HSAMPLE sample =
        BASS_SampleLoad(TRUE, ogg.data(), 0, static_cast<DWORD>(ogg.size()), 20, BASS_SAMPLE_LOOP);
    ASSERT_TRUE(BASS_ChannelPlay(BASS_SampleGetChannel(sample, TRUE), TRUE));
    // 8820 frames of silence are written before the change.
    ASSERT_TRUE(output_.WaitForMoreFrames(2 * kToneFrames));
    BASS_SetConfig(BASS_CONFIG_GVOL_SAMPLE, 500);  // clamped to full volume
    ASSERT_TRUE(output_.WaitForMoreFrames(5 * kToneFrames));
    ASSERT_TRUE(BASS_Free());
    const auto frames = output_.ReadFrames();
    const std::size_t onset = FirstLoudFrame(frames, kLoud);
    ASSERT_LT(onset, frames.size() / 2);
    // The onset lies beyond 4410 frames, so the silent stretch was really written at volume 0.
    EXPECT_GT(onset, static_cast<std::size_t>(kRate / 10));
    // The peak is the unscaled 0.5 × 32767 ≈ 16384, so 500 acts as 100.
    EXPECT_NEAR(Peak(frames), kAmplitude * 32767, 0.08 * 32767);
}

TEST_F(AudioLibraryOnDisk, BadDataLoadsNothing)
{
    ASSERT_TRUE(BASS_Init(1, kRate, 0, nullptr, nullptr));
    const auto ogg = MakeToneOgg(kToneFrames, kRate, 1, 441.0f, kAmplitude);
    const std::string text = "RIFF....WAVEfmt not an ogg file at all";
    const DWORD size = static_cast<DWORD>(ogg.size());
    EXPECT_EQ(BASS_SampleLoad(TRUE, text.data(), 0, static_cast<DWORD>(text.size()), 20, 0), 0u);
    // This 0.1 s tone fits in one page, so half of it, all but its last 10 bytes, or the stream
    // read from offset 1 leave nothing decodable, and each load fails.
    EXPECT_EQ(BASS_SampleLoad(TRUE, ogg.data(), 0, size / 2, 20, 0), 0u);
    EXPECT_EQ(BASS_SampleLoad(TRUE, ogg.data(), 0, size - 10, 20, 0), 0u);
    EXPECT_EQ(BASS_SampleLoad(TRUE, ogg.data(), 1, size - 1, 20, 0), 0u);
    // Null data, zero length and a maximum of 0 channels are refused as arguments.
    EXPECT_EQ(BASS_SampleLoad(TRUE, nullptr, 0, size, 20, 0), 0u);
    EXPECT_EQ(BASS_SampleLoad(TRUE, ogg.data(), 0, 0, 20, 0), 0u);
    EXPECT_EQ(BASS_SampleLoad(TRUE, ogg.data(), 0, size, 0, 0), 0u);
    // Handle 0 never names a sample or a channel.
    EXPECT_EQ(BASS_SampleGetChannel(0, TRUE), 0u);
    EXPECT_FALSE(BASS_ChannelPlay(0, TRUE));
    // The intact stream still loads after all these failures, so they left the instance usable.
    EXPECT_NE(BASS_SampleLoad(TRUE, ogg.data(), 0, size, 20, 0), 0u);
}

TEST_F(AudioLibraryOnDisk, LoadsFromAFile)
{
    ASSERT_TRUE(BASS_Init(0, kRate, 0, nullptr, nullptr));
    const auto ogg = MakeToneOgg(kToneFrames, kRate, 1, 441.0f, kAmplitude);
    const auto path = output_.Folder() / "tone.ogg";
    {
        std::ofstream file(path, std::ios::binary);
        // Three padding bytes come before the stream; the offset 3 below skips them.
        file.write("pad", 3);
        file.write(reinterpret_cast<const char*>(ogg.data()), static_cast<std::streamsize>(ogg.size()));
    }
    // Length 0 reads from the offset to the end of the file. The exact stream length also loads,
    // while 10 bytes short or 1 byte past the end is refused.
    EXPECT_NE(BASS_SampleLoad(FALSE, path.c_str(), 3, 0, 1, 0), 0u);
    EXPECT_NE(BASS_SampleLoad(FALSE, path.c_str(), 3, static_cast<DWORD>(ogg.size()), 1, 0), 0u);
    EXPECT_EQ(BASS_SampleLoad(FALSE, path.c_str(), 3, static_cast<DWORD>(ogg.size() - 10), 1, 0), 0u);
    EXPECT_EQ(BASS_SampleLoad(FALSE, path.c_str(), 3, static_cast<DWORD>(ogg.size() + 1), 1, 0), 0u);
    // A file that does not exist loads nothing.
    EXPECT_EQ(BASS_SampleLoad(FALSE, (output_.Folder() / "missing.ogg").c_str(), 0, 0, 1, 0), 0u);
}
