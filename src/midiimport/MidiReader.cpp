/*
 * Recognises and explains MIDI files from their first bytes, and turns a format 0 file into a flat
 * list of note events. ByteCursor reads big-endian integers and variable-length quantities from a
 * span. A failed read returns empty or false. ReadMidiNotes takes the tracks that ReadSmf parses,
 * copies each note in track order, and prints the channel statuses it could not place.
 * LooksLikeMidiFile accepts a head, and DescribeRefusedMidiFile says why a head is refused,
 * checking container tags before the header fields.
 */
#include "midiimport/MidiReader.h"

#include <algorithm>
#include <bitset>
#include <limits>

#include "midiimport/SmfTracks.h"

// Each read returns empty without moving the cursor when too few bytes remain.
std::optional<std::uint8_t> ByteCursor::U8() {
    if (rest_.empty()) return std::nullopt;
    const std::uint8_t value = rest_.front();
    rest_ = rest_.subspan(1);
    return value;
}

std::optional<std::uint16_t> ByteCursor::U16() {
    if (rest_.size() < 2) return std::nullopt;
    const auto value = static_cast<std::uint16_t>((rest_[0] << 8) | rest_[1]);
    rest_ = rest_.subspan(2);
    return value;
}

// Bytes 00 00 01 E0 give 480.
std::optional<std::uint32_t> ByteCursor::U32() {
    if (rest_.size() < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | rest_[i];
    rest_ = rest_.subspan(4);
    return value;
}

// Seven bits are taken from each byte until one has its high bit clear. The sum is held at 2^32
// during the loop so that a long run cannot overflow 64 bits, and it is then clamped to the 32-bit
// maximum. Bytes 81 48 give (1 << 7) | 0x48 = 200. Input with no ending byte returns empty and
// leaves the cursor where it was.
std::optional<std::uint32_t> ByteCursor::Vlq() {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < rest_.size(); ++i) {
        value = std::min((value << 7) | (rest_[i] & 0x7F), kMax + 1);
        if ((rest_[i] & 0x80) == 0) {
            rest_ = rest_.subspan(i + 1);
            return static_cast<std::uint32_t>(std::min(value, kMax));
        }
    }
    return std::nullopt;
}

// A length beyond the rest is clamped, so the part can be shorter than asked and the cursor always
// ends past it.
ByteCursor ByteCursor::Take(std::size_t length) {
    const std::size_t count = std::min(length, rest_.size());
    ByteCursor part(rest_.first(count));
    rest_ = rest_.subspan(count);
    return part;
}

// All or nothing: the cursor does not move when fewer than length bytes remain.
bool ByteCursor::Skip(std::size_t length) {
    if (rest_.size() < length) return false;
    rest_ = rest_.subspan(length);
    return true;
}

bool ByteCursor::Expect(std::string_view tag) {
    if (rest_.size() < tag.size()) return false;
    for (std::size_t i = 0; i < tag.size(); ++i) {
        if (rest_[i] != static_cast<std::uint8_t>(tag[i])) return false;
    }
    rest_ = rest_.subspan(tag.size());
    return true;
}

// Unreadable files and files of any format but 0 give empty. A note that is not a start is stored
// with velocity 0. Each other status is printed in binary, so 0xE0 prints 11100000.
std::optional<std::vector<MidiNoteEvent>> ReadMidiNotes(std::span<const std::uint8_t> file,
                                                        std::ostream& console) {
    const std::optional<SmfFile> smf = ReadSmf(file);
    if (!smf || smf->format != 0) return std::nullopt;
    std::vector<MidiNoteEvent> notes;
    for (const SmfTrack& track : smf->tracks) {
        for (const SmfNote& note : track.notes)
            notes.push_back({note.start, note.tick, note.key, note.start ? note.velocity : 0});
        for (const std::uint8_t status : track.otherChannelStatuses) {
            console << "Unrecognised Event Type: " << std::bitset<8>(status) << "\n";
        }
    }
    return notes;
}

namespace {

bool StartsWith(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text) {
    if (bytes.size() < at + text.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (bytes[at + i] != static_cast<std::uint8_t>(text[i])) return false;
    }
    return true;
}

// Looks at no more than the first 512 bytes. Tab, line feed, vertical tab, form feed and carriage
// return pass, while other control bytes and 0x7F fail.
bool LooksLikeText(std::span<const std::uint8_t> head) {
    if (head.empty()) return false;
    for (const std::uint8_t byte : head.first(std::min<std::size_t>(head.size(), 512))) {
        if (byte < 0x09 || (byte > 0x0D && byte < 0x20) || byte == 0x7F) return false;
    }
    return true;
}

}  // namespace

// An RMID file is known by "RIFF" at byte 0 and "RMID" at byte 8.
bool LooksLikeMidiFile(std::span<const std::uint8_t> head) {
    return StartsWith(head, 0, "MThd") ||
           (StartsWith(head, 0, "RIFF") && StartsWith(head, 8, "RMID"));
}

// Gives an empty string for a complete MThd header with a tick-based division and format 0, 1 or
// 2.
std::string DescribeRefusedMidiFile(std::span<const std::uint8_t> head) {
    constexpr std::size_t kHeaderSize = 14;
    if (head.empty()) return "the file is empty";
    if (head.size() < kHeaderSize) {
        const std::string_view magic = "MThd";
        const std::size_t compared = std::min(head.size(), magic.size());
        // A head shorter than 14 bytes that matches the start of "MThd", such as the two bytes
        // "MT", counts as a cut header.
        if (StartsWith(head, 0, magic.substr(0, compared))) {
            return "the MIDI file ends inside its 14-byte header";
        }
    }
    if (StartsWith(head, 0, "RIFF")) {
        if (StartsWith(head, 8, "WAVE")) return "this is a WAV audio file, not a MIDI file";
        if (StartsWith(head, 8, "sfbk")) return "this is a SoundFont, not a MIDI file";
        if (StartsWith(head, 8, "RMID")) {
            return "this is an RMID file: a MIDI file inside a RIFF wrapper; save it as a "
                   "plain format 0 MIDI file (.mid) first";
        }
        return "this is a RIFF file, not a MIDI file";
    }
    if (StartsWith(head, 0, "MThd") && head.size() >= 14) {
        // The format is bytes 8 and 9, big-endian. The high bit of byte 12 marks a division in
        // SMPTE frames.
        const int format = head[8] << 8 | head[9];
        if ((head[12] & 0x80) != 0) {
            return "this MIDI file counts time in SMPTE frames, not in beats; save it with "
                   "ticks per quarter note first";
        }
        if (format > 2) {
            return "this MIDI file declares format " + std::to_string(format) +
                   ", which no standard defines (0, 1 or 2)";
        }
        return {};
    }
    if (StartsWith(head, 0, "OggS")) return "this is an Ogg audio file, not a MIDI file";
    if (StartsWith(head, 0, "fLaC")) return "this is a FLAC audio file, not a MIDI file";
    if (StartsWith(head, 0, "ID3")) return "this is an MP3 audio file, not a MIDI file";
    if (LooksLikeText(head)) {
        return "this is a text file, not a MIDI file (a command file is rendered without -m)";
    }
    return "this is not a MIDI file: it does not start with \"MThd\"";
}
