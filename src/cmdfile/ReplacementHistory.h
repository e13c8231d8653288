#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "harmony/KeyPools.h"

class Random;

// The rules of "?" chords that need no parser state: which lines are history lines,
// how far back the history reaches, and the draw of one replacement chord.
//
// A history line is an earlier chord list kept in the command file under the list it
// was replaced by: "#" directly followed by the first item, the further items each
// after ", ", every replaced item marked with "?" ("#?Am, F, ?C").

// Redraws allowed for one "?" item before the parse gives up: a pool whose every
// chord is excluded would otherwise be drawn from forever.
inline constexpr int kMaxRejectedDraws = 10000;

// True when the line is written in the history form and every item is a chord name.
// Items with a count such as F(2) are not chord names, so such lines never count.
bool IsHistoryLine(std::string_view line, std::string_view octaveRegister);

// The history lines among lines[first...], nearest first: at most `maxCount`, and none
// beyond the next ruler line.
std::vector<std::string> FindHistoryLines(std::span<const std::string> lines, std::size_t first,
                                          int maxCount, std::string_view octaveRegister);

// The chord a history line holds in item `slot` (1 for the first), without its mark;
// empty when the line has fewer items.
std::string HistorySlotChord(std::string_view historyLine, std::size_t slot);

// The chords of every item of a history line at once, HistorySlotChord of slots 1, 2, ...:
// a list of N "?" items then reads its history lines once, not once per item.
std::vector<std::string> HistorySlotChords(std::string_view historyLine);

// How many history lines can be consulted before every chord of the pools in play
// would be excluded: the distinct chords of the home pool when it can be drawn from
// (interchange below 100 %), plus those of the parallel pool when it can (above 0 %),
// minus one.
int HistoryLimit(const KeyPools& pools, int modalInterchangePercent);

// Draws the chord for "?" item `slot` written as `written`: a pool by the selection
// list, a chord from it, again while the chord equals the written one or the chord of
// its slot in a history line. Nothing after kMaxRejectedDraws rejected draws.
std::optional<std::string> DrawReplacementChord(KeyPools& pools, std::string_view written,
                                                std::size_t slot,
                                                const std::vector<std::string>& history,
                                                Random& random);

// The same draw with each history line already split by HistorySlotChords.
std::optional<std::string> DrawReplacementChord(
    KeyPools& pools, std::string_view written, std::size_t slot,
    std::span<const std::vector<std::string>> historySlots, Random& random);
