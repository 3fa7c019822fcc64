#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnholm::music
{

// The slow chord pad: every chord's notes sound from its beat until the next chord's beat,
// then fade out while the next one fades in.
struct PadSettings
{
    double attack = 3.0;        // seconds to full level (a raised-cosine rise)
    double release = 5.0;       // seconds from the next chord's beat to silence
    double detuneCents = 7.0;   // the outer two of three oscillators, below and above
    double cutoff = 1100.0;     // Hz, centre of the low-pass filter
    double sweep = 0.35;        // octaves the cutoff breathes up and down
    double sweepPeriod = 12.0;  // seconds per breath
    double level = 0.1;
};

// The bell-like melody: inharmonic partials that ring out for a long time.
struct BellSettings
{
    double ring = 7.0;  // seconds for the fundamental to fall by 60 dB
    double level = 0.2;
};

struct ReverbSettings
{
    double time = 4.5;        // seconds to fall by 60 dB
    double mix = 0.3;         // wet level against the dry signal
    double predelay = 0.02;   // seconds
    double damping = 5000.0;  // Hz: higher frequencies die away faster
};

struct Chord
{
    double beat = 0.0;
    std::vector<int> notes;  // MIDI note numbers
};

struct BellNote
{
    double beat = 0.0;
    int note = 0;  // MIDI note number
    double velocity = 1.0;
};

// A looping piece: everything that sounds repeats after `beats` beats.
struct Score
{
    double tempo = 60.0;  // beats per minute
    double beats = 0.0;   // length of one period
    double peakDecibels = -4.0;  // the rendered period's peak, relative to full scale
    PadSettings pad;
    BellSettings bell;
    ReverbSettings reverb;
    std::vector<Chord> chords;     // in beat order, the first at beat 0
    std::vector<BellNote> melody;  // in beat order

    double SecondsPerBeat() const { return 60.0 / tempo; }
    double PeriodSeconds() const { return beats * SecondsPerBeat(); }
};

// The MIDI number of a note name: a letter A-G, any number of '#' or 'b', an octave
// (-1..9), so "C4" is 60, "F#3" 54 and "Bb1" 34. Empty for anything else.
std::optional<int> ParseNoteName(std::string_view name);

// Frequency in Hz of a MIDI note number (A4 = 69 = 440 Hz).
double NoteFrequency(double note);

// Reads a score from props text:
//   Tempo = 60; Beats = 96; Peak = -4;
//   Pad = object(Attack = 3, Release = 5, Detune = 7, Cutoff = 1100, Sweep = 0.35,
//                SweepPeriod = 12, Level = 0.1);
//   Bell = object(Ring = 7, Level = 0.2);
//   Reverb = object(Time = 4.5, Mix = 0.3, Predelay = 0.02, Damping = 5000);
//   Chords = array(object(Beat = 0, Notes = "D2 A2 F#3"), ...);
//   Melody = array("2 F#5 0.5", ...);   each "beat note velocity"
// Settings left out keep their defaults. Throws std::runtime_error naming the problem when a
// value is missing or out of range, a note name is wrong, or the chords and notes are not in
// beat order within the period.
Score ParseScore(std::string_view text);
Score ReadScoreFile(const std::string& path);

}  // namespace varnholm::music
