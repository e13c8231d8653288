#pragma once

#include <cstdint>

#include "cmdfile/CommandFile.h"
#include "render/RenderTypes.h"

// Per-event random timing and velocity, drawn from GlobalRandom. The renderer asks for
// the offset of an event first and its velocity second, so the sequence of draws, and
// with it every seeded render, is fixed.
class Humaniser {
public:
    // `params` must be the effective settings a parse leaves (offset flags, lowered base
    // velocity); `lastStrikeIndex` is the index of the piece's final strike.
    Humaniser(const Parameters& params, int lastStrikeIndex);

    // Ticks added to a note-on. With trim, the first strike of the piece never moves
    // earlier, so nothing falls before the start.
    int StartOffset(int strikeIndex) const;
    // Ticks added to a note-off. With trim, the last strike never ends later than written.
    int EndOffset(int strikeIndex) const;
    // Base velocity plus a draw over the variation window, at most 127.
    std::uint8_t NoteVelocity() const;

private:
    bool startActive_;
    bool endActive_;
    bool trim_;
    int startRange_;
    int endRange_;
    int variation_;
    int baseVelocity_;
    int lastStrikeIndex_;
};

// Sorts by tick, then gives every key's events alternately note-on and note-off in list
// order: a release displaced before its strike becomes the strike, and two overlapping
// notes of one key become two consecutive notes.
void RepairPairing(EventList& events);
