#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "midiimport/HarmonyAnalysis.h"
#include "midiimport/SmfTracks.h"

// What the import tells the user on standard error: each kind of message it left out,
// once, with its count, and the chords it could only approximate.

// 1204 as "1,204".
std::string GroupedCount(std::size_t count);

struct LeftOut {
    std::array<std::size_t, kSkippedKindCount> messages{};
    bool sustainPedalUsed = false;   // controller 64 lengthened notes
    std::size_t drumNotes = 0;       // channel 10
    std::size_t notesNotChosen = 0;  // of tracks or channels not asked for
};

// One line per kind with a count above 0, such as
// "Skipped 1,204 control changes (sustain pedal used as note length)".
std::vector<std::string> LeftOutLines(const LeftOut& leftOut);

// "C3", "Db4": the program's note names (60 is C3).
std::string KeyText(int key);

// Nothing when no span was approximated; else the summary line, and with `verbose` one
// line per approximated span: where it starts (bar:beat), its notes and the chord taken.
std::vector<std::string> ApproximationLines(const std::vector<ChordSpan>& spans, bool verbose);
