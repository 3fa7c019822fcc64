#include "ogg_decoder.h"

#include "resampler.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace varnholm::audio
{
namespace
{

// Longest sound and largest sample accepted; frames decoded and converted at a time.
constexpr std::uint64_t kMaxSeconds = 20 * 60;
constexpr std::size_t kMaxSampleBytes = std::size_t{1} << 30;
constexpr std::size_t kPieceFrames = 4096;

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
using VorbisFile = std::unique_ptr<OggVorbis_File, VorbisFileCloser>;

VorbisFile OpenVorbis(MemorySource& source)
{
    const ov_callbacks callbacks{ReadMemory, SeekMemory, nullptr, TellMemory};
    auto file = std::make_unique<OggVorbis_File>();
    if (ov_open_callbacks(&source, file.get(), nullptr, 0, callbacks) != 0)
        return nullptr;
    return VorbisFile(file.release());
}

// The rate every link of the stream shares, and the frames the stream holds
// as far as its last whole page; false for a stream without them.
bool MeasureStream(OggVorbis_File* file, long& rate, std::uint64_t& frames)
{
    rate = 0;
    for (long link = 0; link < ov_streams(file); ++link)
    {
        const vorbis_info* info = ov_info(file, static_cast<int>(link));
        // A chain of streams at different rates would need resampling per link.
        if (info == nullptr || info->rate <= 0 || info->rate > INT_MAX || (rate != 0 && info->rate != rate))
            return false;
        rate = info->rate;
    }
    const ogg_int64_t total = ov_pcm_total(file, -1);
    if (rate == 0 || total <= 0)
        return false;
    frames = static_cast<std::uint64_t>(total);
    return frames <= kMaxSeconds * static_cast<std::uint64_t>(rate);
}

// A float value as a 16-bit one: full scale is 32767 either way, louder is
// clamped, and the value is rounded to the nearest step (to the even one
// halfway between two). A value that is no number is silence.
std::int16_t SixteenBit(float value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<std::int16_t>(std::lrint(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
}

// Turns the stream's frames, piece by piece, into the sample's 16-bit stereo
// frames at the output rate, written straight into the sample, which is made
// once, for the most frames the stream can give. The rate is converted here,
// with the same result however the stream is cut into pieces.
class SampleWriter
{
public:
    SampleWriter(int fromRate, int toRate, std::uint64_t maxFrames)
        : fromRate_(fromRate), toRate_(toRate), limit_(2 * OutputFrames(maxFrames))
    {
        if (!Ready())
            return;
        out_.reserve(limit_);
        stereo_.reserve(2 * kPieceFrames);
        if (fromRate == toRate)
            return;
        resampler_.emplace(fromRate, toRate);
        // A piece at the output rate, and the filter's tail that the end adds.
        resampled_.reserve(2 * (OutputFrames(kPieceFrames) + resampler_->TailFrames() + 1));
    }

    // False when the sample would be too large.
    bool Ready() const { return limit_ * sizeof(std::int16_t) <= kMaxSampleBytes; }

    // Takes `frames` frames of `channels` channels (1 to 8), folded to stereo.
    void Put(float** pcm, int channels, long frames)
    {
        stereo_.clear();
        FoldToStereo(pcm, channels, frames, stereo_);
        framesIn_ += static_cast<std::uint64_t>(frames);
        if (!resampler_)
        {
            Append(stereo_);
            return;
        }
        resampled_.clear();
        resampler_->Put(stereo_.data(), static_cast<std::size_t>(frames), resampled_);
        Append(resampled_);
    }

    // Everything put in, at the output rate; nothing when nothing was.
    std::optional<StereoFrames> Finish()
    {
        const std::size_t wanted = 2 * OutputFrames(framesIn_);
        if (wanted == 0 || wanted > limit_)
            return std::nullopt;
        if (resampler_)
        {
            resampled_.clear();
            resampler_->Finish(resampled_);
            Append(resampled_);
        }
        if (out_.size() != wanted)
            return std::nullopt;
        return std::move(out_);
    }

private:
    std::size_t OutputFrames(std::uint64_t frames) const
    {
        return static_cast<std::size_t>(frames * static_cast<std::uint64_t>(toRate_) /
                                        static_cast<std::uint64_t>(fromRate_));
    }

    // Converts the values into the sample, never past its room.
    void Append(const std::vector<float>& values)
    {
        const std::size_t count = std::min(values.size(), limit_ - out_.size());
        std::transform(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count),
                       std::back_inserter(out_), SixteenBit);
    }

    int fromRate_;
    int toRate_;
    std::size_t limit_;  // values (two a frame) the sample has room for
    StereoFrames out_;
    std::vector<float> stereo_;     // the piece being converted, folded to stereo
    std::vector<float> resampled_;  // the same at the output rate
    std::optional<StereoResampler> resampler_;
    std::uint64_t framesIn_ = 0;
};

// Decodes into `writer` whatever the stream yields up to `frames` frames: a
// gap in the stream is skipped, damage that cannot be read past ends it.
void DecodeInto(OggVorbis_File* file, std::uint64_t frames, SampleWriter& writer)
{
    std::uint64_t decoded = 0;
    while (decoded < frames)
    {
        float** pcm = nullptr;
        int section = 0;
        const long got = ov_read_float(file, &pcm, static_cast<int>(kPieceFrames), &section);
        if (got == OV_HOLE)
            continue;
        if (got <= 0)
            break;
        const vorbis_info* info = ov_info(file, section);
        if (info == nullptr || info->channels < 1 || info->channels > 8)
            break;
        // Never more than the stream said it holds: the sample does not grow.
        const auto take =
            static_cast<long>(std::min<std::uint64_t>(static_cast<std::uint64_t>(got), frames - decoded));
        writer.Put(pcm, info->channels, take);
        decoded += static_cast<std::uint64_t>(take);
    }
}

}  // namespace

std::optional<StereoFrames> DecodeOggVorbis(const void* data, std::size_t size, int outputRate)
{
    if (data == nullptr || size == 0 || outputRate <= 0)
        return std::nullopt;
    try
    {
        MemorySource source{static_cast<const unsigned char*>(data), size, 0};
        const VorbisFile file = OpenVorbis(source);
        long rate = 0;
        std::uint64_t frames = 0;
        if (file == nullptr || !MeasureStream(file.get(), rate, frames))
            return std::nullopt;
        SampleWriter writer(static_cast<int>(rate), outputRate, frames);
        if (!writer.Ready())
            return std::nullopt;
        DecodeInto(file.get(), frames, writer);
        return writer.Finish();
    }
    catch (const std::bad_alloc&)
    {
        return std::nullopt;  // a sample too large for the memory left
    }
}

}  // namespace varnholm::audio
