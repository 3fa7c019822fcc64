#pragma once
// Rate conversion of stereo sound that arrives piece by piece: what comes out
// does not depend on how the input was cut, so a whole track can be converted
// while it is decoded, without holding it at its own rate.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnholm::audio
{

// Windowed-sinc interpolation (16 zero crossings each side, Blackman window),
// its cutoff lowered to the output's Nyquist frequency when the rate falls.
// Output frame n lies at input frame n * from / to; the input ends in
// silence. Frames are interleaved left, right floats.
class StereoResampler
{
public:
    StereoResampler(int fromRate, int toRate);

    // Takes `frames` input frames and appends to `out` every output frame
    // that the input so far decides.
    void Put(const float* stereo, std::size_t frames, std::vector<float>& out);

    // The input has ended: appends the rest of the floor(input frames x to /
    // from) output frames.
    void Finish(std::vector<float>& out);

    // The most output frames a Put or Finish gives beyond what its own input
    // adds at the output rate.
    std::size_t TailFrames() const
    {
        return static_cast<std::size_t>(static_cast<std::uint64_t>(reach_) * to_ / from_) + 2;
    }

private:
    // Appends the output frames whose filter ends within `available` input
    // frames (counted from the start of the input).
    void Produce(std::uint64_t available, std::vector<float>& out);
    float Kernel(double offset) const;  // weight of an input frame `offset` frames from the output's position

    std::uint64_t from_;
    std::uint64_t to_;
    double cutoff_;       // filter cutoff as a share of the input's Nyquist frequency
    std::int64_t reach_;  // input frames the filter reaches on each side
    std::vector<float> table_;
    std::vector<float> held_;  // input frames from frame `heldStart_` on
    std::uint64_t heldStart_ = 0;
    std::uint64_t framesIn_ = 0;
    std::uint64_t framesOut_ = 0;
};

}  // namespace varnholm::audio
