#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "midiimport/ChordTemplates.h"
#include "midiimport/HeardNotes.h"

// Finds the chords of music of any texture: accompaniment, bass line, melody and
// counter-melody together. The harmony may change only where a bass note or a new group
// of notes starts, never on a fixed grid, since real files are not aligned with tick 0;
// there, the chord that best explains the notes sounding is chosen, each note counting
// by how long and how low it sounds, and a chord is kept until the evidence for the next
// outweighs the cost of a change.

struct ChordSpan {
    std::uint32_t start = 0;  // at 96 ticks per quarter note
    std::uint32_t end = 0;
    std::optional<ChordLabel> chord;  // nothing: a rest
    // Its notes fit no chord of the table: the nearest one was taken.
    bool approximated = false;
    std::bitset<128> keys;  // every key sounding in it
    // The name the file itself gives the chord (a chord marker), written instead of the
    // chord's own; empty for the chord found in the notes.
    std::string name;

    bool operator==(const ChordSpan&) const = default;
};

// Silence shorter than a beat is articulation and continues the chord before it;
// longer silence is a rest.
inline constexpr std::uint32_t kShortestRestTicks = 96;

// The chords and rests from the first note to the end of the last, in time order,
// adjacent spans never the same chord. `notes` in any order; notes of one track and
// channel are heard as one part.
std::vector<ChordSpan> AnalyseHarmony(std::vector<HeardNote> notes);
