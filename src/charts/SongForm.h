#pragma once

#include <cstddef>
#include <vector>

// How a written bar steers the playing: repeats, endings, D.C./D.S., Fine and coda signs.

enum class Jump { None, DaCapo, DalSegno };

struct FormMarks {
    bool repeatStart = false;
    bool repeatEnd = false;
    int repeatTimes = 2;
    int ending = 0;  // the ending (1, 2, ...) the bar starts, 0 for none
    bool segno = false;
    bool coda = false;
    bool fine = false;
    Jump jump = Jump::None;
    bool toCoda = false;  // the jump ends at the coda sign ("al Coda"), else at Fine
};

// A chart that would play longer than this is cut here rather than filling the disk.
inline constexpr std::size_t kMostChartBars = 4096;

// The written bars' indices in playing order: each repeat taken as often as marked, its
// endings in turn, then D.C. or D.S. once, after which repeats are not taken again and
// the last ending is played, until the jump reaches the coda, whose repeats are taken.
// At most kMostChartBars.
std::vector<std::size_t> PlayingOrder(const std::vector<FormMarks>& bars);
