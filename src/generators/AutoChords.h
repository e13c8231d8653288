#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "cmdfile/Parse.h"
#include "util/Status.h"

class Random;

// A random chord progression with its own rhythm in the key of a command file's first
// chord, written in place of the file's first music block.

inline constexpr std::size_t kNoteLengthPoolSize = 100;

// Note lengths in columns: the short share of the entries drawn from 4..16 (an eighth
// to a half note), the rest from 17..32 (up to a whole bar).
struct NoteLengthPool {
    std::array<int, kNoteLengthPoolSize> lengths{};
};

// Draws the first `shortSharePercent` (capped at 100) entries from 4..16 and the others
// from 17..32.
NoteLengthPool BuildNoteLengthPool(int shortSharePercent, Random& random);

struct ChordRhythmLine {
    std::string noteLine;  // exactly `columns` characters, trailing blanks kept
    int noteCount = 0;
};

// Notes of pool lengths (cut at the line end) from column 0, each followed by a rest
// up to the next multiple of 4, 8 or 16 columns, so every note starts on an eighth
// note.
ChordRhythmLine MakeChordRhythmLine(const NoteLengthPool& pool, int columns, Random& random);

// How +AutoChordsNumBars is laid out: 2 bars on one line; 4, 8 or 16 bars as one, two
// or four lines of 4 bars.
struct AutoChordsGeometry {
    int barsPerLine = 4;
    int lineGroups = 1;
};
AutoChordsGeometry GeometryForBars(int numBars);

struct AutoChordsSettings {
    AutoChordsGeometry geometry;
    int shortSharePercent = 35;
    std::string ruler;                   // one bar of the ruler that generated files carry
    int columnsPerBar = kColumnsPerBar;  // of the file's metre
};

// The lines of the file with its first block replaced, by line numbers: the first
// ruler line, the note-position line under it and the chord list read for it each
// give way to the first group's lines, and the further groups (each after an empty
// line) follow that chord list. Comments among them and every other line stay as they
// were. `drawChord` names one random chord of the key per call. `music` must be the
// parse of `lines` and hold at least one note-position line. Chords the first list
// lent to the next block follow the new ones; chords it borrowed from the next block
// are left out of the new lists (the rhythm is drawn again while it has too few
// strikes for that; nothing is returned when it never has enough).
std::vector<std::string> RewriteWithAutoChords(const std::vector<std::string>& lines,
                                               const MusicData& music,
                                               const AutoChordsSettings& settings,
                                               const std::function<std::string()>& drawChord,
                                               Random& random);

// -ac: the lines of the file (as read; `parsed` is their parse) with a random progression
// in the key of the first chord in place of the first block. Fails with status 5 when
// no rhythm can give back the chords the first block borrowed.
Expected<std::vector<std::string>> MakeAutoChordsLines(const std::vector<std::string>& lines,
                                                       const ParsedFile& parsed, Random& random);
