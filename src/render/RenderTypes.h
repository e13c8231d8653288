#pragma once

#include <cstdint>
#include <vector>

// One timed note message. Status is 0x90 (note-on) or 0x80 (note-off) or'ed with the
// channel, which is always 0.
// Twelve bytes: a long piece holds millions of these at once.
struct NoteEvent {
    std::int32_t tick = 0;
    std::int32_t strikeIndex = 0;
    std::uint8_t key = 0;
    std::uint8_t status = 0;
    std::uint8_t velocity = 0;

    bool operator==(const NoteEvent&) const = default;
};

using EventList = std::vector<NoteEvent>;

inline constexpr std::uint8_t kNoteOn = 0x90;
inline constexpr std::uint8_t kNoteOff = 0x80;

inline bool IsNoteOn(const NoteEvent& event) {
    return (event.status & 0xF0) == kNoteOn;
}
