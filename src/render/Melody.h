#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/MelodyValues.h"
#include "harmony/ChordVocabulary.h"

// The melody played instead of chords: the tones that suit each chord type, the
// adaptation of written melody values to the chord's third, and the melody file that
// records a random melody so it can be pasted back as "M:" lines.

// Semitone offsets above the root that a melody note may take over a chord of this
// suffix; an offset listed k times is k times as likely to be drawn. Root and fifth are
// favoured. Widened pools of major and minor chords add two more copies of the
// pentatonic tones they lack (major: 2 and 9; minor: 5 and 10). Empty for an unknown
// suffix.
const std::vector<int>& MelodyTonePools(std::string_view suffix, bool widened);
// The same for a row of the chord table, without a search.
const std::vector<int>& MelodyTonePools(const ChordTypeRow& type, bool widened);

// Each offset of a pool once, in order of first occurrence.
std::vector<int> DistinctOffsets(const std::vector<int>& pool);

// True when the chord's third is minor: its first interval is exactly 3 semitones.
bool HasMinorThird(const ParsedChord& chord);

// A written melody value follows the chord's third so one "M:" line fits major and minor
// chords alike: over a minor third 2, 4 and 9 become 3, 5 and 10; otherwise 3, 5 and 10
// become 2, 4 and 9. Other values are kept.
int AdaptToThird(int value, bool minorThird);

// The command file's name with "_" and the timestamp inserted before the last "." of its
// file-name part, or with "_", the timestamp and ".txt" appended when that part has none.
std::string MelodyFileName(std::string_view commandFileName, std::string_view timestamp);

// The opening of a melody file: its track name is the file's own name without folders.
std::string MelodyFileHeader(std::string_view melodyFileName);

// One block of a melody file for a note-position line: a ruler for each of its bars, the
// line as stored, the chord names and the "M:" values of its strikes, and a blank line.
std::string MelodyFileBlock(std::string_view rulerText, int bars, std::string_view noteLine,
                            const std::vector<int>& values,
                            const std::vector<std::string>& chordNames);
