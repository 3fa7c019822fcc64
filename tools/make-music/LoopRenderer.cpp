#include "LoopRenderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Instruments.h"
#include "ParallelFor.h"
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
    // Every sound of the periods, in a fixed order.
    struct Sound
    {
        long start;
        long length;
        int note;
        long hold;         // pad notes
        int voice;         // pad notes
        double velocity;   // bells; 0 for pad notes
    };
    StereoBuffer dry(static_cast<size_t>(periodFrames_ * periods));
    PadRenderer pad(score_.pad, sampleRate_);
    const BellRenderer bell(score_.bell, sampleRate_);
    std::vector<Sound> sounds;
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
            {
                pad.Prepare(chords[c].notes[voice]);
                sounds.push_back({start, hold + pad.ReleaseFrames(), chords[c].notes[voice], hold,
                                  static_cast<int>(voice), 0.0});
            }
        }
        for (const BellNote& note : score_.melody)
            sounds.push_back({offset + FrameOfBeat(note.beat), bell.LengthFrames(), note.note, 0, 0, note.velocity});
    }

    // Each sound is rendered on its own, several at a time, and added to the mix in the order
    // above: the sum is the same whatever the number of threads.
    // The part buffers are reused from batch to batch: fresh large blocks would cost page
    // faults and zeroing, and the instruments write every frame anyway.
    const size_t batch = static_cast<size_t>(media::WorkerThreads());
    std::vector<StereoBuffer> parts(batch);
    for (size_t first = 0; first < sounds.size(); first += batch)
    {
        const size_t count = std::min(batch, sounds.size() - first);
        media::ParallelFor(count, [&](size_t i) {
            const Sound& sound = sounds[first + i];
            const auto frames =
                static_cast<size_t>(std::clamp(static_cast<long>(dry.Frames()) - sound.start, 0L, sound.length));
            parts[i].left.resize(frames);
            parts[i].right.resize(frames);
            if (sound.velocity > 0.0)
                bell.Render(parts[i], sound.note, sound.velocity);
            else
                pad.Render(parts[i], sound.hold, sound.note, sound.voice);
        });
        for (size_t i = 0; i < count; ++i)
        {
            const size_t start = static_cast<size_t>(sounds[first + i].start);
            for (size_t n = 0; n < parts[i].Frames(); ++n)
            {
                dry.left[start + n] += parts[i].left[n];
                dry.right[start + n] += parts[i].right[n];
            }
        }
    }

    Reverb(score_.reverb, sampleRate_).AddTo(dry, static_cast<float>(score_.reverb.mix));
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
