#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cmdfile/Parse.h"
#include "util/Random.h"

namespace parsetest {

// ParseCommandFile on lines in memory, its outcome flattened for table tests: on success
// the parsed file with status 0, otherwise the failure's status and text.
struct Parsed : ParsedFile {
    Status status = kStatusOk;
    std::string statusText;
};

Parsed Parse(const std::vector<std::string>& lines, Random& random,
             const ParseOptions& options = {});
// With a fixed seed for "RandomGroove" lines and "?" chords.
Parsed Parse(const std::vector<std::string>& lines, const ParseOptions& options = {},
             std::uint32_t seed = 1);

// A block built by hand, and chords read in register 3.
MusicBlock Block(int rulerLine, int bars, int noteLine, std::string strikes, int chordLine,
                 std::size_t chordCount);
ChordList Chords(const std::vector<std::string>& names);

// The music's blocks and chords column by column.
std::vector<std::string> NoteLines(const MusicData& music);
std::vector<int> NoteLineNumbers(const MusicData& music);
std::vector<int> ChordLineNumbers(const MusicData& music);
std::vector<int> RulerLineNumbers(const MusicData& music);
std::vector<int> BarsPerRuler(const MusicData& music);
std::vector<std::string> ChordNames(const MusicData& music);
std::vector<std::vector<int>> Melodies(const MusicData& music);

}  // namespace parsetest
