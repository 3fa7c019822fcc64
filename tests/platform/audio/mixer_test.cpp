// The library's model without a sound device: mixing, channels, decoding and
// the instance's rules on the silent device.

#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "library.h"
#include "mixer.h"
#include "ogg_decoder.h"
#include "ogg_maker.h"
#include "resampler.h"

using namespace varnholm::audio;
using varnholm::audio::testing::MakeToneOgg;

namespace
{

// frameCount interleaved stereo frames, every value the same.
StereoFrames Constant(std::size_t frameCount, std::int16_t value)
{
    return StereoFrames(frameCount * 2, value);
}

std::vector<std::int16_t> MixFrames(Mixer& mixer, std::size_t frameCount)
{
    // Filled with 12345 first, so a test sees whether Mix writes every value, silence included,
    // rather than adding to what was there.
    std::vector<std::int16_t> out(frameCount * 2, 12345);
    mixer.Mix(out.data(), frameCount);
    return out;
}

// Even indices hold the left channel of interleaved frames.
std::vector<std::int16_t> LeftOf(const std::vector<std::int16_t>& frames)
{
    std::vector<std::int16_t> left;
    for (std::size_t i = 0; i < frames.size(); i += 2)
        left.push_back(frames[i]);
    return left;
}

}  // namespace

TEST(AudioMixer, ScalesTheSumByTheGlobalVolumeAndClips)
{
    struct Case
    {
        std::uint32_t volume;
        std::vector<std::int16_t> channelValues;
        std::int16_t expected;
    };
    // Worked cases: volume 80 turns 10000 into 8000, and 250 is clamped to 100. Two channels of
    // 30000 sum to 60000 and clip to 32767. At volume 50 that sum halves to 30000 without
    // clipping, so scaling comes before the clip.
    const Case cases[] = {
        {100, {10000}, 10000},       {80, {10000}, 8000},          {0, {10000}, 0},
        {250, {10000}, 10000},       {100, {30000, 30000}, 32767}, {100, {-30000, -30000}, -32768},
        {50, {30000, 30000}, 30000},
    };
    for (const Case& c : cases)
    {
        Mixer mixer;
        mixer.SetVolume(c.volume);
        for (const std::int16_t value : c.channelValues)
        {
            // Each value gets its own looping sample with one channel; 16 frames outlast the 8
            // that are mixed.
            const std::uint32_t sample = mixer.AddSample(Constant(16, value), 1, true);
            ASSERT_TRUE(mixer.Play(mixer.GetChannel(sample, true), true));
        }
        const auto out = MixFrames(mixer, 8);
        for (const std::int16_t value : out)
            ASSERT_EQ(value, c.expected) << "volume " << c.volume;
    }
}

TEST(AudioMixer, VolumeIsClampedAndReturnsThePreviousValue)
{
    Mixer mixer;
    EXPECT_EQ(mixer.Volume(), 100u);
    EXPECT_EQ(mixer.SetVolume(40), 100u);
    // 0xFFFFFFFF is clamped to 100, and the call returns the previous 40.
    EXPECT_EQ(mixer.SetVolume(0xFFFFFFFF), 40u);
    EXPECT_EQ(mixer.Volume(), 100u);
}

TEST(AudioMixer, LoopingChannelWrapsAndOtherChannelsEnd)
{
    const StereoFrames ramp = {1, 1, 2, 2, 3, 3};
    for (const bool loop : {true, false})
    {
        Mixer mixer;
        const std::uint32_t channel = mixer.GetChannel(mixer.AddSample(ramp, 1, loop), true);
        ASSERT_TRUE(mixer.Play(channel, true));
        // Seven frames of a three-frame ramp: the looping channel wraps back to 1, while the other
        // writes silence after its end.
        const auto left = LeftOf(MixFrames(mixer, 7));
        if (loop)
            EXPECT_EQ(left, (std::vector<std::int16_t>{1, 2, 3, 1, 2, 3, 1}));
        else
            EXPECT_EQ(left, (std::vector<std::int16_t>{1, 2, 3, 0, 0, 0, 0}));
        // A channel without the loop flag stops itself at the end of its data.
        EXPECT_EQ(mixer.IsPlaying(channel), loop);
    }
}

TEST(AudioMixer, PlayContinuesOrRestarts)
{
    Mixer mixer;
    const std::uint32_t channel = mixer.GetChannel(mixer.AddSample({1, 1, 2, 2, 3, 3, 4, 4}, 1, true), true);
    EXPECT_FALSE(mixer.IsPlaying(channel));
    ASSERT_TRUE(mixer.Play(channel, false));
    // Two frames are consumed, so the position is now the third frame.
    MixFrames(mixer, 2);
    // Play without restart on a playing channel keeps its position, so the next value is 3.
    ASSERT_TRUE(mixer.Play(channel, false));
    EXPECT_EQ(LeftOf(MixFrames(mixer, 1)), (std::vector<std::int16_t>{3}));
    // Play with restart rewinds to the first frame.
    ASSERT_TRUE(mixer.Play(channel, true));
    EXPECT_EQ(LeftOf(MixFrames(mixer, 1)), (std::vector<std::int16_t>{1}));
    // An unknown channel handle is refused.
    EXPECT_FALSE(mixer.Play(channel + 100, true));
}

TEST(AudioMixer, ChannelsOfASampleAreLimitedToItsMaximum)
{
    Mixer mixer;
    // A four-frame sample without looping, with at most two channels.
    const std::uint32_t sample = mixer.AddSample(Constant(4, 1), 2, false);
    // An unknown sample handle gives no channel.
    EXPECT_EQ(mixer.GetChannel(sample + 100, false), 0u);
    const std::uint32_t first = mixer.GetChannel(sample, true);
    const std::uint32_t second = mixer.GetChannel(sample, true);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_NE(first, sample);
    // second starts before first, so second is the longest-playing channel.
    mixer.Play(second, true);
    mixer.Play(first, true);
    // All busy: only-new refuses; otherwise the longest-playing one is taken over.
    EXPECT_EQ(mixer.GetChannel(sample, true), 0u);
    // Without only-new, the call takes over second, which stops playing.
    EXPECT_EQ(mixer.GetChannel(sample, false), second);
    EXPECT_FALSE(mixer.IsPlaying(second));
    // A channel that has ended is free again.
    MixFrames(mixer, 8);
    EXPECT_FALSE(mixer.IsPlaying(first));
    EXPECT_EQ(mixer.GetChannel(sample, true), first);
}

TEST(OggDecoder, DecodesAToneToStereoAtTheOutputRate)
{
    struct Case
    {
        int rate;
        int channels;
        int outputRate;
    };
    for (const Case c :
         {Case{44100, 1, 44100}, Case{22050, 1, 44100}, Case{48000, 2, 44100}, Case{44100, 2, 22050}})
    {
        // 0.2 s of input at each source rate.
        const int frames = c.rate / 5;
        const auto ogg = MakeToneOgg(frames, c.rate, c.channels, 440.0f, 0.5f);
        const auto decoded = DecodeOggVorbis(ogg.data(), ogg.size(), c.outputRate);
        ASSERT_TRUE(decoded) << c.rate << " Hz, " << c.channels << " channels";
        // Length follows the output rate: for example, 9600 frames at 48000 Hz become about 8820
        // at 44100 Hz, within 2%.
        const double expectedFrames = c.outputRate / 5.0;
        EXPECT_NEAR(static_cast<double>(decoded->size() / 2), expectedFrames, expectedFrames * 0.02);
        int peak = 0;
        for (std::size_t i = 0; i < decoded->size(); i += 2)
        {
            // Left equals right: mono input is duplicated, and stereo input has identical
            // channels.
            EXPECT_EQ((*decoded)[i], (*decoded)[i + 1]);
            peak = std::max(peak, std::abs(static_cast<int>((*decoded)[i])));
        }
        // The peak is near 0.5 × 32767 ≈ 16384, within ±2621.
        EXPECT_NEAR(peak, 0.5 * 32767, 0.08 * 32767);
    }
}

// A stereo stream's frames as vorbisfile decodes them, interleaved, at
// `outputRate` through the rate converter; empty when it cannot be read.
std::vector<float> ReferenceStereo(std::vector<std::uint8_t> ogg, int outputRate)
{
    // fmemopen gives vorbisfile a FILE over the function's own copy of the bytes, which lives
    // until ov_clear.
    FILE* file = fmemopen(ogg.data(), ogg.size(), "rb");
    OggVorbis_File vorbis;
    if (file == nullptr || ov_open(file, &vorbis, nullptr, 0) != 0)
        return {};
    const int rate = static_cast<int>(ov_info(&vorbis, -1)->rate);
    std::vector<float> decoded;
    float** pcm = nullptr;
    int section = 0;
    // ov_read_float hands out one array per channel; only the first two are read, as the stream is
    // stereo.
    for (long got; (got = ov_read_float(&vorbis, &pcm, 4096, &section)) > 0;)
    {
        for (long f = 0; f < got; ++f)
        {
            decoded.push_back(pcm[0][f]);
            decoded.push_back(pcm[1][f]);
        }
    }
    ov_clear(&vorbis);  // closes the file
    if (rate == outputRate)
        return decoded;
    // The same converter class the decoder is compared against, so the test can require every
    // value to match.
    StereoResampler resampler(rate, outputRate);
    std::vector<float> converted;
    resampler.Put(decoded.data(), decoded.size() / 2, converted);
    // Finish emits the frames still held in the converter, so the length matches the decoder's
    // output.
    resampler.Finish(converted);
    return converted;
}

// Every 16-bit value is the decoded (and rate-converted) value, clamped to
// full scale and rounded to the nearest step, wherever it lies in the sound.
TEST(OggDecoder, ValuesAreTheDecodedSoundRoundedToSixteenBits)
{
    // Amplitude 1.05 exceeds full scale, so clamping is exercised.
    const auto ogg = MakeToneOgg(44100, 44100, 2, 440.0f, 1.05f);  // a little louder than full scale
    for (const int outputRate : {44100, 48000, 22050})
    {
        SCOPED_TRACE(std::to_string(outputRate) + " Hz");
        const std::vector<float> reference = ReferenceStereo(ogg, outputRate);
        ASSERT_FALSE(reference.empty());
        std::vector<std::int16_t> expected;
        for (const float value : reference)
            expected.push_back(
                static_cast<std::int16_t>(std::lrint(std::clamp(value, -1.0f, 1.0f) * 32767.0f)));
        const auto decoded = DecodeOggVorbis(ogg.data(), ogg.size(), outputRate);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->size(), expected.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < expected.size(); ++i)
            differing += (*decoded)[i] != expected[i] ? 1 : 0;
        EXPECT_EQ(differing, 0u) << "of " << expected.size();
        EXPECT_EQ(*std::min_element(decoded->begin(), decoded->end()), -32767) << "clamped, as full scale";
        EXPECT_EQ(*std::max_element(decoded->begin(), decoded->end()), 32767);
    }
}

TEST(OggDecoder, RefusesDataOfWhichNothingDecodes)
{
    // A tenth of a second fits in one page: cut into or damaged, nothing of it decodes.
    const auto ogg = MakeToneOgg(4410, 44100, 1, 440.0f, 0.5f);
    const std::vector<std::uint8_t> text = {'n', 'o', 't', ' ', 'o', 'g', 'g'};
    // Null data, zero length, bytes that are not Ogg, and an output rate of 0 are each refused.
    EXPECT_FALSE(DecodeOggVorbis(nullptr, 10, 44100));
    EXPECT_FALSE(DecodeOggVorbis(ogg.data(), 0, 44100));
    EXPECT_FALSE(DecodeOggVorbis(text.data(), text.size(), 44100));
    EXPECT_FALSE(DecodeOggVorbis(ogg.data(), ogg.size(), 0));
    // About forty cut points spread over the stream; for example, a 4000-byte stream is cut at 1,
    // 101, 201 and so on.
    for (std::size_t cut = 1; cut < ogg.size(); cut += std::max<std::size_t>(1, ogg.size() / 40))
        EXPECT_FALSE(DecodeOggVorbis(ogg.data(), cut, 44100)) << "cut at " << cut << " of " << ogg.size();
    EXPECT_FALSE(DecodeOggVorbis(ogg.data(), ogg.size() - 1, 44100));

    // Damage inside the audio data.
    auto damaged = ogg;
    // XOR with 0x5A over the third quarter of the bytes.
    for (std::size_t i = damaged.size() / 2; i < damaged.size() * 3 / 4; ++i)
        damaged[i] ^= 0x5A;
    EXPECT_FALSE(DecodeOggVorbis(damaged.data(), damaged.size(), 44100));
}

// A stream cut short, or damaged on the way, plays what decodes of it: the
// tone, up to where the data ends or after a gap.
TEST(OggDecoder, StreamCutShortOrDamagedPlaysWhatDecodes)
{
    constexpr int kFrames = 16 * 44100;  // about twenty pages
    const auto ogg = MakeToneOgg(kFrames, 44100, 1, 440.0f, 0.5f);
    const auto whole = DecodeOggVorbis(ogg.data(), ogg.size(), 44100);
    ASSERT_TRUE(whole);
    // Undamaged, the stream decodes to exactly 705600 frames.
    ASSERT_EQ(whole->size() / 2, static_cast<std::size_t>(kFrames));
    auto damaged = ogg;
    // Only 64 bytes in the middle are damaged, so most of the sound should survive.
    for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 64; ++i)
        damaged[i] ^= 0x5A;
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        double leastShare, mostShare;  // of the whole sound
    };
    const Case cases[] = {
        {"its last 1 % lost", {ogg.begin(), ogg.end() - static_cast<long>(ogg.size() / 100)}, 0.9, 0.999},
        {"its second half lost", {ogg.begin(), ogg.begin() + static_cast<long>(ogg.size() / 2)}, 0.4, 0.7},
        {"damaged in the middle", damaged, 0.85, 0.999},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto decoded = DecodeOggVorbis(c.bytes.data(), c.bytes.size(), 44100);
        ASSERT_TRUE(decoded);
        // The share of frames recovered, out of 705600.
        const double share = static_cast<double>(decoded->size() / 2) / kFrames;
        EXPECT_GE(share, c.leastShare);
        EXPECT_LE(share, c.mostShare);
        int peak = 0;
        for (const std::int16_t value : *decoded)
            peak = std::max(peak, std::abs(static_cast<int>(value)));
        EXPECT_NEAR(peak, 0.5 * 32767, 0.08 * 32767);
    }
}

TEST(AudioLibraryModel, CallsBeforeInitFailButTheVolumeCanBeSet)
{
    Library library;
    const auto ogg = MakeToneOgg(4410, 44100, 1, 440.0f, 0.5f);
    // Before Init, every call that needs an instance fails.
    EXPECT_EQ(library.SampleLoad(ogg.data(), ogg.size(), 1, 0), 0u);
    EXPECT_EQ(library.SampleGetChannel(1, true), 0u);
    EXPECT_FALSE(library.ChannelPlay(1, true));
    EXPECT_FALSE(library.Set3DFactors(-1.0f, 0.1f, -1.0f));
    EXPECT_FALSE(library.Free());
    // SetConfig returns the previous volume, 100. An unknown option gives kConfigError, yet
    // setting the volume works before Init.
    EXPECT_EQ(library.SetConfig(Library::kConfigSampleVolume, 30), 100u);
    EXPECT_EQ(library.SetConfig(99, 30), Library::kConfigError);
    EXPECT_EQ(library.GetMixer().Volume(), 30u);
}

TEST(AudioLibraryModel, SilentDeviceAcceptsEveryCall)
{
    Library library;
    ASSERT_TRUE(library.Init(0, 44100));
    // Init on an already initialised instance fails.
    EXPECT_FALSE(library.Init(0, 44100));
    EXPECT_TRUE(library.Set3DFactors(-1.0f, 0.1f, -1.0f));
    library.Apply3D();
    // A −1 leaves a factor as it was, here the default of 1.0 for distance and doppler.
    EXPECT_FLOAT_EQ(library.Applied3D().distance, 1.0f);
    EXPECT_FLOAT_EQ(library.Applied3D().rollOff, 0.1f);
    EXPECT_FLOAT_EQ(library.Applied3D().doppler, 1.0f);

    const auto ogg = MakeToneOgg(4410, 44100, 1, 440.0f, 0.5f);
    const std::uint32_t sample = library.SampleLoad(ogg.data(), ogg.size(), 20, Library::kSampleLoop);
    ASSERT_NE(sample, 0u);
    const std::uint32_t channel = library.SampleGetChannel(sample, true);
    ASSERT_NE(channel, 0u);
    EXPECT_TRUE(library.ChannelPlay(channel, true));
    EXPECT_TRUE(library.Free());
    // After Free, the old channel handles are refused.
    EXPECT_FALSE(library.ChannelPlay(channel, true));
    // Init works again after Free, and the silent device accepts rate 0, while device 1 with rate
    // 0 is refused below.
    EXPECT_TRUE(library.Init(0, 0));
}

TEST(AudioLibraryModel, ThreeDFactorsOutOfRangeAreRefusedAndKept)
{
    Library library;
    ASSERT_TRUE(library.Init(0, 44100));
    ASSERT_TRUE(library.Set3DFactors(2.0f, 0.5f, 3.0f));
    // A roll-off of 11 or a doppler of 10.5 is out of range, and the whole call is refused,
    // keeping 2, 0.5 and 3.
    EXPECT_FALSE(library.Set3DFactors(-1.0f, 11.0f, -1.0f));
    EXPECT_FALSE(library.Set3DFactors(-1.0f, -1.0f, 10.5f));
    library.Apply3D();
    EXPECT_FLOAT_EQ(library.Applied3D().distance, 2.0f);
    EXPECT_FLOAT_EQ(library.Applied3D().rollOff, 0.5f);
    EXPECT_FLOAT_EQ(library.Applied3D().doppler, 3.0f);
}

TEST(AudioLibraryModel, RealDeviceNeedsARate)
{
    Library library;
    EXPECT_FALSE(library.Init(1, 0));
    // A device number of −2 is refused, and nothing is initialised by either failed call.
    EXPECT_FALSE(library.Init(-2, 44100));
    EXPECT_FALSE(library.IsInitialised());
}
