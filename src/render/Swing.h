#pragma once

#include "cmdfile/Metre.h"
#include "render/MetreMap.h"
#include "render/RenderTypes.h"

// Swing delays the off-beat eighths: within every quarter note counted from the bar
// start, the eighth after the beat moves from 48 ticks to 48 + 16 x percent / 100 (0
// straight, 60 a medium swing near 3:2, 100 a full 2:1 triplet feel); everything between
// is stretched or compressed with it, so sixteenths and humanised offsets keep their
// order. Compound metres (6/8, 9/8, 12/8) already play their eighths in threes and are
// left straight, as is a last part-quarter of a bar such as 5/8's.

// The off-beat eighth's place within its quarter note, in ticks.
int SwungOffBeat(int percent);

// Where a tick lands; never earlier than an earlier tick lands.
int SwingTick(int tick, int percent, const Metre& metre, int barOrigin = 0);

// Moves every event; a sorted list stays sorted.
void ApplySwing(EventList& events, int percent, const Metre& metre);

// The same where sections change the metre: each tick swung in the metre in force, its
// bars counted from the start of that metre's run.
int SwingTick(int tick, int percent, const MetreMap& metres);
void ApplySwing(EventList& events, int percent, const MetreMap& metres);
