#pragma once

#include "cmdfile/Parse.h"
#include "render/BandTypes.h"
#include "render/RenderDriver.h"
#include "util/Random.h"
#include "util/TextUtil.h"

// A band render: the chord part exactly as a render without the band plays it (drawn
// first, in the same order), then the melody on its own track when +MelodyTrack asks,
// the bass and the drums, every part humanised from the one engine and swung alike.
RenderedEvents RenderBand(const ParsedFile& file, Random& random);

// Format 1: a first track with the track name, time signature, tempo and a marker of
// each chord change; then a named track per part (chords first) with its program.
Bytes EncodeBandSmf(const RenderedEvents& rendered, const Parameters& params);

// Every part's events in one list ordered by tick, each on its own channel: what the
// preview draws.
EventList MergedBandEvents(const RenderedEvents& rendered);

// What the audio preview plays: the merged parts after a program change (status 0xC0
// with the channel, the program as the key) at tick 0 for each part that names one.
EventList PreviewBandEvents(const RenderedEvents& rendered, const Parameters& params);
