/*
 * Keeps samples and channels in two maps keyed by handles from one counter. Every playing channel
 * is mixed into a 64-bit sum, which is scaled by the volume and clipped to 16 bits. GetChannel
 * first reuses an ended channel of the sample, then makes a new one up to the sample's limit, and
 * last takes over the one started earliest. Every public method holds the one mutex, so Mix on the
 * device thread never sees a map being changed.
 */
#include "mixer.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace varnholm::audio
{

std::uint32_t Mixer::NewHandle()
{
    // Samples and channels share one handle space, so a handle names one thing.
    ++lastHandle_;
    // 0 is skipped when the counter wraps, because callers read 0 as failure.
    if (lastHandle_ == 0)
        ++lastHandle_;
    return lastHandle_;
}

std::uint32_t Mixer::AddSample(StereoFrames frames, std::uint32_t maxChannels, bool loop)
{
    std::lock_guard lock(mutex_);
    const std::uint32_t handle = NewHandle();
    // A limit of 0 becomes 1, so every sample can have at least one channel.
    samples_[handle] = Sample{std::move(frames), std::max<std::uint32_t>(maxChannels, 1), loop};
    return handle;
}

std::uint32_t Mixer::GetChannel(std::uint32_t sample, bool onlyNew)
{
    std::lock_guard lock(mutex_);
    const auto found = samples_.find(sample);
    if (found == samples_.end())
        return 0;

    std::uint32_t busy = 0;
    std::uint32_t oldest = 0;
    std::uint64_t oldestStart = std::numeric_limits<std::uint64_t>::max();
    for (auto& [handle, channel] : channels_)
    {
        if (channel.sample != sample)
            continue;
        // The first ended channel in handle order is reset to Ready at position 0 and returned,
        // without counting toward the limit.
        if (channel.state == ChannelState::Ended)
        {
            channel = Channel{sample};
            return handle;
        }
        // Ready and Playing channels count as busy. A Ready channel that was never played has
        // startedAt 0, so it is the first taken over.
        ++busy;
        if (channel.startedAt < oldestStart)
        {
            oldestStart = channel.startedAt;
            oldest = handle;
        }
    }
    // Example: with a limit of 2 and two busy channels, 2 < 2 fails, so the oldest is taken over,
    // or 0 is returned when `onlyNew`.
    if (busy < found->second.maxChannels)
    {
        const std::uint32_t handle = NewHandle();
        channels_[handle] = Channel{sample};
        return handle;
    }
    if (onlyNew)
        return 0;
    // The channel is replaced under the same handle, so a caller still holding that handle now
    // drives the new playback.
    channels_[oldest] = Channel{sample};
    return oldest;
}

bool Mixer::Play(std::uint32_t channel, bool restart)
{
    std::lock_guard lock(mutex_);
    const auto found = channels_.find(channel);
    if (found == channels_.end())
        return false;
    Channel& playing = found->second;
    // An ended channel restarts from 0 even without `restart`; a Playing one keeps its position.
    if (restart || playing.state == ChannelState::Ended)
        playing.position = 0;
    // Only a channel not already playing gets a new start number, so playing a playing channel
    // again does not make it look newer.
    if (playing.state != ChannelState::Playing)
        playing.startedAt = ++playCount_;
    playing.state = ChannelState::Playing;
    return true;
}

bool Mixer::IsPlaying(std::uint32_t channel) const
{
    std::lock_guard lock(mutex_);
    const auto found = channels_.find(channel);
    return found != channels_.end() && found->second.state == ChannelState::Playing;
}

std::uint32_t Mixer::SetVolume(std::uint32_t volume)
{
    std::lock_guard lock(mutex_);
    return std::exchange(volume_, std::min(volume, kMaxVolume));
}

std::uint32_t Mixer::Volume() const
{
    std::lock_guard lock(mutex_);
    return volume_;
}

void Mixer::MixChannel(Channel& channel, const Sample& sample, std::int64_t* sum, std::size_t frameCount)
{
    const std::size_t sampleFrames = sample.frames.size() / 2;
    std::size_t done = 0;
    while (done < frameCount)
    {
        if (channel.position >= sampleFrames)
        {
            // Without looping, or with an empty sample that could never advance, the channel ends
            // and adds nothing to the rest of the buffer.
            if (!sample.loop || sampleFrames == 0)
            {
                channel.state = ChannelState::Ended;
                return;
            }
            channel.position = 0;
        }
        // Adds up to the nearer end, of the sample or of the buffer. Example: with 100 frames left
        // and 256 wanted, 100 are added, the loop wraps to 0, and the next run adds 156.
        const std::size_t run = std::min(frameCount - done, sampleFrames - channel.position);
        const std::int16_t* from = sample.frames.data() + channel.position * 2;
        std::int64_t* to = sum + done * 2;
        for (std::size_t i = 0; i < run * 2; ++i)
            to[i] += from[i];
        channel.position += run;
        done += run;
    }
}

void Mixer::Mix(std::int16_t* out, std::size_t frameCount)
{
    std::lock_guard lock(mutex_);
    // Rebuilt on each call and sized to two values per frame; the 64-bit values let many
    // full-scale channels add up before clipping.
    sum_.assign(frameCount * 2, 0);
    for (auto& [handle, channel] : channels_)
    {
        if (channel.state != ChannelState::Playing)
            continue;
        const auto sample = samples_.find(channel.sample);
        if (sample != samples_.end())
            MixChannel(channel, sample->second, sum_.data(), frameCount);
    }
    for (std::size_t i = 0; i < frameCount * 2; ++i)
    {
        // Example: a sum of 50000 at volume 50 gives 25000, while at volume 100 it clamps to
        // 32767.
        const std::int64_t scaled = sum_[i] * volume_ / kMaxVolume;
        out[i] = static_cast<std::int16_t>(std::clamp<std::int64_t>(scaled, INT16_MIN, INT16_MAX));
    }
}

void Mixer::Clear()
{
    std::lock_guard lock(mutex_);
    // lastHandle_ is not reset, so handles made after Clear continue past the old ones.
    samples_.clear();
    channels_.clear();
}

}  // namespace varnholm::audio
