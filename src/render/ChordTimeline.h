#pragma once

#include <cstdint>
#include <vector>

#include "cmdfile/Parse.h"

// When each chord sounds: what the bass and drums play against.

// One strike of the chord part as written (before humanisation or swing).
struct TimedStrike {
    std::int32_t on = 0;
    std::int32_t off = 0;
    const NamedChord* chord = nullptr;  // none for a strike without a chord
};

// A change of harmony: the first chord, and every strike whose chord is named
// differently from the chord before it.
struct ChordChange {
    std::int32_t tick = 0;
    const NamedChord* chord = nullptr;
};

struct ChordTimeline {
    std::vector<TimedStrike> strikes;  // those with a chord, in order
    std::vector<ChordChange> changes;
    std::int32_t firstBarTick = 0;  // the piece's first bar (one bar in after a start offset)
    std::int32_t endTick = 0;       // the end of the piece's last bar
    std::int32_t lastOff = 0;       // the release of the last strike
};

// Walks the note-position lines as the chord part does.
ChordTimeline BuildChordTimeline(const ParsedFile& file);

// The pitch class a bass plays for the chord: its slash bass, or its root.
int BassPitchClass(const ParsedChord& chord);
