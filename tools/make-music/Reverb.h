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

    // Adds the hall's response to the whole signal, `level` times its wet output, in place;
    // the hall starts from silence.
    void AddTo(StereoBuffer& signal, float level) const;

private:
    ReverbSettings settings_;
    int sampleRate_;
};

}  // namespace varnholm::music
