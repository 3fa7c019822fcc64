#pragma once
// One initialised instance of the audio library: the state behind the
// exported entry points, kept as a class so that tests can drive it directly.

#include <cstdint>
#include <memory>
#include <mutex>

#include "mixer.h"
#include "output.h"

namespace varnholm::audio
{

struct Factors3D
{
    float distance = 1.0f;
    float rollOff = 1.0f;
    float doppler = 1.0f;
};

class Library
{
public:
    static constexpr std::uint32_t kConfigSampleVolume = 4;
    static constexpr std::uint32_t kSampleLoop = 4;
    static constexpr std::uint32_t kConfigError = 0xFFFFFFFF;

    ~Library();  // closes the device, so unloading the library mid-play is safe

    bool Init(int device, std::uint32_t rate);
    bool Free();
    bool IsInitialised() const;

    std::uint32_t SetConfig(std::uint32_t option, std::uint32_t value);

    bool Set3DFactors(float distance, float rollOff, float doppler);
    void Apply3D();
    Factors3D Applied3D() const;

    // `data` of `size` bytes; the bytes are decoded at once and not kept.
    std::uint32_t SampleLoad(const void* data, std::size_t size, std::uint32_t maxChannels,
                             std::uint32_t flags);
    // The same from a file, `length` 0 meaning to its end.
    std::uint32_t SampleLoadFile(const char* path, std::uint32_t offset, std::uint32_t length,
                                 std::uint32_t maxChannels, std::uint32_t flags);
    std::uint32_t SampleGetChannel(std::uint32_t sample, bool onlyNew);
    bool ChannelPlay(std::uint32_t channel, bool restart);

    Mixer& GetMixer() { return mixer_; }

private:
    mutable std::mutex mutex_;
    Mixer mixer_;  // declared before the output, which pulls from it
    std::unique_ptr<Output> output_;
    int rate_ = 0;
    Factors3D pending3D_;
    Factors3D applied3D_;
};

// The process-wide instance behind the exported entry points.
Library& TheLibrary();

}  // namespace varnholm::audio
