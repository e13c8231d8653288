#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cmdfile/Metre.h"

// A lead sheet in playing order: the bars as a band plays them, repeats and jumps
// already taken, each bar's chords where they are struck. Both chart readers give one,
// and one writer turns it into a command file.

// A chord struck in a bar, `column` 32nd notes after the bar's start; no name is N.C.,
// silence until the next chord.
struct ChartChord {
    int column = 0;
    std::optional<std::string> name;  // as a command file writes it: "Bbm7", "C/E"

    bool operator==(const ChartChord&) const = default;
};

struct ChartBar {
    Metre metre;
    std::vector<ChartChord> chords;  // in time order; none: the chord before holds
    std::string section;             // the rehearsal mark that starts here ("A"), or empty
    std::string key;                 // the key signature in force ("Eb", "F#m"), or empty

    bool operator==(const ChartBar&) const = default;
};

struct Chart {
    std::string title;
    std::string composer;
    std::string style;
    std::string key;
    int tempoHundredths = 0;  // 0: none given
    std::vector<ChartBar> bars;
    // Chord symbols the table cannot name, each written as its nearest name.
    std::vector<std::string> approximations;  // "C7susadd3 -> C7sus4"
};
