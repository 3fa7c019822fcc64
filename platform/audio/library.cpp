/*
 * Holds the state behind the entry points. Init opens an output that pulls frames from the mixer.
 * Samples are decoded at the output rate and handed to that mixer, and Free closes the output
 * before clearing the mixer. One mutex guards the output pointer, the rate and the 3-D factors,
 * while the mixer keeps its own lock. Loading, channel and 3-D calls fail or do nothing until Init
 * succeeds, but SetConfig works at any time.
 */
#include "library.h"

#include <fstream>
#include <vector>

#include "ogg_decoder.h"

namespace varnholm::audio
{
namespace
{

constexpr float kMaxFactor = 10.0f;
constexpr std::uint32_t kMaxChannelsPerSample = 65535;

}  // namespace

Library::~Library()
{
    Free();
}

bool Library::Init(int device, std::uint32_t rate)
{
    std::lock_guard lock(mutex_);
    if (output_ != nullptr)
        return false;
    // A rate outside 1..384000 becomes 0, which only the silent device 0 accepts. For example,
    // device 1 at 0 Hz fails, while device 0 at 0 Hz decodes at 44100.
    const int outputRate = rate > 0 && rate <= 384000 ? static_cast<int>(rate) : 0;
    if (device != 0 && outputRate == 0)
        return false;
    // The output is handed the mixer it pulls from; a null result leaves the library
    // uninitialised, so Init may be tried again.
    output_ = OpenOutput(device, outputRate, mixer_);
    if (output_ == nullptr)
        return false;
    // The silent device still decodes, at the asked rate or a common one.
    rate_ = outputRate != 0 ? outputRate : 44100;
    // Each Init starts from the default factors of 1, dropping any set before an earlier Free.
    pending3D_ = applied3D_ = Factors3D{};
    return true;
}

bool Library::Free()
{
    std::lock_guard lock(mutex_);
    if (output_ == nullptr)
        return false;
    // The device's thread stops pulling before the samples go.
    output_.reset();
    mixer_.Clear();
    return true;
}

bool Library::IsInitialised() const
{
    std::lock_guard lock(mutex_);
    return output_ != nullptr;
}

std::uint32_t Library::SetConfig(std::uint32_t option, std::uint32_t value)
{
    // Takes no library lock and does not check Init: the volume lives in the mixer, and Free keeps
    // it because Clear leaves the volume alone.
    if (option != kConfigSampleVolume)
        return kConfigError;
    return mixer_.SetVolume(value);
}

bool Library::Set3DFactors(float distance, float rollOff, float doppler)
{
    std::lock_guard lock(mutex_);
    // Every check runs before any factor is stored, so a rejected call changes nothing; only
    // roll-off and Doppler have the upper bound of 10.
    if (output_ == nullptr || rollOff > kMaxFactor || doppler > kMaxFactor)
        return false;
    // A negative factor leaves that one unchanged.
    if (distance > 0)
        pending3D_.distance = distance;
    if (rollOff >= 0)
        pending3D_.rollOff = rollOff;
    if (doppler >= 0)
        pending3D_.doppler = doppler;
    return true;
}

void Library::Apply3D()
{
    std::lock_guard lock(mutex_);
    if (output_ != nullptr)
        applied3D_ = pending3D_;
}

Factors3D Library::Applied3D() const
{
    std::lock_guard lock(mutex_);
    return applied3D_;
}

std::uint32_t Library::SampleLoad(const void* data, std::size_t size, std::uint32_t maxChannels,
                                  std::uint32_t flags)
{
    int rate = 0;
    {
        std::lock_guard lock(mutex_);
        if (output_ == nullptr)
            return 0;
        // The rate is copied and the lock released before decoding, which may take long; AddSample
        // takes the mixer's own lock.
        rate = rate_;
    }
    if (maxChannels < 1 || maxChannels > kMaxChannelsPerSample)
        return 0;
    auto frames = DecodeOggVorbis(data, size, rate);
    if (!frames)
        return 0;
    return mixer_.AddSample(std::move(*frames), maxChannels, (flags & kSampleLoop) != 0);
}

std::uint32_t Library::SampleLoadFile(const char* path, std::uint32_t offset, std::uint32_t length,
                                      std::uint32_t maxChannels, std::uint32_t flags)
{
    if (path == nullptr || !IsInitialised())
        return 0;
    // Opened at its end so that tellg gives the file's size.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return 0;
    const std::streamoff fileSize = file.tellg();
    if (fileSize < 0 || offset > static_cast<std::uint64_t>(fileSize))
        return 0;
    // Example: a 1000-byte file at offset 200 gives 800 available; length 0 reads those 800, and
    // length 900 fails. An offset equal to the size leaves an empty buffer, which decodes to
    // nothing and returns 0.
    const std::uint64_t available = static_cast<std::uint64_t>(fileSize) - offset;
    const std::uint64_t wanted = length == 0 ? available : length;
    if (wanted > available)
        return 0;
    std::vector<char> bytes(static_cast<std::size_t>(wanted));
    file.seekg(offset);
    if (!file.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return 0;
    // SampleLoad checks initialisation again under the lock, and it fails if Free ran in between.
    return SampleLoad(bytes.data(), bytes.size(), maxChannels, flags);
}

std::uint32_t Library::SampleGetChannel(std::uint32_t sample, bool onlyNew)
{
    if (!IsInitialised())
        return 0;
    return mixer_.GetChannel(sample, onlyNew);
}

bool Library::ChannelPlay(std::uint32_t channel, bool restart)
{
    if (!IsInitialised())
        return false;
    return mixer_.Play(channel, restart);
}

Library& TheLibrary()
{
    // Destroyed when the library is unloaded (or the process ends), which
    // closes a device still playing before the code it calls goes away.
    static Library library;
    return library;
}

}  // namespace varnholm::audio
