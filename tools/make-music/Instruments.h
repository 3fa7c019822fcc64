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

    // Makes the waveform of a note: needed once for each note before Render plays it (Render
    // may then run on several threads at once).
    void Prepare(int note);

    // Writes the note into every frame of out, which starts where the note starts: it holds
    // for `holdFrames` frames, then releases (out may stop before the release ends). `voice`
    // (its place in the chord) spreads the breathing of the voices apart.
    void Render(StereoBuffer& out, long holdFrames, int note, int voice) const;

    // Frames the note sounds for after it was released.
    long ReleaseFrames() const;

private:
    // One period of the note's waveform, already low-passed (made by Prepare).
    const std::vector<float>& Table(int note) const;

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

    // Writes the note into every frame of out, which starts where the note starts (out may
    // stop before the note has rung out).
    void Render(StereoBuffer& out, int note, double velocity) const;

    long LengthFrames() const;

private:
    BellSettings settings_;
    int sampleRate_;
};

}  // namespace varnholm::music
