#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "Score.h"
#include "StereoBuffer.h"

namespace varnholm::music
{

// Every sound depends only on the time since its own start, so a note played one period
// later is the same samples shifted by one period: what makes the rendered loop seamless.

// One note of the chord pad: three slightly detuned band-limited sawtooth oscillators (the
// outer two spread left and right), each channel through a resonance-free low-pass filter
// whose cutoff breathes slowly; a raised-cosine attack and release.
class PadRenderer
{
public:
    PadRenderer(const PadSettings& settings, int sampleRate);

    // Adds the note to out from frame `start` (may lie before or after the buffer): it holds
    // for `holdFrames` frames, then releases. `voice` (its place in the chord) spreads the
    // breathing of the voices apart.
    void AddNote(StereoBuffer& out, long start, long holdFrames, int note, int voice);

    // Frames the note sounds for after it was released.
    long ReleaseFrames() const;

private:
    // One period of the note's waveform, already low-passed at the settings' cutoff.
    const std::vector<float>& Table(int note);

    PadSettings settings_;
    int sampleRate_;
    std::map<int, std::vector<float>> tables_;
};

// One bell note: partials at inharmonic ratios to the fundamental, each beside a twin a
// fraction of a hertz higher (a slow shimmer), higher partials dying away faster; a short
// soft strike.
class BellRenderer
{
public:
    BellRenderer(const BellSettings& settings, int sampleRate);

    // Adds the note to out from frame `start` (may lie before or after the buffer).
    void AddNote(StereoBuffer& out, long start, int note, double velocity);

    long LengthFrames() const;

private:
    BellSettings settings_;
    int sampleRate_;
};

}  // namespace varnholm::music
