#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cmdfile/Grid.h"
#include "cmdfile/Metre.h"
#include "harmony/Spelling.h"
#include "render/ChordMarkers.h"
#include "render/RenderTypes.h"
#include "util/TextUtil.h"

// Standard MIDI File output: format 0, one track, 96 ticks per quarter note, a track
// name, a time signature (4/4 unless asked otherwise), a tempo only when asked for (else
// players assume 120 beats per minute) and note messages without running status.

inline constexpr std::uint32_t kMaxDelta = (1u << 28) - 1;  // four 7-bit groups

// Seven bits per byte, most significant group first; bit 7 means "more follows".
// value <= kMaxDelta.
void AppendDelta(Bytes& track, std::uint32_t value);
// The same written at `out`, which has room for four bytes; returns the end of what it
// wrote.
std::uint8_t* PutDelta(std::uint8_t* out, std::uint32_t value);

// The metre and tempo a file declares at tick 0.
struct SmfTiming {
    Metre metre;
    int tempoHundredths = 0;  // beats per minute x 100; 0 writes no tempo
};

// A meta event at a tick, its bytes without the delta; `rank` orders events of one tick.
struct TimedMeta {
    std::int32_t tick = 0;
    int rank = 0;
    Bytes bytes;
};

// Later tempos (tick, beats per minute x 100), time signatures and key signatures, each
// list in tick order, as meta events in tick order: at one tick the time signature first,
// then the key, then the tempo, the order of tick 0.
std::vector<TimedMeta> ChangeEvents(std::span<const std::pair<std::int32_t, int>> tempos,
                                    std::span<const std::pair<std::int32_t, Metre>> metres,
                                    std::span<const std::pair<std::int32_t, KeySignature>> keys);

// The time signature and, when asked for, the tempo, each at delta 0.
void AppendTiming(Bytes& track, const SmfTiming& timing);

// The whole file: header chunk, then the track chunk with the track name, the time
// signature, the tempo, the events in list order and the end of track. The list must already obey
// the written-file rules (EnforceWrittenFileRules): ticks from 0 up, data bytes below 128.
// A program 0..127 is written as a Program Change on channel 0 at tick 0, after the time
// signature; below 0 writes none.
// `changes` are later tempos, time signatures and keys (ChangeEvents), each written before
// the notes of its tick. Markers (in time order) are written before the events of their
// tick too.
Bytes EncodeSmf(const EventList& events, std::string_view trackName, int program = -1,
                const SmfTiming& timing = {}, std::span<const TimedMeta> changes = {},
                const std::vector<ChordMarker>& markers = {});
