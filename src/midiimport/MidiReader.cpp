#include "midiimport/MidiReader.h"

#include <algorithm>
#include <bitset>
#include <limits>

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

namespace {

constexpr std::uint8_t kMetaEvent = 0xFF;
constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
constexpr std::uint8_t kSysEx = 0xF0;
constexpr std::uint8_t kSysExContinued = 0xF7;
constexpr int kImportTicksPerQuarter = 96;

// Data bytes after a status byte, as the MIDI standard gives them. The system common
// messages cannot stand in a file, but counting their bytes keeps a stray one from
// turning its data into events.
int DataByteCount(std::uint8_t status) {
    switch (status & 0xF0) {
        case 0xC0:
        case 0xD0:
            return 1;
        case 0xF0:
            return status == 0xF1 || status == 0xF3 ? 1 : status == 0xF2 ? 2 : 0;
        default:
            return 2;
    }
}

// Converts the file's ticks to the import's 96 per quarter note, rounded to the nearest
// tick, so a file written at 480 gives the columns of the same music written at 96.
class TickScale {
public:
    explicit TickScale(std::uint16_t division) : division_(division) {}

    std::uint32_t Scale(std::uint64_t fileTicks) const {
        const std::uint64_t scaled =
            (fileTicks * kImportTicksPerQuarter + division_ / 2) / division_;
        return static_cast<std::uint32_t>(
            std::min<std::uint64_t>(scaled, std::numeric_limits<std::uint32_t>::max()));
    }

private:
    std::uint64_t division_;
};

// A track ends at its end-of-track event, at the end of its chunk, or at the first
// message that the chunk cuts off; notes read before stay.
void ReadTrack(ByteCursor track, const TickScale& scale, std::vector<MidiNoteEvent>& notes,
               std::ostream& console) {
    // Far above any time that fits in 32 bits at 96 ticks per quarter note, and far
    // below an overflow of the scaling.
    constexpr std::uint64_t kTimeCeiling = std::uint64_t{1} << 48;
    std::uint64_t fileTicks = 0;
    std::uint8_t runningStatus = 0;
    while (!track.Empty()) {
        const std::optional<std::uint32_t> delta = track.Vlq();
        const std::optional<std::uint8_t> first = track.U8();
        if (!delta || !first) return;
        fileTicks = std::min(fileTicks + *delta, kTimeCeiling);

        if (*first == kMetaEvent) {
            runningStatus = 0;
            const std::optional<std::uint8_t> type = track.U8();
            const std::optional<std::uint32_t> length = track.Vlq();
            if (!type || !length || !track.Skip(*length)) return;
            if (*type == kMetaEndOfTrack) return;
            continue;
        }
        if (*first == kSysEx || *first == kSysExContinued) {
            runningStatus = 0;
            const std::optional<std::uint32_t> length = track.Vlq();
            if (!length || !track.Skip(*length)) return;
            continue;
        }

        std::uint8_t status = *first;
        std::uint8_t data[2] = {0, 0};
        int dataIndex = 0;
        if (status < 0x80) {
            // A data byte: the message repeats the previous channel status. Without
            // one the length of what follows is unknown.
            if (runningStatus == 0) return;
            status = runningStatus;
            data[dataIndex++] = *first;
        }
        for (; dataIndex < DataByteCount(status); ++dataIndex) {
            const std::optional<std::uint8_t> byte = track.U8();
            // A byte with its top bit set is a status byte: the message before it is
            // cut off, and reading it as a note number would invent notes above 127.
            if (!byte || *byte >= 0x80) return;
            data[dataIndex] = *byte;
        }
        runningStatus = status < 0xF0 ? status : 0;

        const int kind = status & 0xF0;
        if (kind == 0x80 || kind == 0x90) {
            const bool start = kind == 0x90 && data[1] != 0;
            notes.push_back({start, scale.Scale(fileTicks), data[0], start ? data[1] : 0});
        } else if (kind != 0xF0) {
            console << "Unrecognised Event Type: " << std::bitset<8>(status) << "\n";
        }
    }
}

}  // namespace

std::optional<std::vector<MidiNoteEvent>> ReadMidiNotes(std::span<const std::uint8_t> file,
                                                        std::ostream& console) {
    ByteCursor cursor(file);
    if (!cursor.Expect("MThd")) return std::nullopt;
    const std::optional<std::uint32_t> headerLength = cursor.U32();
    const std::optional<std::uint16_t> format = cursor.U16();
    const std::optional<std::uint16_t> trackCount = cursor.U16();
    const std::optional<std::uint16_t> division = cursor.U16();
    // A division with the top bit set counts timecode frames, not quarter notes.
    if (!headerLength || format != 0 || !trackCount || !division || *division == 0 ||
        (*division & 0x8000) != 0)
        return std::nullopt;
    // A longer header may carry fields added to the format later.
    constexpr std::uint32_t kHeaderFieldBytes = 6;
    if (*headerLength > kHeaderFieldBytes) cursor.Take(*headerLength - kHeaderFieldBytes);

    const TickScale scale(*division);
    std::vector<MidiNoteEvent> notes;
    int tracksRead = 0;
    while (tracksRead < *trackCount && !cursor.Empty()) {
        const bool isTrack = cursor.Expect("MTrk");
        if (!isTrack && !cursor.Skip(4)) break;
        const std::optional<std::uint32_t> length = cursor.U32();
        if (!length) break;
        ByteCursor chunk = cursor.Take(*length);
        // Chunks of other kinds are skipped whole, as the file format asks of readers.
        if (!isTrack) continue;
        ReadTrack(chunk, scale, notes, console);
        ++tracksRead;
    }
    return notes;
}
