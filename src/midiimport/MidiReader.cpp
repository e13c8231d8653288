#include "midiimport/MidiReader.h"

#include <algorithm>
#include <bitset>
#include <limits>

#include "midiimport/SmfTracks.h"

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

std::optional<std::uint32_t> ByteCursor::U32() {
    if (rest_.size() < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | rest_[i];
    rest_ = rest_.subspan(4);
    return value;
}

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

ByteCursor ByteCursor::Take(std::size_t length) {
    const std::size_t count = std::min(length, rest_.size());
    ByteCursor part(rest_.first(count));
    rest_ = rest_.subspan(count);
    return part;
}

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
