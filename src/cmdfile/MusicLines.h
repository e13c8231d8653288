#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/ChordReplacement.h"
#include "util/Status.h"

class CommandFile;

// The readers of the four music lines of a block: ruler, note positions, chord list and
// melody. Each checks one line, stores it in the CommandFile's music data and returns 0,
// or leaves the message in the status text and returns its code.

// The parser's state for one run over a list of lines, shared with the readers.
struct ParseState {
    explicit ParseState(const std::vector<std::string>& parsedLines) : lines(parsedLines) {}

    const std::vector<std::string>& lines;
    int lineNumber = 0;           // of the current line, 1-based
    int insertedCount = 0;        // lines the chord replacement inserted into rewriteLines
    std::size_t rulerLength = 0;  // columns of the last ruler line
    std::size_t noteTotal = 0;    // "+" in every note-position line so far
    // The last note-position line was generated from "RandomGroove": its chord list
    // gets a count that covers every strike.
    bool randomGrooveLine = false;
    ReplacementState replacement;
};

// A ruler line starts in column 0 with one bar of either ruler form. The 32nd column
// of the new form is not examined, so the form may be written without its final blank.
bool IsRulerLine(std::string_view line);

Status ReadRulerLine(CommandFile& file, ParseState& state, const std::string& line);
Status ReadNotePositionLine(CommandFile& file, ParseState& state, const std::string& line);
Status ReadChordList(CommandFile& file, ParseState& state, const std::string& line);
Status ReadMelodyLine(CommandFile& file, ParseState& state, const std::string& line);
