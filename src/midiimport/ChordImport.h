#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/Parse.h"
#include "midiimport/MidiReader.h"
#include "util/Status.h"

class Random;

// Turns the note starts and stops of a MIDI file into chords on the column grid of
// the note-position lines (12 ticks per column) and writes them as music data: ruler,
// note-position and chord lines.

// One note of the file, with both ends on the column grid; it lasts at least one column.
struct ImportedNote {
    int startColumn = 0;
    int endColumn = 0;
    int note = 0;

    bool operator==(const ImportedNote&) const = default;
};

// Notes that sound together. The span is that of the note that opened the group; a
// later note joins when it starts inside the span, however long it lasts.
struct ChordGroup {
    int startColumn = 0;
    int endColumn = 0;
    std::vector<int> notes;  // in the order they joined

    bool operator==(const ChordGroup&) const = default;
};

// A tick at 96 per quarter note rounded to a column: a remainder of up to 7 ticks (0.6
// of a column) rounds down, a larger one up.
int ColumnOfTick(std::uint32_t tick);

// Every note start with the first later stop of the same note, in the order of the
// starts; a start that is never stopped is dropped.
std::vector<ImportedNote> PairNotes(const std::vector<MidiNoteEvent>& events);

// Each note joins the first group, in creation order, whose span holds its start
// column, or opens a new group.
std::vector<ChordGroup> GroupChords(const std::vector<ImportedNote>& notes);

// The chord's name with a flat-spelled root ("Db", "Bbm7", "C5"), found by trying the
// lowest note as root and raising it an octave at a time, at most ten tries
// (HeardChordName). Nothing when no chord type fits.
std::optional<std::string> NameChord(std::vector<int> notes);

// 32, 64 or 128: the narrowest ruler, up to four bars, that holds a note-position text
// of this length in one line.
// (Bars of another metre: that many bars of `columnsPerBar` columns.)
int RulerWidth(std::int64_t textLength, int columnsPerBar = kColumnsPerBar);

// Command-file music grows with the time it spans, so a few bytes of MIDI could ask for
// gigabytes of text: the import stops at this many bars.
inline constexpr int kMaxImportBars = 131072;
inline constexpr std::string_view kMidiTooLongText =
    "MIDI file too long for this operation. Its music must end within 131072 bars.";

// False when a chord of the groups ends after kMaxImportBars.
bool FitsImportLength(const std::vector<ChordGroup>& groups);

// Appends the groups as music data: for each piece of the ruler's width that holds a
// chord, a ruler line, a note-position line and a chord line with one name per "+".
// A chord still sounding at the start of a piece is struck again there, so every
// note-position line begins with a "+".
// The bars are of `metre`.
void AppendMusicData(const std::vector<ChordGroup>& groups, const std::vector<std::string>& names,
                     std::vector<std::string>& lines, const Metre& metre = {});

// The chord groups of a MIDI file: status 65 when it is no format 0 file, 73 when it
// holds no chord, 74 when it is too long. Other channel messages are reported on
// `console`.
Expected<std::vector<ChordGroup>> ReadChordGroups(std::span<const std::uint8_t> midi,
                                                  std::ostream& console);

// The command file -m writes: the lines of `existing` before its music (all of them when
// its parse stops before the first ruler, none for a new file), then the groups as
// music data. Status 64 names the first group no chord type fits.
Expected<std::vector<std::string>> ImportChordLines(const std::vector<ChordGroup>& groups,
                                                    std::vector<std::string> existing,
                                                    Random& random);
