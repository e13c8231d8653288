#pragma once

#include <string>
#include <string_view>

#include "cmdfile/Metre.h"
#include "cmdfile/ParseRun.h"
#include "util/Status.h"

// The readers of the four music lines of a block: ruler, note positions, chord list and
// melody. Each checks one line, stores it in the run's music data and returns 0, or
// keeps the failure in the run and returns its code.

// A ruler line starts in column 0 with one bar of either ruler form of the metre. The
// last column of the new form is not examined, so the form may be written without its
// final blank. A line that starts with a whole bar of another metre's ruler is a ruler
// line too, so that it can be refused as one.
bool IsRulerLine(std::string_view line, const Metre& metre = {});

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
