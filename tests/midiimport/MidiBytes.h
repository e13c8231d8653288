#pragma once

// Small Standard MIDI Files built in memory for the import tests.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace midibytes {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Vlq(std::uint32_t value) {
    Bytes out{static_cast<std::uint8_t>(value & 0x7F)};
    while ((value >>= 7) != 0) {
        out.insert(out.begin(), static_cast<std::uint8_t>((value & 0x7F) | 0x80));
    }
    return out;
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline Bytes U32(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

inline Bytes Tag(std::string_view tag) {
    return Bytes(tag.begin(), tag.end());
}

inline Bytes Header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division) {
    return Join({Tag("MThd"),
                 U32(6),
                 {static_cast<std::uint8_t>(format >> 8), static_cast<std::uint8_t>(format),
                  static_cast<std::uint8_t>(tracks >> 8), static_cast<std::uint8_t>(tracks),
                  static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division)}});
}

inline Bytes Chunk(std::string_view tag, const Bytes& body) {
    return Join({Tag(tag), U32(static_cast<std::uint32_t>(body.size())), body});
}

inline const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

// A format 0 file of one track holding `events` (delta times included) and an end of
// track.
inline Bytes TrackFile(const Bytes& events, std::uint16_t division = 96) {
    return Join({Header(0, 1, division), Chunk("MTrk", Join({events, kEndOfTrack}))});
}

struct Note {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    int key = 0;
};

// The notes as note-on and note-off messages in time order, stops before starts at
// the same tick, every status byte written, as the program's own writer does; on
// channel 1 unless another (0..15) is given.
inline Bytes NoteEvents(const std::vector<Note>& notes, std::uint32_t ticksPerQuarter = 96,
                        std::uint8_t channel = 0) {
    struct Message {
        std::uint64_t tick;
        bool on;
        int key;
    };
    std::vector<Message> messages;
    for (const Note& note : notes) {
        messages.push_back({std::uint64_t{note.start} * ticksPerQuarter / 96, true, note.key});
        messages.push_back({std::uint64_t{note.end} * ticksPerQuarter / 96, false, note.key});
    }
    std::stable_sort(messages.begin(), messages.end(), [](const Message& a, const Message& b) {
        return a.tick != b.tick ? a.tick < b.tick : (!a.on && b.on);
    });
    Bytes out;
    std::uint64_t previous = 0;
    for (const Message& message : messages) {
        const Bytes delta = Vlq(static_cast<std::uint32_t>(message.tick - previous));
        out.insert(out.end(), delta.begin(), delta.end());
        out.push_back(static_cast<std::uint8_t>((message.on ? 0x90 : 0x80) | channel));
        out.push_back(static_cast<std::uint8_t>(message.key));
        out.push_back(80);
        previous = message.tick;
    }
    return out;
}

// Notes given at 96 ticks per quarter note, written as a file of that division.
inline Bytes NotesFile(const std::vector<Note>& notes, std::uint16_t division = 96) {
    return TrackFile(NoteEvents(notes, division), division);
}

// A chord of several keys struck together.
inline std::vector<Note> Chord(std::uint32_t start, std::uint32_t end,
                               std::initializer_list<int> keys) {
    std::vector<Note> notes;
    for (int key : keys) notes.push_back({start, end, key});
    return notes;
}

inline std::vector<Note> Concat(std::initializer_list<std::vector<Note>> parts) {
    std::vector<Note> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline std::string AsText(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace midibytes
