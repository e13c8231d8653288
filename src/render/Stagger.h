#pragma once

#include <cstdint>

#include "cmdfile/Parameters.h"
#include "render/RenderTypes.h"

struct StaggerSettings {
    int stagger = 0;  // ticks between successive notes; negative spreads from the top
    bool funkStrum = false;
    int velocityDecline = 5;  // per note of a funk stroke
    double upStrokeAttenuation = 1.0;
    // Funk strokes alternate on a grid of a quarter of the metre's unit: the 16th in 4/4,
    // the 32nd in 6/8.
    int strokeTicks = kTicksPerSixteenth;
};

StaggerSettings StaggerSettingsFrom(const Parameters& params);

// Spreads the note-ons of every strike in time: with a positive stagger the lowest note
// sounds first, with a negative one the highest. Under funk strum, strikes on odd steps of
// the stroke grid are softer up-strokes and the velocity falls from note to note of each stroke.
// Repeated keys of a strike are merged first, so the spread counts distinct keys only. Note-offs
// keep their ticks; the list ends sorted by tick.
void ApplyStagger(EventList& events, const StaggerSettings& settings);
