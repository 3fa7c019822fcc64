/*
 * Converts stereo float frames from one rate to another by windowed-sinc interpolation, keeping
 * only the input frames the filter can still reach. The constructor samples one half of the
 * windowed sinc into `table_`, kTableSteps entries per zero crossing, and Kernel reads it by
 * linear interpolation, scaled by the cutoff. Put appends input to `held_` and calls Produce with
 * the input count so far. Finish calls Produce with UINT64_MAX, so frames past the end count as
 * silence. Produce emits each output frame whose taps all lie inside the available input, then
 * drops held frames that no later output frame reaches.
 */
#include "resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varnholm::audio
{
namespace
{

// Zero crossings of the sinc on each side at full cutoff; with a lowered cutoff the filter spans
// more input frames, e.g. 44100 to 22050 Hz gives cutoff 0.5 and reach ceil(16 / 0.5) = 32.
constexpr double kZeroCrossings = 16;
constexpr int kTableSteps = 512;  // table entries per zero crossing
// A bound on the filter's length for extreme rate ratios, which then filter less sharply.
constexpr std::int64_t kMaxReach = 4096;

// Normalized sinc, sin(pi x) / (pi x); x = 0 returns the limit 1 instead of dividing 0 by 0.
double Sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

// The Blackman window over [-1, 1], at |t|.
double Blackman(double t)
{
    // Equals 0.42 + 0.5 + 0.08 = 1 at t = 0 and 0.42 - 0.5 + 0.08 = 0 at t = 1, so the kernel
    // fades to nothing at the window's edge.
    return 0.42 + 0.5 * std::cos(std::numbers::pi * t) + 0.08 * std::cos(2.0 * std::numbers::pi * t);
}

}  // namespace

StereoResampler::StereoResampler(int fromRate, int toRate)
    : from_(static_cast<std::uint64_t>(fromRate)),
      to_(static_cast<std::uint64_t>(toRate)),
      cutoff_(std::min(1.0, static_cast<double>(toRate) / fromRate)),
      reach_(std::min(kMaxReach, static_cast<std::int64_t>(std::ceil(kZeroCrossings / cutoff_))))
{
    // The window spans the filter's reach, in zero crossings of its sinc.
    const double crossings = std::min(kZeroCrossings, static_cast<double>(reach_) * cutoff_);
    // The two extra entries keep `index + 1` in range for Kernel; with 16 crossings the table has
    // 16 * 512 + 2 = 8194 entries.
    const auto entries = static_cast<std::size_t>(std::ceil(crossings * kTableSteps)) + 2;
    table_.resize(entries);
    for (std::size_t i = 0; i < entries; ++i)
    {
        const double u = static_cast<double>(i) / kTableSteps;
        // Entries at or past the window's end stay 0, so interpolating toward the last entry
        // reaches zero instead of reading past the table.
        table_[i] = u < crossings ? static_cast<float>(Sinc(u) * Blackman(u / crossings)) : 0.0f;
    }
    // Capacity for 8192 input frames plus the reach on both sides, two floats per frame.
    held_.reserve(2 * (8192 + 2 * static_cast<std::size_t>(reach_)));
}

float StereoResampler::Kernel(double offset) const
{
    // The table is indexed in zero crossings of the lowered-cutoff sinc: with cutoff 0.5, an
    // offset of 32 frames lands on entry 8192, whose value is 0.
    const double position = std::abs(offset) * cutoff_ * kTableSteps;
    const auto index = static_cast<std::size_t>(position);
    if (index + 1 >= table_.size())
        return 0.0f;
    const auto between = static_cast<float>(position - static_cast<double>(index));
    // Scaling by the cutoff keeps the filter's gain near 1 when the sinc is stretched over more
    // frames.
    return static_cast<float>(cutoff_) * (table_[index] + (table_[index + 1] - table_[index]) * between);
}

void StereoResampler::Put(const float* stereo, std::size_t frames, std::vector<float>& out)
{
    held_.insert(held_.end(), stereo, stereo + 2 * frames);
    framesIn_ += frames;
    // Passing the total input count means an output frame is made only once every tap it uses has
    // arrived, so the result does not depend on how the input was split.
    Produce(framesIn_, out);
}

void StereoResampler::Finish(std::vector<float>& out)
{
    // Past the input there is only silence: every output frame can be made.
    Produce(UINT64_MAX, out);
}

void StereoResampler::Produce(std::uint64_t available, std::vector<float>& out)
{
    // Output frame count is floor(framesIn * to / from): 1000 input frames at 44100 to 48000 Hz
    // allow 1088 output frames.
    const std::uint64_t total = framesIn_ * to_ / from_;
    for (; framesOut_ < total; ++framesOut_)
    {
        const std::uint64_t scaled = framesOut_ * from_;
        const auto centre = static_cast<std::int64_t>(scaled / to_);
        // The last tap is `centre + reach_`, which must be an arrived frame: with reach 16 and 100
        // frames available, output stops before the first frame whose centre exceeds 83.
        if (available != UINT64_MAX && static_cast<std::uint64_t>(centre + reach_) >= available)
            break;
        // Position of the output frame past `centre`, in input frames, in [0, 1); the tap offset
        // is then `tap - fraction`.
        const double fraction = static_cast<double>(scaled % to_) / static_cast<double>(to_);
        float left = 0.0f, right = 0.0f;
        for (std::int64_t tap = 1 - reach_; tap <= reach_; ++tap)
        {
            const std::int64_t frame = centre + tap;
            // Frames before the start or past the end of the input contribute nothing, which is
            // how both edges are treated as silence.
            if (frame < 0 || static_cast<std::uint64_t>(frame) >= framesIn_)
                continue;
            const float weight = Kernel(static_cast<double>(tap) - fraction);
            const std::size_t at =
                2 * static_cast<std::size_t>(static_cast<std::uint64_t>(frame) - heldStart_);
            left += weight * held_[at];
            right += weight * held_[at + 1];
        }
        out.push_back(left);
        out.push_back(right);
    }
    // Frames no later output frame reaches are let go.
    const auto nextCentre = static_cast<std::int64_t>(framesOut_ * from_ / to_);
    // The next output frame's first tap is `nextCentre - reach_ + 1`: with centre 100 and reach 16
    // frames from 85 on are kept; the min keeps `heldStart_` from passing the input held so far.
    const std::uint64_t keepFrom =
        std::min(framesIn_, static_cast<std::uint64_t>(std::max<std::int64_t>(0, nextCentre - reach_ + 1)));
    if (keepFrom > heldStart_)
    {
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(2 * (keepFrom - heldStart_)));
        heldStart_ = keepFrom;
    }
}

}  // namespace varnholm::audio
