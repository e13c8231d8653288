#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/Parse.h"

// The lines a message about a command file may be followed by: what the writer most
// likely meant, or where things part. Each is one whole line without its line end;
// empty when there is nothing useful to say.

// "did you mean +Velocity?" for a parameter name close to a known one.
std::string ParameterHint(std::string_view name);

// "did you mean Cmaj7?" for a refused chord name close to a spelling of the vocabulary.
std::string ChordHint(std::string_view chordName);

// What --check says before a warning's text; a problem with it does not fail the check.
inline constexpr std::string_view kWarningPrefix = "warning: ";

// A warning for each block whose chord list gives more or fewer chords than its own
// strikes: legal, the chords run on across blocks, but most often a slip. Located at the
// chord list.
std::vector<Failure> BlockCountWarnings(const MusicData& music, std::span<const std::string> lines);

// The chord list line of the first block whose chords and strikes differ, or of the last
// block when every block balances; 0 without blocks.
int FirstPartingLine(const MusicData& music);

// "chords 17, strikes 16; the strikes run out after line 14": the two counts and the last
// line that holds one of the fewer, from the music as read.
std::string ChordCountHint(const MusicData& music, std::size_t strikes);

// The explanations ("note: " lines, given without that start) after a refused chord item:
// `written` is the item as the line has it, blanks and all, `item` as it was read.
// Chords written with blanks between them ("C Am F G") and a count that is no count of
// strikes ("C(-1)") are explained.
std::vector<std::string> ChordNotes(std::string_view written, std::string_view item);

// A chord item ending in a whole number in parentheses that is no count of strikes: such
// an item gets a note, not a chord it may have meant.
bool HasCountOutOfRange(std::string_view item);

// The explanation after "Illegal text before start of comment block" for a line, with its
// blanks removed, that holds "(#" at `open`; for a chord list it names the chord meant.
std::vector<std::string> CommentMarkNotes(std::string_view compactLine, std::size_t open,
                                          bool chordList);
