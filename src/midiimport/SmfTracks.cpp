#include "midiimport/SmfTracks.h"

#include <algorithm>
#include <limits>

#include "midiimport/MidiReader.h"

namespace {

constexpr std::uint8_t kMetaEvent = 0xFF;
constexpr std::uint8_t kMetaTrackName = 0x03;
constexpr std::uint8_t kMetaMarker = 0x06;
// Longer texts are no chord name: they are not kept.
constexpr std::size_t kMaxMarkerBytes = 64;
constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
constexpr std::uint8_t kMetaTempo = 0x51;
constexpr std::uint8_t kMetaTimeSignature = 0x58;
constexpr std::uint8_t kSysEx = 0xF0;
constexpr std::uint8_t kSysExContinued = 0xF7;
constexpr std::uint8_t kSustainPedal = 64;
constexpr int kImportTicksPerQuarter = 96;
constexpr int kHighestFormat = 2;
// A longer name is cut: it ends up as one parameter line.
constexpr std::size_t kMaxTrackNameBytes = 200;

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

SkippedKind KindOf(std::uint8_t status) {
    switch (status & 0xF0) {
        case 0xA0:
            return SkippedKind::KeyPressure;
        case 0xB0:
            return SkippedKind::ControlChange;
        case 0xC0:
            return SkippedKind::ProgramChange;
        case 0xD0:
            return SkippedKind::ChannelPressure;
        default:
            return SkippedKind::PitchBend;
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

std::uint32_t BigEndian(ByteCursor bytes, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value = (value << 8) | bytes.U8().value_or(0);
    return value;
}

void ReadMeta(std::uint8_t type, ByteCursor data, std::uint32_t tick, SmfTrack& track, SmfFile& smf,
              bool& named) {
    if (type == kMetaTrackName && !named) {
        named = true;
        while (!data.Empty() && track.name.size() < kMaxTrackNameBytes) {
            track.name.push_back(static_cast<char>(*data.U8()));
        }
    } else if (type == kMetaMarker && data.Size() <= kMaxMarkerBytes) {
        std::string text;
        while (!data.Empty()) text.push_back(static_cast<char>(*data.U8()));
        smf.markers.push_back({tick, std::move(text)});
    } else if (type == kMetaTempo) {
        smf.tempo.AddTempo(tick, BigEndian(data, 3));
    } else if (type == kMetaTimeSignature) {
        const int numerator = data.U8().value_or(0);
        const int denominatorPower = data.U8().value_or(0);
        smf.tempo.AddMetre(tick, numerator, denominatorPower);
    }
}

// A track ends at its end-of-track event, at the end of its chunk, or at the first
// message that the chunk cuts off; events read before stay.
void ReadTrack(ByteCursor chunk, const TickScale& scale, SmfTrack& track, SmfFile& smf) {
    // Far above any time that fits in 32 bits at 96 ticks per quarter note, and far
    // below an overflow of the scaling.
    constexpr std::uint64_t kTimeCeiling = std::uint64_t{1} << 48;
    std::uint64_t fileTicks = 0;
    std::uint8_t runningStatus = 0;
    bool named = false;
    while (!chunk.Empty()) {
        const std::optional<std::uint32_t> delta = chunk.Vlq();
        const std::optional<std::uint8_t> first = chunk.U8();
        if (!delta || !first) return;
        fileTicks = std::min(fileTicks + *delta, kTimeCeiling);
        const std::uint32_t tick = scale.Scale(fileTicks);
        track.endTick = tick;

        if (*first == kMetaEvent) {
            runningStatus = 0;
            const std::optional<std::uint8_t> type = chunk.U8();
            const std::optional<std::uint32_t> length = chunk.Vlq();
            if (!type || !length) return;
            ByteCursor data = chunk.Take(*length);
            if (data.Size() < *length) return;
            if (*type == kMetaEndOfTrack) return;
            ReadMeta(*type, data, tick, track, smf, named);
            continue;
        }
        if (*first == kSysEx || *first == kSysExContinued) {
            runningStatus = 0;
            const std::optional<std::uint32_t> length = chunk.Vlq();
            if (!length || !chunk.Skip(*length)) return;
            ++smf.skipped[static_cast<std::size_t>(SkippedKind::SystemExclusive)];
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
            const std::optional<std::uint8_t> byte = chunk.U8();
            // A byte with its top bit set is a status byte: the message before it is
            // cut off, and reading it as a note number would invent notes above 127.
            if (!byte || *byte >= 0x80) return;
            data[dataIndex] = *byte;
        }
        runningStatus = status < 0xF0 ? status : 0;

        const int kind = status & 0xF0;
        const auto channel = static_cast<std::uint8_t>(status & 0x0F);
        if (kind == 0x80 || kind == 0x90) {
            const bool start = kind == 0x90 && data[1] != 0;
            track.notes.push_back({tick, channel, data[0], data[1], start});
        } else if (kind != 0xF0) {
            track.otherChannelStatuses.push_back(status);
            ++smf.skipped[static_cast<std::size_t>(KindOf(status))];
            if (kind == 0xB0 && data[0] == kSustainPedal) {
                ++smf.sustainPedalMessages;
                track.pedals.push_back({tick, channel, data[1] >= 64});
            }
        }
    }
}

}  // namespace

std::optional<SmfFile> ReadSmf(std::span<const std::uint8_t> file) {
    ByteCursor cursor(file);
    if (!cursor.Expect("MThd")) return std::nullopt;
    const std::optional<std::uint32_t> headerLength = cursor.U32();
    const std::optional<std::uint16_t> format = cursor.U16();
    const std::optional<std::uint16_t> trackCount = cursor.U16();
    const std::optional<std::uint16_t> division = cursor.U16();
    // A division with the top bit set counts timecode frames, not quarter notes.
    if (!headerLength || !format || *format > kHighestFormat || !trackCount || !division ||
        *division == 0 || (*division & 0x8000) != 0)
        return std::nullopt;
    // A longer header may carry fields added to the format later.
    constexpr std::uint32_t kHeaderFieldBytes = 6;
    if (*headerLength > kHeaderFieldBytes) cursor.Take(*headerLength - kHeaderFieldBytes);

    SmfFile smf;
    smf.format = *format;
    const TickScale scale(*division);
    while (smf.tracks.size() < *trackCount && !cursor.Empty()) {
        const bool isTrack = cursor.Expect("MTrk");
        if (!isTrack && !cursor.Skip(4)) break;
        const std::optional<std::uint32_t> length = cursor.U32();
        if (!length) break;
        ByteCursor chunk = cursor.Take(*length);
        // Chunks of other kinds are skipped whole, as the file format asks of readers.
        if (!isTrack) continue;
        ReadTrack(chunk, scale, smf.tracks.emplace_back(), smf);
    }
    smf.tempo.Finish();
    std::stable_sort(smf.markers.begin(), smf.markers.end(),
                     [](const SmfMarker& a, const SmfMarker& b) { return a.tick < b.tick; });
    return smf;
}
