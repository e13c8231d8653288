#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/ChordMarkers.h"
#include "render/RenderTypes.h"

// The parts a band render adds beside the chords, each written as its own track.

inline constexpr std::uint8_t kChordsChannel = 0;
inline constexpr std::uint8_t kBassChannel = 1;
inline constexpr std::uint8_t kMelodyChannel = 2;
inline constexpr std::uint8_t kDrumsChannel = 9;  // channel 10, the General MIDI kit
inline constexpr std::uint8_t kProgramChange = 0xC0;

struct BandPart {
    std::string name;
    std::uint8_t channel = 0;  // also in every event's status
    int program = -1;          // General MIDI program, or below 0 for none
    EventList events;          // obeying the written-file rules
};

// Empty parts: the chords alone, written as today's single track.
struct BandRender {
    std::vector<BandPart> parts;  // bass, melody, drums: those that are on, in that order
    std::vector<ChordMarker> markers;
};
