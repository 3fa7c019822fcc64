/*
 * Checks the music tool end to end against a small four-second score: note names turning into MIDI
 * numbers, score settings and validation messages, the rendered loop, and its Ogg Vorbis encoding.
 * Each rendering test builds a LoopRenderer from a freshly parsed SmallScore at 44.1 kHz. The
 * renderer must warm up for whole periods so that sounds ringing over the loop's end are already
 * present at its start. The checks are exact where determinism is claimed (repeated renders,
 * thread counts, encoder output) and use tolerances relative to the peak elsewhere.
 */
#include "LoopRenderer.h"
#include "OggVorbisWriter.h"
#include "Score.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include <gtest/gtest.h>

#include "ParallelFor.h"
#include "ogg_decoder.h"

using namespace varnholm::music;

namespace
{

// Frames per second for every render and encode here; the four-second loop is therefore 4 * 44100
// = 176400 frames.
constexpr int kRate = 44100;

// Four seconds: two chords, three bells, short tails.
const char* const kSmallScore = R"(
Tempo = 120; Beats = 8; Peak = -6;
Pad = object(Attack = 0.5, Release = 1, Detune = 8, Cutoff = 900, SweepPeriod = 2, Level = 0.1);
Bell = object(Ring = 2.5, Level = 0.3);
Reverb = object(Time = 1, Mix = 0.4, Predelay = 0.01);
Chords = array(object(Beat = 0, Notes = "D3 A3 F#4"), object(Beat = 4, Notes = "G2 D3 B3"));
// The last bell rings on across the end of the loop.
Melody = array("1 A5 0.6", "3.5 F#5 0.4", "7 D6 0.5");
)";

Score SmallScore()
{
    // Parses anew on each call, so no test sees a score another test changed.
    return ParseScore(kSmallScore);
}

TEST(MakeMusicTest, NoteNamesGiveMidiNumbers)
{
    // The cases cover both ends of the MIDI range (C-1 is 0, G9 is 127), accidentals that cross an
    // octave (B#3 equals C4, 60), double flats (Ebb4 is 62), and rejection of an unknown letter,
    // octave 10, a missing octave, lower case, empty text and a trailing junk character.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"C4", 60}, {"A4", 69}, {"F#3", 54}, {"Bb1", 34}, {"C-1", 0}, {"B#3", 60}, {"Ebb4", 62},
        {"G9", 127}, {"H4", std::nullopt}, {"C10", std::nullopt}, {"C", std::nullopt},
        {"c4", std::nullopt}, {"", std::nullopt}, {"C#x", std::nullopt},
    };
    for (const auto& [name, number] : cases)
        EXPECT_EQ(ParseNoteName(name), number) << name;
    EXPECT_DOUBLE_EQ(NoteFrequency(69), 440.0);
    EXPECT_NEAR(NoteFrequency(60), 261.626, 0.001);
}

TEST(MakeMusicTest, ScoresReadTheirSettingsChordsAndMelody)
{
    const Score score = SmallScore();
    EXPECT_EQ(score.tempo, 120);
    // Eight beats at 120 beats a minute last 8 * 60 / 120 = 4 seconds.
    EXPECT_EQ(score.PeriodSeconds(), 4.0);
    EXPECT_EQ(score.peakDecibels, -6);
    EXPECT_EQ(score.pad.attack, 0.5);
    EXPECT_EQ(score.pad.sweep, PadSettings{}.sweep);  // left out: the default
    EXPECT_EQ(score.bell.ring, 2.5);
    EXPECT_EQ(score.reverb.damping, ReverbSettings{}.damping);
    ASSERT_EQ(score.chords.size(), 2u);
    EXPECT_EQ(score.chords[1].beat, 4);
    // G2, D3 and B3 in MIDI numbers, from the second chord of the score.
    EXPECT_EQ(score.chords[1].notes, (std::vector<int>{43, 50, 59}));
    ASSERT_EQ(score.melody.size(), 3u);
    EXPECT_EQ(score.melody[2].beat, 7);
    EXPECT_EQ(score.melody[2].note, 86);
    EXPECT_EQ(score.melody[2].velocity, 0.5);
}

TEST(MakeMusicTest, MalformedScoresAreRejectedWithTheReason)
{
    const std::string chords = "Chords = array(object(Beat = 0, Notes = \"C3\"));";
    // Each case pairs a score text with a fragment the error message must contain, not the whole
    // message, so wording around the fragment may change.
    const std::pair<std::string, const char*> cases[] = {
        {"", "empty"},
        {chords, "Beats"},
        {"Beats = 4; Tempo = fast;" + chords, "Tempo is not a number"},
        {"Beats = 4; Tempo = 1;" + chords, "Tempo = 1 is outside"},
        {"Beats = 4;", "first chord"},
        {"Beats = 4; Chords = array(object(Beat = 1, Notes = \"C3\"));", "first chord"},
        {"Beats = 4; Chords = array(object(Beat = 0, Notes = \"C3 X3\"));", "'X3'"},
        {"Beats = 4; Chords = array(object(Beat = 0, Notes = \"\"));", "no notes"},
        {"Beats = 4; Chords = array(object(Beat = 0, Notes = \"C3\"), object(Beat = 0, Notes = \"D3\"));",
         "out of order"},
        {"Beats = 4; Chords = array(object(Notes = \"C3\"));", "needs a Beat"},
        {"Beats = 4;" + chords + "Melody = array(\"4 C5 0.5\");", "outside the loop"},
        {"Beats = 4;" + chords + "Melody = array(\"2 C5 0.5\", \"1 D5 0.5\");", "out of order"},
        {"Beats = 4;" + chords + "Melody = array(\"1 C5\");", "'beat note velocity'"},
        {"Beats = 4;" + chords + "Melody = array(\"1 C5 2\");", "too loud"},
        {"Beats = 4; Pad = object(Release = 0);" + chords, "Release = 0 is outside"},
        {"Beats = 4000;" + chords, "Beats = 4000 is outside"},
    };
    for (const auto& [text, reason] : cases)
    {
        try
        {
            ParseScore(text);
            // Reached only if parsing did not throw; a different exception type than runtime_error
            // would escape and fail the test.
            ADD_FAILURE() << "accepted: " << text;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << text << " -> " << error.what();
        }
    }
}

// The largest difference between two stretches of a buffer, both channels.
float LargestDifference(const StereoBuffer& buffer, size_t a, size_t b, size_t frames)
{
    // No bounds checks: callers must keep a + frames and b + frames within the buffer.
    float largest = 0.0f;
    for (size_t n = 0; n < frames; ++n)
        largest = std::max({largest, std::abs(buffer.left[a + n] - buffer.left[b + n]),
                            std::abs(buffer.right[a + n] - buffer.right[b + n])});
    return largest;
}

TEST(MakeMusicTest, OnePeriodAfterTheWarmUpRepeatsExactly)
{
    const LoopRenderer renderer(SmallScore(), kRate);
    ASSERT_EQ(renderer.WarmUpPeriods(), 1);  // the longest sound (the 2 s chord and its release) < 4 s
    const size_t period = static_cast<size_t>(renderer.PeriodFrames());
    // Three periods: the warm-up, the kept period, and one more to compare the kept period with.
    const StereoBuffer three = renderer.RenderPeriods(3);
    const float peak = Peak(three);
    ASSERT_GT(peak, 0.01f);
    // The kept period (the second) and the one after it are the same samples: a loop without a
    // seam. The first differs: nothing rang into it.
    EXPECT_LT(LargestDifference(three, period, 2 * period, period), peak * 1e-4f);
    // Only the first eighth is compared, 176400 / 8 = 22050 frames, where the missing tail of the
    // previous period makes the biggest difference.
    EXPECT_GT(LargestDifference(three, 0, period, period / 8), peak * 0.05f);
}

TEST(MakeMusicTest, TheLoopIsScaledToThePeakAndRendersTheSameEveryTime)
{
    const LoopRenderer renderer(SmallScore(), kRate);
    const StereoBuffer loop = renderer.RenderLoop();
    ASSERT_EQ(loop.Frames(), static_cast<size_t>(4 * kRate));
    // A peak of -6 dB is an amplitude of about 0.501, since 20 * log10(0.501) is close to -6.
    EXPECT_NEAR(20.0 * std::log10(Peak(loop)), -6.0, 0.01);
    const StereoBuffer again = renderer.RenderLoop();
    EXPECT_TRUE(loop.left == again.left && loop.right == again.right);

    // Across the seam (last frame to first) the signal moves no more than within the loop.
    float largestStep = 0.0f;
    for (size_t n = 1; n < loop.Frames(); ++n)
        largestStep = std::max(largestStep, std::abs(loop.left[n] - loop.left[n - 1]));
    // The jump from the last frame back to the first must be no bigger than the largest step
    // between neighbouring frames inside the loop; only the left channel is checked.
    EXPECT_LE(std::abs(loop.left.front() - loop.left.back()), largestStep);
}

TEST(MakeMusicTest, TheNumberOfThreadsDoesNotChangeASample)
{
    const LoopRenderer renderer(SmallScore(), kRate);
    // The same renderer renders with one worker and then with five; the comparison is exact, so
    // any rounding that depends on the thread count fails it.
    varnholm::media::SetWorkerThreads(1);
    const StereoBuffer one = renderer.RenderPeriods(2);
    varnholm::media::SetWorkerThreads(5);
    const StereoBuffer five = renderer.RenderPeriods(2);
    // Sets the worker count to 0 before comparing, so tests that run afterwards do not keep five
    // workers.
    varnholm::media::SetWorkerThreads(0);
    EXPECT_TRUE(one.left == five.left && one.right == five.right);
}

TEST(MakeMusicTest, EncodingIsReproducibleAndDecodesToTheSameLength)
{
    const StereoBuffer loop = LoopRenderer(SmallScore(), kRate).RenderLoop();
    const std::vector<uint8_t> first = EncodeOggVorbis(loop, kRate, 0.4f, kStreamSerial);
    // Two encodes of the same buffer with the same quality and serial must be identical byte for
    // byte.
    EXPECT_EQ(first, EncodeOggVorbis(loop, kRate, 0.4f, kStreamSerial));

    // The first page carries the fixed serial (bytes 14 to 17, little-endian).
    ASSERT_GT(first.size(), 18u);
    EXPECT_EQ(std::memcmp(first.data(), "OggS", 4), 0);
    uint32_t serial = 0;
    // The serial sits in bytes 14 to 17 of the Ogg page header, after the capture pattern,
    // version, header type and granule position.
    std::memcpy(&serial, first.data() + 14, 4);
    EXPECT_EQ(serial, static_cast<uint32_t>(kStreamSerial));

    const auto decoded = varnholm::audio::DecodeOggVorbis(first.data(), first.size(), kRate);
    ASSERT_TRUE(decoded.has_value());
    // The decoder returns two values per frame, so the decoded stream has exactly the loop's
    // length.
    EXPECT_EQ(decoded->size(), 2 * loop.Frames());

    // A quality of 5.0 is outside the encoder's accepted range and must throw instead of writing
    // output.
    EXPECT_THROW(EncodeOggVorbis(loop, kRate, 5.0f, kStreamSerial), std::runtime_error);
}

}  // namespace
