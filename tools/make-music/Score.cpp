/*
 * Builds a Score from props text or a props file and checks every value it reads. ParseScore and
 * ReadScoreFile pass the parsed root to ScoreFromProps, which reads the settings, then the chords,
 * then the melody. This order matters because chord and melody beats are checked against
 * score.beats. Any problem throws std::runtime_error through Fail, and ReadScoreFile prefixes the
 * message with the path. ParseNoteName and NoteFrequency convert between note names, MIDI numbers
 * and hertz.
 */
#include "Score.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "PropsFile.h"
#include "data/MemoryStream.h"
#include "data/PropsParser.h"

namespace varnholm::music
{
namespace
{

// Range of MIDI numbers accepted in chords and the melody.
constexpr int kLowestNote = 12;    // C0
constexpr int kHighestNote = 108;  // C8

std::string Text(const PropsNode& node)
{
    return std::string(node.value.View());
}

[[noreturn]] void Fail(const std::string& message)
{
    throw std::runtime_error(message);
}

// Reads an optional number into out; present, it must be a number within [low, high].
void ReadNumber(const PropsMap& parent, const char* key, double low, double high, double& out)
{
    // A missing key leaves out at its default.
    const PropsNode* node = media::FindProp(parent, key);
    if (node == nullptr)
        return;
    if (!PropsParser::IsNumber(node->value))
        Fail(std::string(key) + " is not a number: '" + Text(*node) + "'");
    const double value = node->GetFloat();
    // The negated test also rejects NaN.
    if (!(value >= low && value <= high))
    {
        std::ostringstream message;
        message << key << " = " << value << " is outside " << low << ".." << high;
        Fail(message.str());
    }
    out = value;
}

int ReadNote(const std::string& name)
{
    const std::optional<int> note = ParseNoteName(name);
    if (!note || *note < kLowestNote || *note > kHighestNote)
        Fail("not a note between C0 and C8: '" + name + "'");
    return *note;
}

void ReadSettings(const PropsMap& root, Score& score)
{
    // beats defaults to 0, and ReadNumber quietly skips missing keys, so its presence has to be
    // checked here first.
    if (media::FindProp(root, "Beats") == nullptr)
        Fail("Beats (the length of the loop) is missing");
    ReadNumber(root, "Tempo", 10, 400, score.tempo);
    ReadNumber(root, "Beats", 1, 2000, score.beats);
    ReadNumber(root, "Peak", -40, 0, score.peakDecibels);
    // Checked after both tempo and beats are read; for example, Tempo 10 and Beats 2000 give
    // 12,000 s, which is refused.
    if (score.PeriodSeconds() > 600)
        Fail("the loop is longer than ten minutes");
    if (const PropsNode* pad = media::FindProp(root, "Pad"))
    {
        PadSettings& p = score.pad;
        ReadNumber(*pad, "Attack", 0.01, 60, p.attack);
        ReadNumber(*pad, "Release", 0.01, 60, p.release);
        ReadNumber(*pad, "Detune", 0, 100, p.detuneCents);
        ReadNumber(*pad, "Cutoff", 50, 15000, p.cutoff);
        ReadNumber(*pad, "Sweep", 0, 3, p.sweep);
        ReadNumber(*pad, "SweepPeriod", 0.5, 600, p.sweepPeriod);
        ReadNumber(*pad, "Level", 0, 1, p.level);
    }
    if (const PropsNode* bell = media::FindProp(root, "Bell"))
    {
        ReadNumber(*bell, "Ring", 0.1, 30, score.bell.ring);
        ReadNumber(*bell, "Level", 0, 1, score.bell.level);
    }
    if (const PropsNode* reverb = media::FindProp(root, "Reverb"))
    {
        ReverbSettings& r = score.reverb;
        ReadNumber(*reverb, "Time", 0.1, 20, r.time);
        ReadNumber(*reverb, "Mix", 0, 2, r.mix);
        ReadNumber(*reverb, "Predelay", 0, 0.5, r.predelay);
        ReadNumber(*reverb, "Damping", 200, 20000, r.damping);
    }
}

void ReadChords(const PropsMap& root, Score& score)
{
    const PropsNode* chords = media::FindProp(root, "Chords");
    // A missing Chords key gives an empty loop, which then fails the beat 0 check below.
    for (const PropsNode* element : chords ? media::PropChildren(*chords) : std::vector<const PropsNode*>())
    {
        const PropsNode* beat = media::FindProp(*element, "Beat");
        const PropsNode* notes = media::FindProp(*element, "Notes");
        if (beat == nullptr || notes == nullptr)
            Fail("chord " + std::string(element->name.Text()) + " needs a Beat and Notes");
        Chord chord;
        // The range includes beats itself; the stricter beat < beats test follows the note names.
        ReadNumber(*element, "Beat", 0, score.beats, chord.beat);
        std::istringstream names(Text(*notes));
        for (std::string name; names >> name;)
            chord.notes.push_back(ReadNote(name));
        // Chord beats must rise strictly, so two chords on the same beat are refused.
        if (chord.notes.empty() || chord.beat >= score.beats ||
            (!score.chords.empty() && chord.beat <= score.chords.back().beat))
            Fail("chord at beat " + Text(*beat) + " has no notes or is out of order within the loop");
        score.chords.push_back(std::move(chord));
    }
    // Requiring a chord at beat 0 puts every point of the period at or after some chord's beat.
    if (score.chords.empty() || score.chords.front().beat != 0.0)
        Fail("the first chord must start at beat 0");
}

void ReadMelody(const PropsMap& root, Score& score)
{
    const PropsNode* melody = media::FindProp(root, "Melody");
    for (const PropsNode* element : melody ? media::PropChildren(*melody) : std::vector<const PropsNode*>())
    {
        std::istringstream fields(Text(*element));
        BellNote bell;
        std::string name, rest;
        // Exactly three whitespace-separated fields: reading a fourth into rest succeeds and fails
        // the note.
        if (!(fields >> bell.beat >> name >> bell.velocity) || (fields >> rest))
            Fail("melody note is not 'beat note velocity': '" + Text(*element) + "'");
        bell.note = ReadNote(name);
        // Unlike chords, equal beats pass (< rather than <=), so several bells may strike
        // together.
        if (bell.beat < 0 || bell.beat >= score.beats || bell.velocity <= 0 || bell.velocity > 1 ||
            (!score.melody.empty() && bell.beat < score.melody.back().beat))
            Fail("melody note '" + Text(*element) + "' is out of order, outside the loop or too loud");
        score.melody.push_back(bell);
    }
}

Score ScoreFromProps(const PropsMap& root)
{
    Score score;
    ReadSettings(root, score);
    ReadChords(root, score);
    ReadMelody(root, score);
    return score;
}

}  // namespace

std::optional<int> ParseNoteName(std::string_view name)
{
    // Semitones above C for each letter, indexed from 'A'.
    static constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.empty() || name[0] < 'A' || name[0] > 'G')
        return std::nullopt;
    int note = kSemitones[name[0] - 'A'];
    size_t i = 1;
    // Each accidental moves one semitone: "B#3" gives 11 + 1 + 48 = 60, and "Cb4" gives 0 − 1 + 60
    // = 59.
    for (; i < name.size() && (name[i] == '#' || name[i] == 'b'); ++i)
        note += name[i] == '#' ? 1 : -1;
    const std::string_view octave = name.substr(i);
    // Octave -1 adds nothing: "C-1" is 0.
    if (octave == "-1")
        return note;
    if (octave.size() != 1 || octave[0] < '0' || octave[0] > '9')
        return std::nullopt;
    // "F#3": 5 + 1 = 6, plus 12 × (3 + 1) = 54.
    return note + 12 * (octave[0] - '0' + 1);
}

double NoteFrequency(double note)
{
    // Note 81 gives 440 × 2^(12/12) = 880 Hz.
    return 440.0 * std::exp2((note - 69.0) / 12.0);
}

Score ParseScore(std::string_view text)
{
    MemoryStream stream;
    // The text is copied into a memory stream so the props parser can read it like a file.
    stream.Buffer() = String::FromBytes(text.data(), static_cast<int32_t>(text.size()));
    stream.Open("", Stream::ModeRead);
    PropsMap root;
    if (!PropsParser::ParseStream(stream, root, nullptr))
        Fail("the score is empty or cannot be read");
    return ScoreFromProps(root);
}

Score ReadScoreFile(const std::string& path)
{
    const media::PropsFile file(path);
    try
    {
        return ScoreFromProps(file.Root());
    }
    catch (const std::runtime_error& error)
    {
        // Only errors raised by ScoreFromProps get the path prefix; errors from opening the file
        // propagate as they are.
        throw std::runtime_error(path + ": " + error.what());
    }
}

}  // namespace varnholm::music
