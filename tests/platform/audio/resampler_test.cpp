// Rate conversion of sound that arrives piece by piece.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "resampler.h"

using varnholm::audio::StereoResampler;

namespace
{

// A sine tone in both channels: left at `amplitude`, right at half of it.
std::vector<float> Tone(int rate, double frequency, double amplitude, int frames)
{
    std::vector<float> stereo;
    for (int f = 0; f < frames; ++f)
    {
        const double value = amplitude * std::sin(2.0 * std::numbers::pi * frequency * f / rate);
        stereo.push_back(static_cast<float>(value));
        stereo.push_back(static_cast<float>(value / 2));
    }
    return stereo;
}

// The input put in pieces of the given sizes, taken in turn.
std::vector<float> Convert(int from, int to, const std::vector<float>& input,
                           const std::vector<std::size_t>& pieces)
{
    StereoResampler resampler(from, to);
    std::vector<float> out;
    const std::size_t frames = input.size() / 2;
    for (std::size_t done = 0, turn = 0; done < frames; ++turn)
    {
        const std::size_t piece = std::min(pieces[turn % pieces.size()], frames - done);
        resampler.Put(input.data() + 2 * done, piece, out);
        done += piece;
    }
    resampler.Finish(out);
    return out;
}

double Peak(const std::vector<float>& stereo, std::size_t channel, std::size_t from, std::size_t to)
{
    double peak = 0;
    for (std::size_t f = from; f < to; ++f)
        peak = std::max(peak, std::abs(static_cast<double>(stereo[2 * f + channel])));
    return peak;
}

// Upward zero crossings of the left channel in [from, to).
int Crossings(const std::vector<float>& stereo, std::size_t from, std::size_t to)
{
    int crossings = 0;
    for (std::size_t f = from + 1; f < to; ++f)
        crossings += stereo[2 * (f - 1)] < 0 && stereo[2 * f] >= 0 ? 1 : 0;
    return crossings;
}

struct Rates
{
    int from, to;
};
constexpr Rates kRates[] = {{48000, 44100}, {22050, 44100}, {44100, 22050}, {44100, 48000}, {11025, 44100}};

}  // namespace

// However the input is cut, the same frames come out, as many as the rates'
// ratio gives, with the tone's level and pitch.
TEST(StereoResampler, GivesTheSameToneWhateverThePieces)
{
    for (const Rates r : kRates)
    {
        SCOPED_TRACE(std::to_string(r.from) + " to " + std::to_string(r.to) + " Hz");
        const auto frames = static_cast<std::size_t>(r.from);  // one second
        const std::vector<float> input = Tone(r.from, 1000.0, 0.5, r.from);
        const std::vector<float> whole = Convert(r.from, r.to, input, {input.size()});
        ASSERT_EQ(whole.size() / 2, frames * r.to / r.from);
        for (const std::vector<std::size_t>& pieces :
             {std::vector<std::size_t>{1}, {7, 4096, 333}, {4096}, {frames / 2 + 1}})
            EXPECT_EQ(Convert(r.from, r.to, input, pieces), whole) << "pieces of " << pieces[0] << " frames";

        const std::size_t out = whole.size() / 2, quarter = out / 4;
        EXPECT_NEAR(Peak(whole, 0, quarter, out - quarter), 0.5, 0.005);
        EXPECT_NEAR(Peak(whole, 1, quarter, out - quarter), 0.25, 0.003);
        // Half a second of a 1 kHz tone.
        EXPECT_NEAR(Crossings(whole, quarter, out - quarter), 500, 1);
    }
}

// A tone above the output's Nyquist frequency does not fold back into the
// output as a lower one.
TEST(StereoResampler, FiltersWhatTheLowerRateCannotHold)
{
    const std::vector<float> input = Tone(48000, 15000.0, 0.5, 48000);
    const std::vector<float> out = Convert(48000, 22050, input, {4096});
    const std::size_t frames = out.size() / 2;
    EXPECT_LT(Peak(out, 0, frames / 4, frames - frames / 4), 0.01);
}
