#pragma once

#include <string>
#include <vector>

#include "charts/Chart.h"

// A chart as a new command file: a comment naming the chart, +TrackName with its title,
// +TimeSignature when it is not 4/4, +Tempo when the chart gives one, then the music in
// blocks of up to four bars, a new block at each rehearsal mark, each chord struck where
// it stands and held to the next. N.C. is silence. The file's metre is the first bar's; a
// later bar in another metre starts a block under a change line ("@ Time=3/4"), and so
// does a change of key signature in a chart whose key changes ("@ Key=Eb", the first key
// before the first block); a chart in one key writes none.
std::vector<std::string> ChartCommandLines(const Chart& chart, const std::string& source);

// Whether the written music strikes any chord: a chart of N.C. and empty bars alone (or
// whose chords are all replaced by an N.C. on the same 32nd) has nothing to play.
bool HasChord(const Chart& chart);

// What the writing left out or changed, one line each, for standard error.
std::vector<std::string> ChartNotes(const Chart& chart);

// A title as a file name: no "/", "\", control characters or leading "." and "-",
// blanks collapsed; "Untitled" when nothing is left.
std::string SafeFileTitle(const std::string& title);
