#pragma once

#include <vector>

#include "render/RenderTypes.h"

// What the arpeggiator needs of the parameters, in the units it works in.
struct ArpSettings {
    int mode = 0;         // 1..13; 0 leaves the list alone
    int stepTicks = 48;   // 384 / ArpTime
    float gate = 0.5f;    // fraction of a step a note sounds, 0.01..2.0
    int octaveSteps = 0;  // -6..6: passes climbing (or falling) by octaves
};

// The order in which a mode plays the notes of an n-note strike, as positions counted
// from the lowest note. A mode that would give nothing for so few notes (the pedal
// modes on one or two notes) plays straight up instead, so every strike sounds.
std::vector<int> ArpIndexList(int mode, int noteCount);

// Replaces every strike of a rendered event list (note-ons at one tick followed by
// their note-offs) by single notes, one per step from the strike to its release. The
// result is sorted by tick, keeps every key inside 0..127 and, for every key,
// alternates note-on and note-off starting with a note-on.
void Arpeggiate(EventList& events, const ArpSettings& settings);
