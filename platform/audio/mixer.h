#pragma once
// The library's CPU model: loaded samples, their playback channels and the
// mixing of every playing channel into one output buffer at the global
// volume. The output device's thread calls Mix; the entry points call the
// rest. One mutex guards all of it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace varnholm::audio
{

// Interleaved stereo frames of signed 16-bit samples at the output rate.
using StereoFrames = std::vector<std::int16_t>;

class Mixer
{
public:
    static constexpr std::uint32_t kMaxVolume = 100;

    // Adds a sample; returns its handle (never 0). `maxChannels` >= 1.
    std::uint32_t AddSample(StereoFrames frames, std::uint32_t maxChannels, bool loop);

    // A channel of the sample ready to play, as BASS_SampleGetChannel
    // describes; 0 for an unknown sample or when none is available.
    std::uint32_t GetChannel(std::uint32_t sample, bool onlyNew);

    // Starts a channel (from the beginning when `restart`); false for an
    // unknown channel.
    bool Play(std::uint32_t channel, bool restart);

    bool IsPlaying(std::uint32_t channel) const;

    // Sets the global volume (clamped to 0..100); returns the previous one.
    std::uint32_t SetVolume(std::uint32_t volume);
    std::uint32_t Volume() const;

    // Writes `frameCount` stereo frames: the sum of every playing channel,
    // scaled by the global volume and clipped. Advances the channels.
    void Mix(std::int16_t* out, std::size_t frameCount);

    // Forgets every sample and channel; the volume stays.
    void Clear();

private:
    struct Sample
    {
        StereoFrames frames;
        std::uint32_t maxChannels = 1;
        bool loop = false;
    };
    enum class ChannelState
    {
        Ready,
        Playing,
        Ended,
    };
    struct Channel
    {
        std::uint32_t sample = 0;
        std::size_t position = 0;  // in frames
        ChannelState state = ChannelState::Ready;
        std::uint64_t startedAt = 0;  // play order, to find the longest-playing channel
    };

    void MixChannel(Channel& channel, const Sample& sample, std::int64_t* sum, std::size_t frameCount);
    std::uint32_t NewHandle();

    mutable std::mutex mutex_;
    std::map<std::uint32_t, Sample> samples_;
    std::map<std::uint32_t, Channel> channels_;
    std::vector<std::int64_t> sum_;  // wide enough for any number of channels
    std::uint32_t volume_ = kMaxVolume;
    std::uint32_t lastHandle_ = 0;
    std::uint64_t playCount_ = 0;
};

}  // namespace varnholm::audio
