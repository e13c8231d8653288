#pragma once

#include "cmdfile/BandSettings.h"
#include "cmdfile/Metre.h"
#include "render/ChordTimeline.h"
#include "render/MetreMap.h"
#include "render/PartNotes.h"

// The bass part, in the bass register: every note within MIDI 28-55, the note at each
// chord change within 28-47. At every change in root, root5, walking and follow the bass
// sounds the chord's root, or its slash bass.
//  root     the note of each change, held to the next change
//  root5    that note on the change, then the fifth and the note in turn on the strong
//           beats (1 and 3 of 4/4, each dotted beat of 6/8, the first of each 3/4 bar)
//  walking  a note every beat (three in 3/4, two dotted beats in 6/8): the change's note,
//           chord tones climbing from it, and before the next change a step into its
//           root (a half step, or a whole step when that is a tone of the chord)
//  follow   the change's note on each strike of the chord part, as long as the strike
//  pedal    the first chord's note on every bar, to the end
PartNotes BassLine(BassMode mode, const ChordTimeline& timeline, const Metre& metre, int velocity);
// The same in a piece whose sections change the metre: the beats and bars of each metre.
PartNotes BassLine(BassMode mode, const ChordTimeline& timeline, const MetreMap& metre,
                   int velocity);

inline constexpr int kLowestBassKey = 28;   // E1, the open low string
inline constexpr int kHighestBassKey = 55;  // G3
