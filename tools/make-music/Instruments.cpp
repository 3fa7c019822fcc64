#include "Instruments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace varnholm::music
{
namespace
{

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr size_t kTableSize = 2048;
constexpr double kHighestPartial = 8000.0;  // Hz: nothing above it, so nothing folds back
constexpr int kControlBlock = 32;           // frames between updates of slow parameters
constexpr double kFullBassHertz = 110.0;    // pad notes below this sound softer

// sin² rise over `frames` frames: 0 at the start, 1 from the end on.
double Rise(long frame, long frames)
{
    if (frame >= frames)
        return 1.0;
    const double s = std::sin(0.5 * std::numbers::pi * static_cast<double>(frame) / static_cast<double>(frames));
    return s * s;
}

// Equal-power gains of a position from -1 (left) to 1 (right).
std::array<double, 2> Pan(double position)
{
    const double angle = (std::clamp(position, -1.0, 1.0) + 1.0) * 0.25 * std::numbers::pi;
    return {std::cos(angle), std::sin(angle)};
}

// A low-pass state-variable filter in its trapezoidal form, which stays stable and keeps its
// response while the cutoff moves.
class LowPass
{
public:
    void SetCutoff(double hertz, int sampleRate)
    {
        constexpr double kDamping = 1.414;  // no resonance peak
        const double g = std::tan(std::numbers::pi * std::min(hertz, 0.45 * sampleRate) / sampleRate);
        a1_ = 1.0 / (1.0 + g * (g + kDamping));
        a2_ = g * a1_;
        a3_ = g * a2_;
    }

    double Process(double input)
    {
        const double v3 = input - ic2_;
        const double v1 = a1_ * ic1_ + a2_ * v3;
        const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
        ic1_ = 2.0 * v1 - ic1_;
        ic2_ = 2.0 * v2 - ic2_;
        return v2;
    }

private:
    double a1_ = 0, a2_ = 0, a3_ = 0;
    double ic1_ = 0, ic2_ = 0;
};

// Inharmonic partials of the bell, relative to the fundamental: loudness and how many times
// faster than the fundamental each one dies away.
struct Partial
{
    double ratio;
    double amplitude;
    double decay;
};
constexpr std::array<Partial, 6> kBellPartials = {{
    {1.0, 1.0, 1.0},
    {2.0, 0.42, 1.8},
    {2.76, 0.26, 2.6},
    {4.07, 0.12, 3.6},
    {5.40, 0.08, 4.8},
    {8.93, 0.03, 7.0},
}};
constexpr double kShimmerHertz = 0.35;  // the twin's offset, times the partial's number
constexpr double kShimmerLevel = 0.35;

}  // namespace

PadRenderer::PadRenderer(const PadSettings& settings, int sampleRate) : settings_(settings), sampleRate_(sampleRate)
{
}

long PadRenderer::ReleaseFrames() const
{
    return std::lround(settings_.release * sampleRate_);
}

const std::vector<float>& PadRenderer::Table(int note) const
{
    const auto found = tables_.find(note);
    if (found == tables_.end())
        throw std::logic_error("pad note " + std::to_string(note) + " played before it was prepared");
    return found->second;
}

void PadRenderer::Prepare(int note)
{
    auto [entry, added] = tables_.try_emplace(note);
    std::vector<float>& table = entry->second;
    if (!added)
        return;
    // A sawtooth's harmonics, already rolled off at the top of the cutoff's breathing range
    // (the moving filter shapes the rest) and cut below the point where they would fold back.
    const double frequency = NoteFrequency(note);
    const double limit = std::min(kHighestPartial, 0.45 * sampleRate_);
    const double rollOff = settings_.cutoff * std::exp2(settings_.sweep) * 2.0;
    std::vector<double> wave(kTableSize, 0.0);
    double power = 0.0;
    for (int h = 1; h * frequency < limit && h < static_cast<int>(kTableSize / 2); ++h)
    {
        const double ratio = h * frequency / rollOff;
        const double amplitude = 1.0 / h / std::sqrt(1.0 + ratio * ratio * ratio * ratio);
        power += 0.5 * amplitude * amplitude;
        for (size_t i = 0; i < kTableSize; ++i)
            wave[i] += amplitude * std::sin(kTwoPi * static_cast<double>(h * i % kTableSize) / kTableSize);
    }
    // Every note at the same loudness before the filter, except that the lowest notes are
    // held back a little so the pad stays warm rather than boomy.
    const double bass = std::sqrt(std::min(1.0, frequency / kFullBassHertz));
    const double scale = power > 0.0 ? 0.35 * bass / std::sqrt(power) : 0.0;
    table.resize(kTableSize + 1);
    for (size_t i = 0; i < kTableSize; ++i)
        table[i] = static_cast<float>(wave[i] * scale);
    table[kTableSize] = table[0];  // so reading between the last entry and the first needs no wrap
}

void PadRenderer::Render(StereoBuffer& out, long holdFrames, int note, int voice) const
{
    const long attack = std::max(1L, std::lround(settings_.attack * sampleRate_));
    const long release = std::max(1L, ReleaseFrames());
    const long frames = static_cast<long>(out.Frames());
    const std::vector<float>& table = Table(note);
    const double frequency = NoteFrequency(note);

    // The oscillators start at fixed phases, and everything slow is a function of the time
    // since the note began.
    constexpr int kOscillators = 3;
    const double detune[kOscillators] = {-settings_.detuneCents, 0.0, settings_.detuneCents};
    double phase[kOscillators] = {0.0, 1.0 / 3.0, 2.0 / 3.0};
    double increment[kOscillators] = {};
    const double breathPhase = 1.3 * voice;
    const std::array<double, 2> voicePan = Pan(voice % 2 == 0 ? -0.15 : 0.15);
    const auto Envelope = [&](long frame) {
        const double released =
            frame < holdFrames ? 0.0 : static_cast<double>(frame - holdFrames) / static_cast<double>(release);
        const double fade = std::cos(0.5 * std::numbers::pi * std::min(released, 1.0));
        return settings_.level * Rise(frame, attack) * fade * fade;
    };
    LowPass filters[2];

    for (long n = 0; n < frames; n += kControlBlock)
    {
        const double seconds = static_cast<double>(n) / sampleRate_;
        for (int o = 0; o < kOscillators; ++o)
        {
            const double drift = 1.5 * std::sin(kTwoPi * 0.13 * seconds + 2.1 * o + voice);
            increment[o] = frequency * std::exp2((detune[o] + drift) / 1200.0) / sampleRate_;
        }
        const double breath = std::sin(kTwoPi * seconds / settings_.sweepPeriod + breathPhase);
        for (LowPass& filter : filters)
            filter.SetCutoff(settings_.cutoff * std::exp2(settings_.sweep * breath), sampleRate_);

        // The envelope moves slowly: exact at block boundaries, straight lines between.
        const double gainAtBlock = Envelope(n);
        const double gainStep = (Envelope(n + kControlBlock) - gainAtBlock) / kControlBlock;
        const long blockEnd = std::min(n + kControlBlock, frames);
        for (long i = n; i < blockEnd; ++i)
        {
            double value[kOscillators];
            for (int o = 0; o < kOscillators; ++o)
            {
                const double position = phase[o] * kTableSize;
                const size_t index = static_cast<size_t>(position);
                const double fraction = position - static_cast<double>(index);
                value[o] = table[index] + fraction * (table[index + 1] - table[index]);
                phase[o] += increment[o];
                phase[o] -= std::floor(phase[o]);
            }
            const double left = filters[0].Process((value[0] + 0.7 * value[1]) / 1.7);
            const double right = filters[1].Process((value[2] + 0.7 * value[1]) / 1.7);
            const double gain = gainAtBlock + gainStep * static_cast<double>(i - n);
            const auto frame = static_cast<size_t>(i);
            out.left[frame] = static_cast<float>(gain * voicePan[0] * std::numbers::sqrt2 * left);
            out.right[frame] = static_cast<float>(gain * voicePan[1] * std::numbers::sqrt2 * right);
        }
    }
}

BellRenderer::BellRenderer(const BellSettings& settings, int sampleRate) : settings_(settings), sampleRate_(sampleRate)
{
}

long BellRenderer::LengthFrames() const
{
    return std::lround(settings_.ring * sampleRate_);
}

void BellRenderer::Render(StereoBuffer& out, int note, double velocity) const
{
    const long length = LengthFrames();
    const long frames = static_cast<long>(out.Frames());

    // Each partial and its twin turn as unit phasors; their amplitudes fall exponentially.
    struct Voice
    {
        double re, im;          // the unit phasor
        double stepRe, stepIm;  // its turn per frame
        double amplitude;
        double decayStep;
    };
    std::vector<Voice> voices;
    const double fundamental = NoteFrequency(note);
    const double fundamentalDecay = std::log(1000.0) / (settings_.ring * sampleRate_);  // -60 dB over the ring
    for (size_t k = 0; k < kBellPartials.size(); ++k)
    {
        const Partial& partial = kBellPartials[k];
        // Soft strikes are darker: upper partials lose more of their level.
        const double level = partial.amplitude * std::pow(velocity, 0.3 * static_cast<double>(k));
        for (int twin = 0; twin < 2; ++twin)
        {
            const double hertz = fundamental * partial.ratio + twin * kShimmerHertz * static_cast<double>(k + 1);
            if (hertz >= 0.45 * sampleRate_)
                continue;
            const double turn = kTwoPi * hertz / sampleRate_;
            voices.push_back({1.0, 0.0, std::cos(turn), std::sin(turn), level * (twin ? kShimmerLevel : 1.0),
                              std::exp(-fundamentalDecay * partial.decay)});
        }
    }

    const long strike = std::lround(0.004 * sampleRate_);
    const long fadeFrames = std::max(1L, length / 10);
    const std::array<double, 2> pan = Pan((note - 78) / 24.0);
    const double gain = settings_.level * velocity;
    for (long i = 0; i < frames; ++i)
    {
        double value = 0.0;
        for (Voice& voice : voices)
        {
            value += voice.im * voice.amplitude;
            const double re = voice.re * voice.stepRe - voice.im * voice.stepIm;
            voice.im = voice.re * voice.stepIm + voice.im * voice.stepRe;
            voice.re = re;
            voice.amplitude *= voice.decayStep;
        }
        if ((i & 1023) == 1023)
        {
            for (Voice& voice : voices)
            {
                // Rounding would slowly change the phasor's length.
                const double length = std::hypot(voice.re, voice.im);
                voice.re /= length;
                voice.im /= length;
            }
        }
        const long intoFade = i - (length - fadeFrames);
        const double tail = intoFade <= 0 ? 1.0 : 1.0 - Rise(intoFade, fadeFrames);
        const double level = gain * Rise(i, strike) * tail * value;
        const auto frame = static_cast<size_t>(i);
        out.left[frame] = static_cast<float>(level * pan[0] * std::numbers::sqrt2);
        out.right[frame] = static_cast<float>(level * pan[1] * std::numbers::sqrt2);
    }
}

}  // namespace varnholm::music
