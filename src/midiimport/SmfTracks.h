#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "midiimport/TempoMap.h"

// Reads every track of a Standard MIDI File of format 0, 1 or 2: the note messages with
// their channels, the sustain pedal, the first track name and the tempo map, and counts
// what the import leaves out. Times are converted to 96 ticks per quarter note. Reading
// goes through a ByteCursor, so a damaged file ends a track early but is never read
// outside its bytes.

// Channel messages the import does not use, by kind.
enum class SkippedKind : std::uint8_t {
    KeyPressure,
    ControlChange,
    ProgramChange,
    ChannelPressure,
    PitchBend,
    SystemExclusive,
};
inline constexpr std::size_t kSkippedKindCount = 6;

struct SmfNote {
    std::uint32_t tick = 0;
    std::uint8_t channel = 0;  // 0..15; MIDI channel 10 is 9
    std::uint8_t key = 0;
    std::uint8_t velocity = 0;
    bool start = false;  // note-on with a velocity above 0

    bool operator==(const SmfNote&) const = default;
};

struct SmfPedal {
    std::uint32_t tick = 0;
    std::uint8_t channel = 0;
    bool down = false;  // controller 64 at 64 or more

    bool operator==(const SmfPedal&) const = default;
};

struct SmfTrack {
    std::string name;            // the first track-name text, as written
    std::vector<SmfNote> notes;  // in file order
    std::vector<SmfPedal> pedals;
    // The status bytes of the channel messages other than notes, in file order.
    std::vector<std::uint8_t> otherChannelStatuses;
    std::uint32_t endTick = 0;  // the time of the last event read
};

// A marker meta event: in a file this program wrote, the name of the chord struck there.
struct SmfMarker {
    std::uint32_t tick = 0;
    std::string text;

    bool operator==(const SmfMarker&) const = default;
};

struct SmfFile {
    int format = 0;
    std::vector<SmfTrack> tracks;  // the track chunks in file order
    TempoMap tempo;
    std::array<std::size_t, kSkippedKindCount> skipped{};
    std::size_t sustainPedalMessages = 0;  // control changes of controller 64, also in skipped
    std::vector<SmfMarker> markers;        // of every track, in time order
};

// Nothing when the data is no MIDI file, its format is above 2 or its division counts
// timecode frames.
std::optional<SmfFile> ReadSmf(std::span<const std::uint8_t> file);
