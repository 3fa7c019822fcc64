#include "Reverb.h"

#include <array>
#include <cmath>
#include <numbers>

namespace varnholm::music
{
namespace
{

constexpr int kLines = 8;
// Delay-line lengths at 44.1 kHz: mutually prime, 36 to 72 ms.
constexpr std::array<int, kLines> kLineFrames = {1601, 1867, 2053, 2251, 2399, 2617, 2909, 3169};
// Diffusers per channel, different on each side so the two channels decorrelate.
constexpr std::array<std::array<int, 2>, 2> kDiffuserFrames = {{{142, 379}, {151, 401}}};
constexpr double kDiffuserGain = 0.6;

// A delay of a fixed number of frames over a ring buffer.
class Delay
{
public:
    explicit Delay(int frames) : ring_(static_cast<size_t>(std::max(frames, 1)), 0.0) {}

    double Front() const { return ring_[position_]; }
    void Push(double value)
    {
        ring_[position_] = value;
        position_ = position_ + 1 == ring_.size() ? 0 : position_ + 1;
    }

private:
    std::vector<double> ring_;
    size_t position_ = 0;
};

class AllPass
{
public:
    explicit AllPass(int frames) : delay_(frames) {}

    double Process(double input)
    {
        const double delayed = delay_.Front();
        const double stored = input + kDiffuserGain * delayed;
        delay_.Push(stored);
        return delayed - kDiffuserGain * stored;
    }

private:
    Delay delay_;
};

int Scaled(int frames44k, int sampleRate)
{
    return static_cast<int>(std::lround(frames44k * (sampleRate / 44100.0)));
}

// In-place fast Walsh-Hadamard transform of eight values, scaled to keep the energy.
void Hadamard(std::array<double, kLines>& v)
{
    for (int width = 1; width < kLines; width *= 2)
    {
        for (int i = 0; i < kLines; i += 2 * width)
        {
            for (int j = i; j < i + width; ++j)
            {
                const double a = v[j], b = v[j + width];
                v[j] = a + b;
                v[j + width] = a - b;
            }
        }
    }
    for (double& x : v)
        x *= 1.0 / std::sqrt(static_cast<double>(kLines));
}

}  // namespace

Reverb::Reverb(const ReverbSettings& settings, int sampleRate) : settings_(settings), sampleRate_(sampleRate)
{
}

void Reverb::AddTo(StereoBuffer& signal, float level) const
{
    const size_t frames = signal.Frames();

    Delay predelay[2] = {Delay(static_cast<int>(std::lround(settings_.predelay * sampleRate_))),
                         Delay(static_cast<int>(std::lround(settings_.predelay * sampleRate_)))};
    std::vector<AllPass> diffusers[2];
    for (int c = 0; c < 2; ++c)
        for (int length : kDiffuserFrames[c])
            diffusers[c].emplace_back(Scaled(length, sampleRate_));

    std::vector<Delay> lines;
    std::array<double, kLines> gain{}, damped{};
    for (int i = 0; i < kLines; ++i)
    {
        const int length = Scaled(kLineFrames[i], sampleRate_);
        lines.emplace_back(length);
        // -60 dB after `time` seconds: each pass through a line of `length` frames loses
        // length / (time x rate) of those 60 dB.
        gain[i] = std::pow(10.0, -3.0 * length / (settings_.time * sampleRate_));
    }
    const double damping = 1.0 - std::exp(-2.0 * std::numbers::pi * settings_.damping / sampleRate_);

    for (size_t n = 0; n < frames; ++n)
    {
        double in[2] = {signal.left[n], signal.right[n]};
        for (int c = 0; c < 2; ++c)
        {
            predelay[c].Push(in[c]);
            in[c] = predelay[c].Front();
            for (AllPass& diffuser : diffusers[c])
                in[c] = diffuser.Process(in[c]);
        }

        std::array<double, kLines> state;
        double outLeft = 0.0, outRight = 0.0;
        for (int i = 0; i < kLines; ++i)
        {
            damped[i] += damping * (lines[i].Front() - damped[i]);
            state[i] = damped[i] * gain[i];
            // Even lines sound on the left, odd ones on the right, with alternating signs.
            const double sign = (i / 2) % 2 == 0 ? 1.0 : -1.0;
            (i % 2 == 0 ? outLeft : outRight) += sign * damped[i];
        }
        Hadamard(state);
        for (int i = 0; i < kLines; ++i)
            lines[i].Push(state[i] + in[i % 2] * 0.5);
        signal.left[n] += level * static_cast<float>(outLeft * 0.5);
        signal.right[n] += level * static_cast<float>(outRight * 0.5);
    }
}

}  // namespace varnholm::music
