#include "app/RollPictures.h"

#include <algorithm>
#include <array>
#include <deque>
#include <limits>
#include <ostream>
#include <streambuf>

#include "midiimport/ChordImport.h"
#include "midiimport/MidiReader.h"
#include "render/Melody.h"

namespace {

struct Strike {
    std::string chordName;
    int melodyValue = -1;
};

// The strikes as the render walks the note-position lines: a "+" strikes the next chord
// of the list, a "#" after a rest strikes the chord before it again, a "#" before any
// chord stays a rest. The k-th note of a line takes the k-th "M:" value.
std::vector<Strike> WalkStrikes(const MusicData& music) {
    std::vector<Strike> strikes;
    std::size_t nextWritten = 0;
    for (std::size_t line = 0; line < music.noteLines.size(); ++line) {
        std::vector<int> melodyValues;
        if (line < music.melodyLines.size())
            ReadMelodyValues(music.melodyLines[line], melodyValues);
        std::size_t notesInLine = 0;
        bool sounding = false;
        for (const char c : music.noteLines[line]) {
            if (c == '+') {
                std::string name =
                    nextWritten < music.chords.size() ? music.chords[nextWritten++] : std::string();
                strikes.push_back({std::move(name), MelodyValueAt(melodyValues, notesInLine++)});
                sounding = true;
            } else if (c == '#') {
                if (sounding || strikes.empty()) continue;
                strikes.push_back(
                    {strikes.back().chordName, MelodyValueAt(melodyValues, notesInLine++)});
                sounding = true;
            } else {
                sounding = false;
            }
        }
    }
    return strikes;
}

bool PlaysMelody(const CommandFile& file, const Strike& strike) {
    if (strike.melodyValue >= 0) return true;
    if (!file.params.AutoMelody && !file.params.AllMelodyNotes) return false;
    const std::optional<ParsedChord> chord = file.ParseChord(strike.chordName);
    return chord && !MelodyTonePools(chord->suffix, file.pentatonicMelodyPools).empty();
}

// The reader reports messages it skips; a picture has nobody to tell.
class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

}  // namespace

std::vector<bool> MelodyStrikes(const CommandFile& file) {
    std::vector<bool> melody;
    for (const Strike& strike : WalkStrikes(file.music))
        melody.push_back(PlaysMelody(file, strike));
    return melody;
}

RollPicture PictureOfRender(const CommandFile& file) {
    RollPicture picture;
    picture.title = file.params.TrackName;
    const std::vector<Strike> strikes = WalkStrikes(file.music);
    std::vector<bool> melody;
    melody.reserve(strikes.size());
    for (const Strike& strike : strikes) melody.push_back(PlaysMelody(file, strike));
    picture.notes = PairRollNotes(file.eventList, melody);

    // A name stands where its strike first sounds, after offsets, stagger or arpeggio.
    std::vector<int> firstTick(strikes.size(), std::numeric_limits<int>::max());
    for (const NoteEvent& event : file.eventList) {
        if ((event.status & 0xF0) != kNoteOn || event.velocity == 0 || event.strikeIndex < 0) {
            continue;
        }
        const auto index = static_cast<std::size_t>(event.strikeIndex);
        if (index < firstTick.size()) firstTick[index] = std::min(firstTick[index], event.tick);
    }
    for (std::size_t i = 0; i < strikes.size(); ++i) {
        if (firstTick[i] == std::numeric_limits<int>::max()) continue;
        picture.chords.push_back({firstTick[i], strikes[i].chordName});
    }
    std::stable_sort(picture.chords.begin(), picture.chords.end(),
                     [](const RollChord& a, const RollChord& b) { return a.tick < b.tick; });
    return picture;
}

std::optional<RollPicture> PictureOfMidi(std::span<const std::uint8_t> midi, std::string title) {
    NullBuffer discard;
    std::ostream quiet(&discard);
    const std::optional<std::vector<MidiNoteEvent>> events = ReadMidiNotes(midi, quiet);
    if (!events) return std::nullopt;

    RollPicture picture;
    picture.title = std::move(title);
    // Every start is drawn as played, paired with the first later stop of its key; one
    // never stopped lasts to the end of the file.
    std::array<std::deque<std::size_t>, 128> open;
    std::uint32_t lastTick = 0;
    constexpr std::uint32_t kTickCeiling = std::numeric_limits<int>::max() / 2;
    for (const MidiNoteEvent& event : *events) {
        const std::uint32_t tick = std::min(event.tick, kTickCeiling);
        lastTick = std::max(lastTick, tick);
        if (event.note < 0 || event.note > 127) continue;
        std::deque<std::size_t>& waiting = open[static_cast<std::size_t>(event.note)];
        if (event.start) {
            waiting.push_back(picture.notes.size());
            picture.notes.push_back(
                {static_cast<int>(tick), -1, event.note, event.velocity, false});
        } else if (!waiting.empty()) {
            picture.notes[waiting.front()].endTick = static_cast<int>(tick);
            waiting.pop_front();
        }
    }
    for (RollNote& note : picture.notes) {
        if (note.endTick < 0) note.endTick = std::max(static_cast<int>(lastTick), note.startTick);
    }
    for (const ChordGroup& group : GroupChords(PairNotes(*events))) {
        if (std::optional<std::string> name = NameChord(group.notes)) {
            picture.chords.push_back({group.startColumn * kTicksPerColumn, std::move(*name)});
        }
    }
    return picture;
}
