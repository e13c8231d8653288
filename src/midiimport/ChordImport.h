#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/Status.h"
#include "midiimport/MidiReader.h"

class CommandFile;
struct ImportOptions;

// Turns the note starts and stops of a MIDI file into chords on the column grid of
// the note-position lines (12 ticks per column) and writes them as music data: ruler,
// note-position and chord lines. CommandFile::ImportMidiChords drives these steps.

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
// lowest note as root and raising it an octave at a time, at most ten tries. Nothing
// when no chord type fits.
std::optional<std::string> NameChord(std::vector<int> notes);

// 32, 64 or 128: the narrowest ruler, up to four bars, that holds a note-position text
// of this length in one line.
int RulerWidth(std::int64_t textLength);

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
void AppendMusicData(const std::vector<ChordGroup>& groups, const std::vector<std::string>& names,
                     std::vector<std::string>& lines);

// -m: reads the MIDI file, imports its chords with `options` and writes them as a new
// command file or, with `append`, in place of the music of an existing one. Messages of
// the import go to standard output (the plain import's) and standard error (counts,
// approximations).
Status ImportMidiFile(CommandFile& file, const std::string& midiName, const std::string& outputName,
                      bool append, const ImportOptions& options);
