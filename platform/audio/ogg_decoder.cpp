#include "ogg_decoder.h"

#include <SDL.h>
#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace varnholm::audio
{
namespace
{

// Longest sound accepted, and a bound on the decoding buffer whatever the rate.
constexpr std::size_t kMaxSeconds = 20 * 60;
constexpr std::size_t kMaxDecodedBytes = std::size_t{1} << 30;
constexpr std::size_t kResamplerPadFrames = 4096;

// The byte source vorbisfile reads through.
struct MemorySource
{
    const unsigned char* data;
    std::size_t size;
    std::size_t position;
};

std::size_t ReadMemory(void* to, std::size_t itemSize, std::size_t itemCount, void* source)
{
    auto& memory = *static_cast<MemorySource*>(source);
    if (itemSize == 0)
        return 0;
    const std::size_t items = std::min(itemCount, (memory.size - memory.position) / itemSize);
    std::memcpy(to, memory.data + memory.position, items * itemSize);
    memory.position += items * itemSize;
    return items;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence)
{
    auto& memory = *static_cast<MemorySource*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<ogg_int64_t>(memory.position);
    else if (whence == SEEK_END)
        base = static_cast<ogg_int64_t>(memory.size);
    else if (whence != SEEK_SET)
        return -1;
    const ogg_int64_t target = base + offset;
    if (target < 0 || target > static_cast<ogg_int64_t>(memory.size))
        return -1;
    memory.position = static_cast<std::size_t>(target);
    return 0;
}

long TellMemory(void* source)
{
    return static_cast<long>(static_cast<MemorySource*>(source)->position);
}

// vorbisfile skips what it cannot read, so a stream cut short would decode
// to a shorter sound without complaint: check that the last whole page ends
// the stream.
bool EndsWithEndOfStreamPage(const void* data, std::size_t size)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    bool lastPageEnds = false;
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(size));
    if (buffer != nullptr)
    {
        std::memcpy(buffer, data, size);
        ogg_sync_wrote(&sync, static_cast<long>(size));
        ogg_page page;
        int result = 0;
        while ((result = ogg_sync_pageout(&sync, &page)) != 0)
        {
            if (result > 0)
                lastPageEnds = ogg_page_eos(&page) != 0;
        }
    }
    ogg_sync_clear(&sync);
    return lastPageEnds;
}

// Left and right weights of each channel in Vorbis channel order, for 1 to 8
// channels (front left, centre, front right, surrounds, rears, LFE last).
struct StereoWeights
{
    float left;
    float right;
};
constexpr float kHalf = 0.7071f;
constexpr std::array<std::array<StereoWeights, 8>, 8> kFoldDown = {{
    {{{1, 1}}},                                                                        // mono
    {{{1, 0}, {0, 1}}},                                                                // L R
    {{{1, 0}, {kHalf, kHalf}, {0, 1}}},                                                // L C R
    {{{1, 0}, {0, 1}, {kHalf, 0}, {0, kHalf}}},                                        // FL FR RL RR
    {{{1, 0}, {kHalf, kHalf}, {0, 1}, {kHalf, 0}, {0, kHalf}}},                        // FL C FR RL RR
    {{{1, 0}, {kHalf, kHalf}, {0, 1}, {kHalf, 0}, {0, kHalf}, {0, 0}}},                // + LFE
    {{{1, 0}, {kHalf, kHalf}, {0, 1}, {kHalf, 0}, {0, kHalf}, {0.5f, 0.5f}, {0, 0}}},  // SL SR RC LFE
    {{{1, 0}, {kHalf, kHalf}, {0, 1}, {kHalf, 0}, {0, kHalf}, {kHalf, 0}, {0, kHalf}, {0, 0}}},
}};

void FoldToStereo(float** pcm, int channels, long frames, std::vector<float>& out)
{
    const auto& weights = kFoldDown[static_cast<std::size_t>(channels - 1)];
    // Keep the folded sum within full scale.
    float leftSum = 0;
    for (int c = 0; c < channels; ++c)
        leftSum += weights[static_cast<std::size_t>(c)].left;
    const float scale = leftSum > 1 ? 1 / leftSum : 1;
    for (long f = 0; f < frames; ++f)
    {
        float left = 0;
        float right = 0;
        for (int c = 0; c < channels; ++c)
        {
            left += pcm[c][f] * weights[static_cast<std::size_t>(c)].left;
            right += pcm[c][f] * weights[static_cast<std::size_t>(c)].right;
        }
        out.push_back(left * scale);
        out.push_back(right * scale);
    }
}

struct VorbisFileCloser
{
    void operator()(OggVorbis_File* file) const
    {
        ov_clear(file);
        delete file;
    }
};

// Decodes to interleaved float stereo at the stream's own rate.
bool DecodeToFloat(MemorySource& source, std::vector<float>& stereo, long& rate)
{
    const ov_callbacks callbacks{ReadMemory, SeekMemory, nullptr, TellMemory};
    auto file = std::make_unique<OggVorbis_File>();
    if (ov_open_callbacks(&source, file.get(), nullptr, 0, callbacks) != 0)
        return false;
    std::unique_ptr<OggVorbis_File, VorbisFileCloser> open(file.release());

    rate = 0;
    for (;;)
    {
        float** pcm = nullptr;
        int section = 0;
        const long frames = ov_read_float(open.get(), &pcm, 4096, &section);
        if (frames == 0)
            return !stereo.empty();
        if (frames < 0)
            return false;
        const vorbis_info* info = ov_info(open.get(), section);
        if (info == nullptr || info->channels < 1 || info->channels > 8 || info->rate <= 0)
            return false;
        // A chain of streams at different rates would need resampling per link.
        if (rate != 0 && info->rate != rate)
            return false;
        rate = info->rate;
        FoldToStereo(pcm, info->channels, frames, stereo);
        if (stereo.size() / 2 > kMaxSeconds * static_cast<std::size_t>(rate) ||
            stereo.size() * sizeof(float) > kMaxDecodedBytes)
            return false;
    }
}

// `stereo` is taken by value: it is padded with silence, since SDL's
// resampler keeps the last few hundred frames back even when flushed.
std::optional<StereoFrames> Resample(std::vector<float> stereo, int fromRate, int toRate)
{
    const std::size_t wantedFrames =
        static_cast<std::size_t>(static_cast<std::uint64_t>(stereo.size() / 2) * toRate / fromRate);
    if (wantedFrames == 0)
        return std::nullopt;
    stereo.resize(stereo.size() + 2 * kResamplerPadFrames, 0.0f);
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_F32SYS, 2, fromRate, AUDIO_S16SYS, 2, toRate);
    if (stream == nullptr)
        return std::nullopt;
    StereoFrames out;
    out.reserve(wantedFrames * 2);
    bool ok =
        SDL_AudioStreamPut(stream, stereo.data(), static_cast<int>(stereo.size() * sizeof(float))) == 0 &&
        SDL_AudioStreamFlush(stream) == 0;
    std::array<std::int16_t, 8192> piece;
    while (ok && out.size() < wantedFrames * 2)
    {
        const int got = SDL_AudioStreamGet(stream, piece.data(), static_cast<int>(sizeof(piece)));
        ok = got > 0;
        if (ok)
            out.insert(out.end(), piece.begin(),
                       piece.begin() + got / static_cast<int>(sizeof(std::int16_t)));
    }
    SDL_FreeAudioStream(stream);
    if (out.size() < wantedFrames * 2)
        return std::nullopt;
    out.resize(wantedFrames * 2);
    return out;
}

}  // namespace

std::optional<StereoFrames> DecodeOggVorbis(const void* data, std::size_t size, int outputRate)
{
    if (data == nullptr || size == 0 || outputRate <= 0 || !EndsWithEndOfStreamPage(data, size))
        return std::nullopt;
    MemorySource source{static_cast<const unsigned char*>(data), size, 0};
    std::vector<float> stereo;
    long rate = 0;
    if (!DecodeToFloat(source, stereo, rate))
        return std::nullopt;
    return Resample(std::move(stereo), static_cast<int>(rate), outputRate);
}

}  // namespace varnholm::audio
