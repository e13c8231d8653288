#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charts/Chart.h"

// A chart as a new command file: a comment naming the chart, +TrackName with its title,
// +TimeSignature when it is not 4/4, +Tempo when the chart gives one, then the music in
// blocks of up to four bars, a new block at each rehearsal mark, each chord struck where
// it stands and held to the next. N.C. is silence. The file's metre is the first bar's; a
// later bar in another metre starts a block under a change line ("@ Time=3/4"), and so
// does a change of key signature in a chart whose key changes ("@ Key=Eb", the first key
// before the first block); a chart in one key writes none.
// With `band`, a +Style line gives the chords the band BandStyleFor chooses, when the
// drums can play the chart's metres.
std::vector<std::string> ChartCommandLines(const Chart& chart, const std::string& source,
                                           bool band = false);

// Whether the written music strikes any chord: a chart of N.C. and empty bars alone (or
// whose chords are all replaced by an N.C. on the same 32nd) has nothing to play.
bool HasChord(const Chart& chart);

// What the writing left out or changed, one line each, for standard error; with `band`,
// also a style word no band style matches, or the metre that keeps the band out.
std::vector<std::string> ChartNotes(const Chart& chart, bool band = false);

// The band style (`+Style`) a chart's style word asks for ("Medium Swing" is swing,
// "Ballad" jazzballad, "Bossa Nova" bossa), whatever its case; none for a word no style
// matches.
std::optional<std::string> BandStyleOfWord(std::string_view word);

// The band style for a chart: a chart starting in 3/4 is a waltz and one in 6/8 a 6/8
// ballad, one in 4/4 takes its style word's (pop when the word names none, or names a
// style of another metre); none when a bar's metre is one the drums cannot play (only
// 4/4, 3/4 and 6/8).
std::optional<std::string> BandStyleFor(const Chart& chart);

// A title as a file name: no "/", "\", control characters or leading "." and "-",
// blanks collapsed; "Untitled" when nothing is left.
std::string SafeFileTitle(const std::string& title);
