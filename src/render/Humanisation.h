#pragma once

#include <algorithm>
#include <cstdint>

#include "cmdfile/Parameters.h"
#include "render/RenderTypes.h"
#include "util/Random.h"

// Per-event random timing and velocity. The renderer asks for the offset of an event
// first and its velocity second, so the sequence of draws, and with it every seeded
// render, is fixed.
class Humaniser {
public:
    // `params` must hold the derived settings (offset flags, base velocity);
    // `lastStrikeIndex` is the index of the piece's final strike.
    Humaniser(const Parameters& params, int lastStrikeIndex, Random& random);

    // Inline, as every note asks twice.

    // Ticks added to a note-on. With trim, the first strike of the piece never moves
    // earlier, so nothing falls before the start.
    int StartOffset(int strikeIndex) const {
        if (!startActive_) return 0;
        if (trim_ && strikeIndex == 0) return random_.Int(0, startRange_);
        return random_.Int(-startRange_, startRange_);
    }
    // Ticks added to a note-off. With trim, the last strike never ends later than written.
    int EndOffset(int strikeIndex) const {
        if (!endActive_) return 0;
        if (trim_ && strikeIndex == lastStrikeIndex_) return random_.Int(-endRange_, 0);
        return random_.Int(-endRange_, endRange_);
    }
    // Base velocity plus a draw over the variation window, at most 127.
    std::uint8_t NoteVelocity() const {
        int velocity = baseVelocity_;
        if (variation_ != 0) velocity += random_.Int(0, variation_);
        return static_cast<std::uint8_t>(std::min(velocity, 127));
    }

private:
    bool startActive_;
    bool endActive_;
    bool trim_;
    int startRange_;
    int endRange_;
    int variation_;
    int baseVelocity_;
    int lastStrikeIndex_;
    Random& random_;
};

// Sorts by tick, then gives every key's events alternately note-on and note-off in list
// order: a release displaced before its strike becomes the strike, and two overlapping
// notes of one key become two consecutive notes. The first of the three per-key pairing
// passes: it keeps every event and only relabels, because random offsets move whole
// notes about and their count must stay. The arpeggiator's RepairOverlaps and the
// written-file rules drop and add events instead, for the faults their own passes make.
void RepairPairing(EventList& events);
