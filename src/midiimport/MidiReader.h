#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

// Reads the note messages of a format 0 Standard MIDI File for chord import. Every read
// goes through a ByteCursor, so malformed lengths can cut a track short but never
// reach outside the file, and nothing is allocated by a length the file declares.

// A view of bytes that is consumed from the front. A read that does not fit gives
// nothing and leaves the cursor where it was.
class ByteCursor {
public:
    explicit ByteCursor(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

    bool Empty() const { return rest_.empty(); }
    std::size_t Size() const { return rest_.size(); }
    std::optional<std::uint8_t> U8();
    std::optional<std::uint16_t> U16();  // big-endian
    std::optional<std::uint32_t> U32();  // big-endian
    // Seven bits per byte, most significant group first, any number of bytes; values
    // beyond 32 bits read as 0xFFFFFFFF. Nothing when the last byte is missing.
    std::optional<std::uint32_t> Vlq();
    // The next `length` bytes as a cursor of their own, cut at the end of the data;
    // this cursor moves past them.
    ByteCursor Take(std::size_t length);
    // False, and nothing skipped, when fewer than `length` bytes are left.
    bool Skip(std::size_t length);
    // True, and the bytes consumed, when the data continues with `tag`.
    bool Expect(std::string_view tag);

private:
    std::span<const std::uint8_t> rest_;
};

struct MidiNoteEvent {
    bool start = false;      // note-on with a velocity above 0; otherwise a note stop
    std::uint32_t tick = 0;  // from the start of its track, at 96 ticks per quarter note
    int note = 0;
    int velocity = 0;  // of a start; 0 for a stop

    bool operator==(const MidiNoteEvent&) const = default;
};

inline constexpr std::string_view kInvalidMidiFileText =
    "MIDI file invalid for this operation. Only single-track MIDI files can be used.";

// What a file the import refuses as kInvalidMidiFileText is, for the note after that
// message, from its first bytes: a WAV file, a SoundFont, text, an RMID wrapper, a MIDI file
// timed in SMPTE frames or of no standard format. Empty when nothing more can be said.
std::string DescribeRefusedMidiFile(std::span<const std::uint8_t> head);

// Whether the bytes start like a Standard MIDI File or an RMID file holding one.
bool LooksLikeMidiFile(std::span<const std::uint8_t> head);

// The note starts and stops of every track in file order. Other channel messages
// write "Unrecognised Event Type: " and their status bits to `console`. Nothing when
// the data is no format 0 file or its division counts timecode frames.
std::optional<std::vector<MidiNoteEvent>> ReadMidiNotes(std::span<const std::uint8_t> file,
                                                        std::ostream& console);
