#pragma once

#include <string>
#include <string_view>

#include "cmdfile/ParseRun.h"
#include "util/Status.h"

// The readers of the four music lines of a block: ruler, note positions, chord list and
// melody. Each checks one line, stores it in the run's music data and returns 0, or
// keeps the failure in the run and returns its code.

// A ruler line starts in column 0 with one bar of either ruler form. The 32nd column
// of the new form is not examined, so the form may be written without its final blank.
bool IsRulerLine(std::string_view line);

Status ReadRulerLine(ParseRun& run, const std::string& line);
Status ReadNotePositionLine(ParseRun& run, const std::string& line);
Status ReadChordList(ParseRun& run, const std::string& line);

// The word that stands instead of a note-position line for bars of silence; no chord
// list follows it.
inline constexpr std::string_view kRestLine = "Rest";

// Whether `compact` (the line without whitespace) is the rest line.
inline bool IsRestLine(std::string_view compact) {
    return compact == kRestLine;
}

// The bars of the ruler just read are silent: a block with no strikes.
Status ReadRestLine(ParseRun& run);
Status ReadMelodyLine(ParseRun& run, const std::string& line);
