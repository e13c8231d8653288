#pragma once

#include <string>

#include "cmdfile/Metre.h"

// Music blocks for the song-form tests.
namespace formtest {

inline const std::string kBar = "$ . . . | . . . | . . . | . . . ";
inline const std::string kWhole = "+" + std::string(31, '#');

// One block of `bars` bars of 4/4 with a chord per bar.
inline std::string Block(const std::string& chords, int bars) {
    std::string ruler, notes;
    for (int bar = 0; bar < bars; ++bar) {
        ruler += kBar;
        notes += kWhole;
    }
    return ruler + "\n" + notes + "\n" + chords + "\n";
}

// One bar of `metre` with a chord held through it.
inline std::string MetreBlock(const std::string& chord, const std::string& metre) {
    const std::string ruler = RulerBar(*ReadMetre(metre));
    return ruler + "\n+" + std::string(ruler.size() - 1, '#') + "\n" + chord + "\n";
}

}  // namespace formtest
