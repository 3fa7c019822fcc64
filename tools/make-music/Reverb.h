#pragma once

#include <vector>

#include "Score.h"
#include "StereoBuffer.h"

namespace varnholm::music
{

// A stereo hall: a short pre-delay and two diffusing all-pass stages per channel feed eight
// delay lines that mix through an orthogonal (Hadamard) matrix, each line losing level and
// treble as it recirculates, so the tail falls by 60 dB over the set time and darkens.
// Linear and time-invariant, so a looping input gives a looping tail.
class Reverb
{
public:
    Reverb(const ReverbSettings& settings, int sampleRate);

    // The wet signal of the whole input (no dry part), from silence.
    StereoBuffer Process(const StereoBuffer& input) const;

private:
    ReverbSettings settings_;
    int sampleRate_;
};

}  // namespace varnholm::music
