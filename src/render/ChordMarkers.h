#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "harmony/ChordVocabulary.h"
#include "render/RenderTypes.h"
#include "util/TextUtil.h"

// Chord names carried in a MIDI file as marker meta events, so that sequencers show a
// chord lane and the import reads the chords back as they were written.

struct ChordMarker {
    std::int32_t tick = 0;
    std::string name;  // exactly as the command file wrote it

    bool operator==(const ChordMarker&) const = default;
};

// The marker meta event of a chord name, without its delta time: FF 06, the length,
// the text.
Bytes MarkerEvent(std::string_view name);
// The same at the end of `track`.
void AppendMarkerEvent(Bytes& track, std::string_view name);

// A marker where each chord change is struck: the strike's first note-on, the name of
// the chord of `strikeNames` (by strike index; empty: a strike without a chord) when it
// differs from the chord before it.
std::vector<ChordMarker> ChordChangeMarkers(const EventList& events,
                                            const std::vector<std::string>& strikeNames);

// The markers a voiced render needs so that the import reads every chord as it reads the
// chord stacked on its root: `heardNames` gives, by strike index, the name that chord is
// heard as (empty: a strike without a chord). Where a strike's keys alone would be heard
// as another chord or as none (a shell leaves the 9th out, a chord of symmetric tones
// looks like another from its lowest key) the strike gets a marker with that name. A
// marker names the music until the next one, so from the first on every change has one.
std::vector<ChordMarker> VoicedChordMarkers(const EventList& events,
                                            const std::vector<std::string>& heardNames);

// The name a written chord is heard as when its tones are stacked on its root (a slash
// bass below them), or empty when no chord type fits those keys.
std::string HeardNameOfChord(const ParsedChord& chord);
