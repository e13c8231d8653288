#include "render/SmfWriter.h"

#include <algorithm>
#include <cassert>
#include <iterator>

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

void AppendDelta(Bytes& track, std::uint32_t value) {
    assert(value <= kMaxDelta);
    std::uint8_t groups[4];
    int count = 0;
    do {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0 && count < 4);
    while (count > 1) track.push_back(groups[--count] | 0x80);
    track.push_back(groups[0]);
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

void AppendTempo(Bytes& track, int tempoHundredths) {
    if (tempoHundredths <= 0) return;
    const auto micros = static_cast<std::uint32_t>(MicrosecondsPerQuarter(tempoHundredths));
    track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03, static_cast<std::uint8_t>(micros >> 16),
                               static_cast<std::uint8_t>((micros >> 8) & 0xFF),
                               static_cast<std::uint8_t>(micros & 0xFF)});
}

// Track data up to the first note: the track name, the time signature and the tempo.
Bytes TrackStart(std::string_view trackName, const SmfTiming& timing) {
    Bytes track = {0x00, 0xFF, 0x03};
    AppendDelta(track, static_cast<std::uint32_t>(trackName.size()));
    track.insert(track.end(), trackName.begin(), trackName.end());
    AppendTimeSignature(track, timing.metre);
    AppendTempo(track, timing.tempoHundredths);
    return track;
}

// Appends the events in list order and the end of track, and returns the whole file:
// header chunk, then the track chunk with its real length.
Bytes FinishFile(Bytes track, const EventList& events) {
    std::int32_t previousTick = 0;
    for (const NoteEvent& event : events) {
        assert(event.tick >= previousTick && event.key < 128 && event.velocity < 128);
        AppendDelta(track, static_cast<std::uint32_t>(event.tick - previousTick));
        track.push_back(event.status);
        track.push_back(event.key);
        track.push_back(event.velocity);
        previousTick = event.tick;
    }
    AppendDelta(track, 0);
    track.insert(track.end(), std::begin(kEndOfTrack), std::end(kEndOfTrack));
    AppendDelta(track, 0);

    Bytes file(std::size(kHeaderChunk) + 4 + track.size());
    auto out = std::copy(std::begin(kHeaderChunk), std::end(kHeaderChunk), file.begin());
    for (int shift = 24; shift >= 0; shift -= 8) {
        *out++ = static_cast<std::uint8_t>((track.size() >> shift) & 0xFF);
    }
    std::copy(track.begin(), track.end(), out);
    return file;
}

}  // namespace

Bytes EncodeSmf(const EventList& events, std::string_view trackName, int program,
                const SmfTiming& timing) {
    Bytes track = TrackStart(trackName, timing);
    if (program >= 0) {
        assert(program < 128);
        track.insert(track.end(), {0x00, 0xC0, static_cast<std::uint8_t>(program)});
    }
    return FinishFile(std::move(track), events);
}
