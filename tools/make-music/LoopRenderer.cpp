#include "LoopRenderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Instruments.h"
#include "Reverb.h"

namespace varnholm::music
{
namespace
{

constexpr double kHighPassHertz = 30.0;

// A first-order high-pass over one channel, in place.
void HighPass(std::vector<float>& samples, int sampleRate)
{
    const double a = 1.0 / (1.0 + 2.0 * std::numbers::pi * kHighPassHertz / sampleRate);
    double previousIn = 0.0, previousOut = 0.0;
    for (float& sample : samples)
    {
        const double out = a * (previousOut + sample - previousIn);
        previousIn = sample;
        previousOut = out;
        sample = static_cast<float>(out);
    }
}

}  // namespace

LoopRenderer::LoopRenderer(const Score& score, int sampleRate)
    : score_(score), sampleRate_(sampleRate), periodFrames_(std::lround(score.PeriodSeconds() * sampleRate))
{
}

long LoopRenderer::FrameOfBeat(double beat) const
{
    return std::lround(beat * score_.SecondsPerBeat() * sampleRate_);
}

int LoopRenderer::WarmUpPeriods() const
{
    // A chord holds until the next one, then releases; the hall's tail is inaudible after
    // three times its decay time (-180 dB).
    double longestHold = 0.0;
    for (size_t c = 0; c < score_.chords.size(); ++c)
    {
        const double nextBeat = c + 1 < score_.chords.size() ? score_.chords[c + 1].beat : score_.beats;
        longestHold = std::max(longestHold, (nextBeat - score_.chords[c].beat) * score_.SecondsPerBeat());
    }
    const double longest =
        std::max({longestHold + score_.pad.release, score_.bell.ring, 3.0 * score_.reverb.time});
    return std::max(1, static_cast<int>(std::ceil(longest / score_.PeriodSeconds())));
}

StereoBuffer LoopRenderer::RenderPeriods(int periods) const
{
    StereoBuffer dry(static_cast<size_t>(periodFrames_ * periods));
    PadRenderer pad(score_.pad, sampleRate_);
    BellRenderer bell(score_.bell, sampleRate_);
    const std::vector<Chord>& chords = score_.chords;
    for (int period = 0; period < periods; ++period)
    {
        const long offset = period * periodFrames_;
        for (size_t c = 0; c < chords.size(); ++c)
        {
            const double nextBeat = c + 1 < chords.size() ? chords[c + 1].beat : score_.beats;
            const long start = offset + FrameOfBeat(chords[c].beat);
            const long hold = FrameOfBeat(nextBeat) - FrameOfBeat(chords[c].beat);
            for (size_t voice = 0; voice < chords[c].notes.size(); ++voice)
                pad.AddNote(dry, start, hold, chords[c].notes[voice], static_cast<int>(voice));
        }
        for (const BellNote& note : score_.melody)
            bell.AddNote(dry, offset + FrameOfBeat(note.beat), note.note, note.velocity);
    }

    const StereoBuffer wet = Reverb(score_.reverb, sampleRate_).Process(dry);
    const float mix = static_cast<float>(score_.reverb.mix);
    for (size_t n = 0; n < dry.Frames(); ++n)
    {
        dry.left[n] += mix * wet.left[n];
        dry.right[n] += mix * wet.right[n];
    }
    HighPass(dry.left, sampleRate_);
    HighPass(dry.right, sampleRate_);
    return dry;
}

StereoBuffer LoopRenderer::RenderLoop() const
{
    const int warmUp = WarmUpPeriods();
    StereoBuffer all = RenderPeriods(warmUp + 1);
    const auto first = static_cast<std::ptrdiff_t>(periodFrames_ * warmUp);
    StereoBuffer loop;
    loop.left.assign(all.left.begin() + first, all.left.end());
    loop.right.assign(all.right.begin() + first, all.right.end());

    const float peak = Peak(loop);
    if (peak > 0.0f)
    {
        const float gain = static_cast<float>(std::pow(10.0, score_.peakDecibels / 20.0)) / peak;
        for (size_t n = 0; n < loop.Frames(); ++n)
        {
            loop.left[n] *= gain;
            loop.right[n] *= gain;
        }
    }
    return loop;
}

float Peak(const StereoBuffer& buffer)
{
    float peak = 0.0f;
    for (size_t n = 0; n < buffer.Frames(); ++n)
        peak = std::max({peak, std::abs(buffer.left[n]), std::abs(buffer.right[n])});
    return peak;
}

}  // namespace varnholm::music
