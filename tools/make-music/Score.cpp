#include "Score.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "data/MemoryStream.h"
#include "data/PropsParser.h"

namespace varnholm::music
{
namespace
{

constexpr int kLowestNote = 12;    // C0
constexpr int kHighestNote = 108;  // C8

std::string Text(const PropsNode& node)
{
    return std::string(node.value.View());
}

// Reads an optional number into out; false (with a message) when present but not a number
// within [low, high].
bool ReadNumber(const PropsMap& parent, const char* key, double low, double high, double& out,
                std::string& error)
{
    const PropsNode* node = parent.FindChild(key);
    if (node == nullptr)
        return true;
    if (!PropsParser::IsNumber(node->value))
    {
        error = std::string(key) + " is not a number: '" + Text(*node) + "'";
        return false;
    }
    const double value = node->GetFloat();
    if (!(value >= low && value <= high))
    {
        std::ostringstream message;
        message << key << " = " << value << " is outside " << low << ".." << high;
        error = message.str();
        return false;
    }
    out = value;
    return true;
}

// The children "0", "1", ... of an array node, in index order.
std::vector<const PropsNode*> Elements(const PropsNode* array)
{
    std::vector<const PropsNode*> elements;
    if (array == nullptr)
        return elements;
    for (int i = 0;; ++i)
    {
        const PropsNode* element = array->FindChild(String::FromInt(i));
        if (element == nullptr)
            return elements;
        elements.push_back(element);
    }
}

bool ReadNote(const std::string& name, int& note, std::string& error)
{
    const std::optional<int> parsed = ParseNoteName(name);
    if (!parsed || *parsed < kLowestNote || *parsed > kHighestNote)
    {
        error = "not a note between C0 and C8: '" + name + "'";
        return false;
    }
    note = *parsed;
    return true;
}

bool ReadSettings(const PropsMap& root, Score& score, std::string& error)
{
    if (!ReadNumber(root, "Tempo", 10, 400, score.tempo, error) ||
        !ReadNumber(root, "Beats", 1, 2000, score.beats, error) ||
        !ReadNumber(root, "Peak", -40, 0, score.peakDecibels, error))
        return false;
    if (root.FindChild("Beats") == nullptr)
    {
        error = "Beats (the length of the loop) is missing";
        return false;
    }
    if (score.PeriodSeconds() > 600)
    {
        error = "the loop is longer than ten minutes";
        return false;
    }
    if (const PropsNode* pad = root.FindChild("Pad"))
    {
        PadSettings& p = score.pad;
        if (!ReadNumber(*pad, "Attack", 0.01, 60, p.attack, error) ||
            !ReadNumber(*pad, "Release", 0.01, 60, p.release, error) ||
            !ReadNumber(*pad, "Detune", 0, 100, p.detuneCents, error) ||
            !ReadNumber(*pad, "Cutoff", 50, 15000, p.cutoff, error) ||
            !ReadNumber(*pad, "Sweep", 0, 3, p.sweep, error) ||
            !ReadNumber(*pad, "SweepPeriod", 0.5, 600, p.sweepPeriod, error) ||
            !ReadNumber(*pad, "Level", 0, 1, p.level, error))
            return false;
    }
    if (const PropsNode* bell = root.FindChild("Bell"))
    {
        if (!ReadNumber(*bell, "Ring", 0.1, 30, score.bell.ring, error) ||
            !ReadNumber(*bell, "Level", 0, 1, score.bell.level, error))
            return false;
    }
    if (const PropsNode* reverb = root.FindChild("Reverb"))
    {
        ReverbSettings& r = score.reverb;
        if (!ReadNumber(*reverb, "Time", 0.1, 20, r.time, error) ||
            !ReadNumber(*reverb, "Mix", 0, 2, r.mix, error) ||
            !ReadNumber(*reverb, "Predelay", 0, 0.5, r.predelay, error) ||
            !ReadNumber(*reverb, "Damping", 200, 20000, r.damping, error))
            return false;
    }
    return true;
}

bool ReadChords(const PropsMap& root, Score& score, std::string& error)
{
    for (const PropsNode* element : Elements(root.FindChild("Chords")))
    {
        Chord chord;
        const PropsNode* notes = element->FindChild("Notes");
        if (!ReadNumber(*element, "Beat", 0, score.beats, chord.beat, error))
            return false;
        if (element->FindChild("Beat") == nullptr || notes == nullptr)
        {
            error = "chord " + Text(*element) + " needs a Beat and Notes";
            return false;
        }
        std::istringstream names(Text(*notes));
        for (std::string name; names >> name;)
        {
            int note = 0;
            if (!ReadNote(name, note, error))
                return false;
            chord.notes.push_back(note);
        }
        if (chord.notes.empty() || chord.beat >= score.beats ||
            (!score.chords.empty() && chord.beat <= score.chords.back().beat))
        {
            error = "chord at beat " + Text(*element->FindChild("Beat")) +
                    " has no notes or is out of order within the loop";
            return false;
        }
        score.chords.push_back(std::move(chord));
    }
    if (score.chords.empty() || score.chords.front().beat != 0.0)
    {
        error = "the first chord must start at beat 0";
        return false;
    }
    return true;
}

bool ReadMelody(const PropsMap& root, Score& score, std::string& error)
{
    for (const PropsNode* element : Elements(root.FindChild("Melody")))
    {
        std::istringstream fields(Text(*element));
        BellNote bell;
        std::string name, rest;
        if (!(fields >> bell.beat >> name >> bell.velocity) || (fields >> rest))
        {
            error = "melody note is not 'beat note velocity': '" + Text(*element) + "'";
            return false;
        }
        if (!ReadNote(name, bell.note, error))
            return false;
        if (bell.beat < 0 || bell.beat >= score.beats || bell.velocity <= 0 || bell.velocity > 1 ||
            (!score.melody.empty() && bell.beat < score.melody.back().beat))
        {
            error = "melody note '" + Text(*element) + "' is out of order, outside the loop or too loud";
            return false;
        }
        score.melody.push_back(bell);
    }
    return true;
}

}  // namespace

std::optional<int> ParseNoteName(std::string_view name)
{
    static constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.empty() || name[0] < 'A' || name[0] > 'G')
        return std::nullopt;
    int note = kSemitones[name[0] - 'A'];
    size_t i = 1;
    for (; i < name.size() && (name[i] == '#' || name[i] == 'b'); ++i)
        note += name[i] == '#' ? 1 : -1;
    const std::string_view octave = name.substr(i);
    if (octave == "-1")
        return note;
    if (octave.size() != 1 || octave[0] < '0' || octave[0] > '9')
        return std::nullopt;
    return note + 12 * (octave[0] - '0' + 1);
}

double NoteFrequency(double note)
{
    return 440.0 * std::exp2((note - 69.0) / 12.0);
}

bool ParseScore(std::string_view text, Score& score, std::string& error)
{
    MemoryStream stream;
    stream.Buffer() = String::FromBytes(text.data(), static_cast<int32_t>(text.size()));
    stream.Open("", Stream::ModeRead);
    PropsMap root;
    if (!PropsParser::ParseStream(stream, root, nullptr))
    {
        error = "the score is empty or cannot be read";
        return false;
    }
    score = Score{};
    return ReadSettings(root, score, error) && ReadChords(root, score, error) && ReadMelody(root, score, error);
}

bool ReadScoreFile(const std::string& path, Score& score, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (!(text << in.rdbuf()))
    {
        error = "cannot read " + path;
        return false;
    }
    if (!ParseScore(text.str(), score, error))
    {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace varnholm::music
