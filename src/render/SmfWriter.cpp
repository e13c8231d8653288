#include "render/SmfWriter.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <limits>

#include "util/Memory.h"

namespace {

// "MThd", length 6, format 0, one track, 96 ticks per quarter note; then the type of
// the track chunk, whose length follows.
constexpr std::uint8_t kHeaderChunk[] = {'M', 'T', 'h', 'd', 0,  0,   0,   6,   0,
                                         0,   0,   1,   0,   96, 'M', 'T', 'r', 'k'};
static_assert(kTicksPerQuarter == 96);

// 4/4, 36 MIDI clocks per metronome click, eight 32nd notes per quarter note: the bytes
// every common-time file has always carried.
constexpr std::uint8_t kTimeSignature[] = {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x24, 0x08};
constexpr int kClocksPerQuarter = 24;
constexpr std::uint8_t kEndOfTrack[] = {0xFF, 0x2F};

}  // namespace

std::uint8_t* PutDelta(std::uint8_t* out, std::uint32_t value) {
    assert(value <= kMaxDelta);
    if (value < 0x80) {
        *out++ = static_cast<std::uint8_t>(value);
        return out;
    }
    std::uint8_t groups[4];
    int count = 0;
    do {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0 && count < 4);
    while (count > 1) *out++ = groups[--count] | 0x80;
    *out++ = groups[0];
    return out;
}

void AppendDelta(Bytes& track, std::uint32_t value) {
    std::uint8_t bytes[4];
    track.insert(track.end(), bytes, PutDelta(bytes, value));
}

namespace {

// Any other metre clicks once a beat: the unit, or three units in a compound metre.
void AppendTimeSignature(Bytes& track, const Metre& metre) {
    if (metre.IsCommonTime()) {
        track.insert(track.end(), std::begin(kTimeSignature), std::end(kTimeSignature));
        return;
    }
    std::uint8_t power = 0;
    while ((1 << power) < metre.unit) ++power;
    const int clocks = kClocksPerQuarter * 4 / metre.unit * (metre.IsCompound() ? 3 : 1);
    track.insert(track.end(), {0x00, 0xFF, 0x58, 0x04, static_cast<std::uint8_t>(metre.beats),
                               power, static_cast<std::uint8_t>(clocks), 0x08});
}

void AppendTempo(Bytes& track, int tempoHundredths, bool withDelta = true) {
    if (tempoHundredths <= 0) return;
    const auto micros = static_cast<std::uint32_t>(MicrosecondsPerQuarter(tempoHundredths));
    if (withDelta) track.push_back(0x00);
    track.insert(track.end(), {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(micros >> 16),
                               static_cast<std::uint8_t>((micros >> 8) & 0xFF),
                               static_cast<std::uint8_t>(micros & 0xFF)});
}

// Four bytes, most significant first.
void PutLength(std::uint8_t* at, std::size_t length) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        *at++ = static_cast<std::uint8_t>((length >> shift) & 0xFF);
    }
}

// A delta of at most four bytes and a note message of three: the most one event takes.
constexpr std::size_t kMaxEventBytes = 7;

// The time signature (8 bytes) and the tempo (7 bytes) at most.
constexpr std::size_t kTimingBytes = 15;

}  // namespace

void AppendTiming(Bytes& track, const SmfTiming& timing) {
    AppendTimeSignature(track, timing.metre);
    AppendTempo(track, timing.tempoHundredths);
}

std::vector<TimedMeta> ChangeEvents(std::span<const std::pair<std::int32_t, int>> tempos,
                                    std::span<const std::pair<std::int32_t, Metre>> metres,
                                    std::span<const std::pair<std::int32_t, KeySignature>> keys) {
    std::vector<TimedMeta> changes;
    changes.reserve(tempos.size() + metres.size() + keys.size());
    // At one tick: the time signature, then the key, then the tempo, as at tick 0.
    for (const auto& [tick, metre] : metres) {
        Bytes event;
        AppendTimeSignature(event, metre);
        event.erase(event.begin());  // its own delta is written with it
        changes.push_back({tick, 0, std::move(event)});
    }
    for (const auto& [tick, key] : keys) {
        changes.push_back({tick, 1,
                           Bytes{0xFF, 0x59, 0x02, static_cast<std::uint8_t>(key.sharps),
                                 static_cast<std::uint8_t>(key.minor ? 1 : 0)}});
    }
    for (const auto& [tick, tempo] : tempos) {
        Bytes event;
        AppendTempo(event, tempo, false);
        if (!event.empty()) changes.push_back({tick, 2, std::move(event)});
    }
    std::stable_sort(changes.begin(), changes.end(), [](const TimedMeta& a, const TimedMeta& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.rank < b.rank;
    });
    return changes;
}

Bytes EncodeSmf(const EventList& events, std::string_view trackName, int program,
                const SmfTiming& timing, std::span<const TimedMeta> changes,
                const std::vector<ChordMarker>& markers) {
    // One buffer large enough for any list, so the file is written once and never moved;
    // what it does not use is never touched.
    Bytes file(std::begin(kHeaderChunk), std::end(kHeaderChunk));
    std::size_t changeBytes = 0;
    for (const TimedMeta& change : changes) changeBytes += 4 + change.bytes.size();
    ReserveLarge(file, std::size(kHeaderChunk) + 4 + 3 + 4 + trackName.size() + kTimingBytes + 3 +
                           kMaxEventBytes * events.size() + changeBytes + 1 +
                           std::size(kEndOfTrack) + 1);
    const std::size_t lengthAt = file.size();
    file.insert(file.end(), 4, 0);  // the track length, once known

    file.insert(file.end(), {0x00, 0xFF, 0x03});
    AppendDelta(file, static_cast<std::uint32_t>(trackName.size()));
    file.insert(file.end(), trackName.begin(), trackName.end());
    AppendTimeSignature(file, timing.metre);
    AppendTempo(file, timing.tempoHundredths);
    if (program >= 0) {
        assert(program < 128);
        file.insert(file.end(), {0x00, 0xC0, static_cast<std::uint8_t>(program)});
    }

    // Events are encoded into a small local block that joins the file a few thousand
    // bytes at a time: appending each event's handful of bytes on its own is most of
    // what encoding a long piece would cost.
    constexpr std::size_t kBlockBytes = 4096;
    std::uint8_t block[kBlockBytes];
    std::size_t used = 0;
    std::int32_t previousTick = 0;
    // A change goes before the notes of its tick; one after the last note still stands
    // before the end of the track.
    auto change = changes.begin();
    const auto writeChangesUpTo = [&](std::int32_t tick) {
        if (change == changes.end() || change->tick > tick) return;
        file.insert(file.end(), block, block + used);
        used = 0;
        for (; change != changes.end() && change->tick <= tick; ++change) {
            AppendDelta(file, static_cast<std::uint32_t>(change->tick - previousTick));
            file.insert(file.end(), change->bytes.begin(), change->bytes.end());
            previousTick = change->tick;
        }
    };
    std::size_t nextMarker = 0;
    const auto writeMarkersUntil = [&](std::int32_t tick) {
        if (nextMarker == markers.size() || markers[nextMarker].tick > tick) return;
        file.insert(file.end(), block, block + used);
        used = 0;
        for (; nextMarker < markers.size() && markers[nextMarker].tick <= tick; ++nextMarker) {
            const std::int32_t at = std::max(markers[nextMarker].tick, previousTick);
            AppendDelta(file, static_cast<std::uint32_t>(at - previousTick));
            const Bytes marker = MarkerEvent(markers[nextMarker].name);
            file.insert(file.end(), marker.begin(), marker.end());
            previousTick = at;
        }
    };
    for (const NoteEvent& event : events) {
        if (change != changes.end() && change->tick <= event.tick) writeChangesUpTo(event.tick);
        writeMarkersUntil(event.tick);
        assert(event.tick >= previousTick && event.key < 128 && event.velocity < 128);
        if (used + kMaxEventBytes > kBlockBytes) {
            file.insert(file.end(), block, block + used);
            used = 0;
        }
        used = static_cast<std::size_t>(
            PutDelta(block + used, static_cast<std::uint32_t>(event.tick - previousTick)) - block);
        block[used++] = event.status;
        block[used++] = event.key;
        block[used++] = event.velocity;
        previousTick = event.tick;
    }
    file.insert(file.end(), block, block + used);
    used = 0;
    writeChangesUpTo(std::numeric_limits<std::int32_t>::max());
    writeMarkersUntil(std::numeric_limits<std::int32_t>::max());
    file.push_back(0);
    file.insert(file.end(), std::begin(kEndOfTrack), std::end(kEndOfTrack));
    file.push_back(0);
    PutLength(file.data() + lengthAt, file.size() - lengthAt - 4);
    return file;
}
