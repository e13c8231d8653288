#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/Parse.h"

class Random;

// A new rhythm for the chords of a command file: every strike becomes the start of a
// random figure of notes and rests that fills the time up to the next strike, all
// sounding the chord of that strike.

// Six weights for the lengths 32, 16, 8, 4, 2 and 1 columns, each length appended as
// often as its weight, so the list runs from long to short. A sixth weight of 0 counts
// as 1, as the parser stores it, so every list ends with a length that always fits.
std::vector<int> ExpandLengthBias(std::string_view biasText);

// The longest of 32, 16, 8, 4, 2 that divides the column, else 1.
int ColumnAlignment(int column);

struct AutoRhythmSettings {
    std::vector<int> noteLengths;  // from ExpandLengthBias, long to short
    std::vector<int> gapLengths;   // from ExpandLengthBias, long to short
    int consecutiveNotePercent = 25;
    int columnsPerBar = kColumnsPerBar;  // of the file's metre: a line fills its bars
};

// The settings of -ar from a command file's parameters.
AutoRhythmSettings AutoRhythmSettingsFrom(const Parameters& params);

struct AutoRhythmLine {
    std::string noteLine;         // as long as the ruler above it
    std::vector<int> noteCounts;  // notes written for each strike of the old line, >= 1
};

// Refills the segment of every strike of `noteLine` (padded with blanks to `columns`)
// with random notes and rests. A strike whose segment is a single odd column keeps its
// one-column note, so no strike is ever left without a note.
AutoRhythmLine MakeAutoRhythmLine(std::string_view noteLine, int columns,
                                  const AutoRhythmSettings& settings, Random& random);

// The lines of the file with every note-position line and the chord list read for it
// replaced, by their line numbers; every other line is kept as it was. Each new chord
// list names the chord of every old strike with its new note count, e.g. "Em7(3), A7(2)".
// `music` must be the parse of `lines`.
std::vector<std::string> RewriteWithAutoRhythm(const std::vector<std::string>& lines,
                                               const MusicData& music,
                                               const AutoRhythmSettings& settings, Random& random);
