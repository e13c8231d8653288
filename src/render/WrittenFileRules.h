#pragma once

#include "render/RenderTypes.h"

// The last pass before encoding, whatever ran before it (humanisation, stagger, funk
// strum, arpeggiator, melody), and the last of the three per-key pairing passes: where
// RepairPairing relabels and the arpeggiator's repair cuts its own overlaps, this one
// makes any list writable. Afterwards the list:
// - has no tick below 0 (moved to 0) or above the largest tick a delta can carry;
// - is sorted by tick (stable, so a list that was already in order keeps its order);
// - has every key within 0..127 (higher keys fall by octaves);
// - gives every note-on a velocity within 1..127 and every note-off one within 0..127;
// - for every key, strictly alternates note-on and note-off, starting with a note-on
//   and ending with a note-off, a note's own note-on before its note-off at equal ticks.
// Pairing: a note-off opens nothing, so one that finds its key silent is held back; the
// next note-on of that key was struck after its own release (a stagger longer than the
// note) and is dropped, unless both share a tick, which writes a note of length 0. A
// note-on that finds its key sounding ends the earlier note at that tick, and the next
// note-off of the key is then dropped. A note still sounding at the end is ended at the
// last tick of the list. A list that already obeys every rule is left as it is.
void EnforceWrittenFileRules(EventList& events);

// RepairPairing followed by EnforceWrittenFileRules, with the same result, in one pass
// over the list after sorting it.
void RepairPairingAndWrittenFileRules(EventList& events);
