/*
 * Validates the MIDI bytes the renderer writes without relying on the writer. CheckWrittenFile
 * walks a single-track file and CheckWrittenBandFile a multi-track one, both through the private
 * Reader cursor. Each returns an empty string when every rule holds, otherwise a message naming
 * the first fault found. The single-track check requires a fixed order at tick 0 (track name, time
 * signature, optional tempo, optional program change), then note messages on channel 1 and the
 * allowed meta events, and can hand back the notes as Rows. Rows and Describe turn event lists
 * into comparable rows and printable text for failure messages.
 */
#include "render/WrittenFileCheck.h"

#include <array>
#include <sstream>

namespace rendertest {

// A row counts as on only when the high nibble of the status equals kNoteOn, so the channel bits
// are ignored and any other status reads as off.
std::vector<Row> Rows(const EventList& events) {
    std::vector<Row> rows;
    for (const NoteEvent& event : events) {
        rows.push_back(
            Row{event.tick, event.key, (event.status & 0xF0) == kNoteOn, event.velocity});
    }
    return rows;
}

// Each row prints as "{tick, key, on|off, velocity} " with a trailing space, so a failure message
// can show a whole list on one line.
std::string Describe(const std::vector<Row>& rows) {
    std::ostringstream text;
    for (const Row& row : rows) {
        text << "{" << row.tick << ", " << row.key << ", " << (row.on ? "on" : "off") << ", "
             << row.velocity << "} ";
    }
    return text.str();
}

namespace {

// Forward cursor over a byte buffer that it only references, so the buffer must outlive it. A
// failed read leaves the position wherever the failure stopped, which is why callers save Position
// and Rewind before trying another pattern.
class Reader {
public:
    explicit Reader(const Bytes& bytes) : bytes_(bytes) {}
    bool AtEnd() const { return pos_ >= bytes_.size(); }
    std::size_t Position() const { return pos_; }
    void Rewind(std::size_t position) { pos_ = position; }
    bool Byte(std::uint8_t& out) {
        if (pos_ >= bytes_.size()) return false;
        out = bytes_[pos_++];
        return true;
    }
    // Reads a MIDI variable-length quantity of at most four bytes: seven bits per byte, with the
    // high bit set on every byte but the last. For example, 0x81 0x00 gives 128. Needing a fifth
    // byte, or running out of data, gives false.
    bool Vlq(std::uint32_t& out) {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b = 0;
            if (!Byte(b)) return false;
            out = (out << 7) | (b & 0x7F);
            if ((b & 0x80) == 0) return true;
        }
        return false;
    }
    // Consumes bytes while they match. On the first mismatch it returns false with that byte
    // already consumed.
    bool Expect(std::initializer_list<std::uint8_t> expected) {
        for (std::uint8_t e : expected) {
            std::uint8_t b = 0;
            if (!Byte(b) || b != e) return false;
        }
        return true;
    }

private:
    const Bytes& bytes_;
    std::size_t pos_ = 0;
};

// A metre a command file can give: 4/4 with the bytes it always had, or N 1..16 over 2, 4,
// 8 or 16.
bool CommandFileMetre(std::uint8_t beats, std::uint8_t power, std::uint8_t clocks) {
    // power is the exponent of the denominator, so 6/8 is beats 6, power 3. 4/4 must carry exactly
    // the clocks byte 0x24, while any other metre only needs a nonzero clocks byte.
    return beats == 4 && power == 2
               ? clocks == 0x24
               : beats >= 1 && beats <= 16 && power >= 1 && power <= 4 && clocks != 0;
}

// micros is microseconds per quarter note: 60000000 / 150000 = 400 and 60000000 / 3000000 = 20,
// with both ends allowed.
bool TempoInRange(std::uint32_t micros) {
    // 400 to 20 quarter notes a minute.
    return micros >= 150000 && micros <= 3000000;
}

// What a song's form changes within the track, after its 0xFF: a time signature, a key
// signature or a tempo, each as the start of the track writes it.
std::string CheckFormChange(Reader& in) {
    std::uint8_t kind = 0;
    std::uint32_t size = 0;
    if (!in.Byte(kind) || !in.Vlq(size)) return "bad meta event";
    // Only time signature (0x58), key signature (0x59) and tempo (0x51) are allowed, each with its
    // fixed length. Any other kind maps to 0 and is refused.
    const std::uint32_t expected = kind == 0x58 ? 4 : kind == 0x59 ? 2 : kind == 0x51 ? 3 : 0;
    if (expected == 0) return "unexpected meta event";
    if (size != expected) return "meta event of the wrong length";
    // Holds at most four bytes. The length check above keeps size at 4 or less, so the loop cannot
    // write past the array.
    std::array<std::uint8_t, 4> data{};
    for (std::uint32_t i = 0; i < size; ++i) {
        if (!in.Byte(data[i])) return "truncated meta event";
    }
    if (kind == 0x58 && (!CommandFileMetre(data[0], data[1], data[2]) || data[3] != 8)) {
        return "time signature outside the metres of a command file";
    }
    if (kind == 0x59) {
        // The first key-signature byte is a signed count, negative for flats, within -7..7. The
        // second, 0 or 1, selects major or minor.
        const auto sharps = static_cast<std::int8_t>(data[0]);
        if (sharps < -7 || sharps > 7 || data[1] > 1) return "key signature out of range";
    }
    if (kind == 0x51 &&
        !TempoInRange((std::uint32_t{data[0]} << 16) | (std::uint32_t{data[1]} << 8) | data[2])) {
        return "tempo outside 20-400";
    }
    return "";
}

}  // namespace

std::string CheckWrittenFile(const Bytes& file, std::vector<Row>* notes) {
    Reader in(file);
    // Requires format 0, one track and 96 ticks per quarter note, followed by the track chunk's
    // tag; any other header is refused.
    if (!in.Expect({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'})) {
        return "bad header";
    }
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint8_t b = 0;
        if (!in.Byte(b)) return "truncated length";
        length = (length << 8) | b;
    }
    // The length must count every byte after the 22 read so far (14 of header, 4 of tag, 4 of
    // length). Reaching here means those 22 bytes exist, so the subtraction cannot wrap.
    if (length != file.size() - 22) return "track length does not match the data";
    std::uint32_t delta = 0;
    std::uint8_t b = 0;
    // The first event must be the track name at delta 0. Its text is skipped without checks.
    if (!in.Vlq(delta) || delta != 0 || !in.Expect({0xFF, 0x03})) return "no track name first";
    std::uint32_t nameLength = 0;
    if (!in.Vlq(nameLength)) return "bad name length";
    for (std::uint32_t i = 0; i < nameLength; ++i) {
        if (!in.Byte(b)) return "truncated name";
    }
    // The time signature: 4/4 with the bytes it always had, or another metre a command
    // file can give (N 1..16 over 2, 4, 8 or 16), then at most one tempo.
    std::uint8_t beats = 0;
    std::uint8_t power = 0;
    std::uint8_t clocks = 0;
    // The time signature must follow the name, also at delta 0, and its last byte must be 8.
    if (!in.Expect({0x00, 0xFF, 0x58, 0x04}) || !in.Byte(beats) || !in.Byte(power) ||
        !in.Byte(clocks) || !in.Expect({0x08})) {
        return "no time signature";
    }
    if (!CommandFileMetre(beats, power, clocks)) {
        return "time signature outside the metres of a command file";
    }
    const std::size_t afterMetre = in.Position();
    // A tempo is optional. If the next bytes are not a delta-0 tempo event, the position goes back
    // to afterMetre so they can be read as whatever follows.
    if (in.Expect({0x00, 0xFF, 0x51, 0x03})) {
        std::uint32_t micros = 0;
        for (int i = 0; i < 3; ++i) {
            if (!in.Byte(b)) return "truncated tempo";
            micros = (micros << 8) | b;
        }
        if (!TempoInRange(micros)) return "tempo outside 20-400";
    } else {
        in.Rewind(afterMetre);
    }
    // +Program: one program change on channel 1 before the first note.
    const std::size_t afterTempo = in.Position();
    // The program change follows the same optional pattern: status 0xC0 at delta 0, so channel 1
    // only, and only in this slot before the event loop.
    if (in.Expect({0x00, 0xC0})) {
        if (!in.Byte(b)) return "truncated program change";
        if (b > 127) return "program above 127";
    } else {
        in.Rewind(afterTempo);
    }

    // Marks keys with an unmatched note-on. Each message must flip its key's state.
    std::array<bool, 128> sounding{};
    // Absolute tick of the current event, the running sum of the deltas read so far.
    std::int64_t tick = 0;
    while (true) {
        if (!in.Vlq(delta)) return "bad delta";
        tick += delta;
        std::uint8_t status = 0;
        if (!in.Byte(status)) return "truncated event";
        // Every event must carry its own status byte. Running status is not accepted, because a
        // data byte in this position fails the note check below.
        if (status == 0xFF) {
            const std::size_t meta = in.Position();
            // End of track (0x2F, length 0) ends the loop. Anything else rewinds, so the marker
            // and form-change checks can read the meta type themselves.
            if (in.Expect({0x2F, 0x00})) break;
            in.Rewind(meta);
            // A marker names the chord that starts there (+ChordMarkers, or a voicing
            // whose keys alone would be heard as another chord).
            if (in.Expect({0x06})) {
                std::uint32_t size = 0;
                // A marker must be nonempty and made only of printable ASCII, 0x20 to 0x7E.
                if (!in.Vlq(size) || size == 0) return "bad marker";
                for (std::uint32_t i = 0; i < size; ++i) {
                    if (!in.Byte(b)) return "truncated marker";
                    if (b < 0x20 || b > 0x7E) return "marker is no chord name";
                }
                continue;
            }
            in.Rewind(meta);
            // A song's sections and change lines change metre, key and tempo mid-track.
            if (std::string fault = CheckFormChange(in); !fault.empty()) return fault;
            continue;
        }
        std::uint8_t key = 0;
        std::uint8_t velocity = 0;
        // Only note-off and note-on on channel 1 pass here. A program change outside its slot
        // before the loop, or any message on another channel, fails.
        if (status != 0x90 && status != 0x80) return "status is not a note message on channel 1";
        if (!in.Byte(key) || !in.Byte(velocity)) return "truncated note";
        if (key > 127 || velocity > 127) return "data byte above 127";
        const bool on = status == 0x90;
        // A note-on with velocity 0 is refused outright rather than read as a release.
        if (on && velocity == 0) return "note-on with velocity 0";
        // Catches both pairing faults with one comparison: a note-on while the key sounds, or a
        // note-off while it is silent. The message reads, for example, "note-off while silent, key
        // 60 at tick 48".
        if (on == sounding[key]) {
            return std::string(on ? "note-on while sounding" : "note-off while silent") + ", key " +
                   std::to_string(key) + " at tick " + std::to_string(tick);
        }
        sounding[key] = on;
        if (notes != nullptr) notes->push_back(Row{static_cast<int>(tick), key, on, velocity});
    }
    // The end-of-track event must be the last byte of the file, and no key may still be sounding.
    if (!in.AtEnd()) return "bytes after end of track";
    for (std::size_t key = 0; key < sounding.size(); ++key) {
        if (sounding[key]) return "key " + std::to_string(key) + " left sounding";
    }
    return "";
}

namespace {

// One track chunk of a band file from `in`: a name, then the conductor's time signature,
// tempo and markers, or a part's program change and notes, all on `channel`.
std::string CheckBandTrack(Reader& in, bool conductor, int& channel) {
    // Unlike the single-track check, the chunk length is not compared with the file size but used
    // to find where this chunk must end, which is checked after its end-of-track event. Deltas are
    // read but not summed, so faults carry no tick.
    if (!in.Expect({'M', 'T', 'r', 'k'})) return "no track chunk";
    std::uint32_t length = 0;
    std::uint8_t b = 0;
    for (int i = 0; i < 4; ++i) {
        if (!in.Byte(b)) return "truncated length";
        length = (length << 8) | b;
    }
    const std::size_t end = in.Position() + length;
    std::uint32_t delta = 0;
    if (!in.Vlq(delta) || delta != 0 || !in.Expect({0xFF, 0x03})) return "no track name first";
    std::uint32_t nameLength = 0;
    if (!in.Vlq(nameLength)) return "bad name length";
    for (std::uint32_t i = 0; i < nameLength; ++i) {
        if (!in.Byte(b)) return "truncated name";
    }
    std::array<bool, 128> sounding{};
    // Stays -1 until the first channel message, so a track with none, such as the conductor,
    // reports -1. Every later channel message must use the same channel.
    channel = -1;
    while (true) {
        if (!in.Vlq(delta)) return "bad delta";
        std::uint8_t status = 0;
        if (!in.Byte(status)) return "truncated event";
        if (status == 0xFF) {
            std::uint8_t kind = 0;
            std::uint32_t size = 0;
            if (!in.Byte(kind) || !in.Vlq(size)) return "bad meta event";
            // Meta data is skipped without checks here; only its kind is judged.
            for (std::uint32_t i = 0; i < size; ++i) {
                if (!in.Byte(b)) return "truncated meta event";
            }
            if (kind == 0x2F) break;
            // The conductor may carry time signature, tempo, key signature and markers. A part may
            // carry no meta event except the end of track, not even a second name.
            if (!conductor || (kind != 0x58 && kind != 0x51 && kind != 0x59 && kind != 0x06)) {
                return "unexpected meta event";
            }
            continue;
        }
        if (conductor) return "a note in the conductor track";
        const int own = status & 0x0F;
        if (channel >= 0 && own != channel) return "two channels in one track";
        channel = own;
        // A program change may come anywhere in a part, as long as it is on the track's channel.
        if ((status & 0xF0) == 0xC0) {
            if (!in.Byte(b) || b > 127) return "bad program change";
            continue;
        }
        std::uint8_t key = 0;
        std::uint8_t velocity = 0;
        if ((status & 0xF0) != 0x90 && (status & 0xF0) != 0x80) return "not a note message";
        if (!in.Byte(key) || !in.Byte(velocity)) return "truncated note";
        if (key > 127 || velocity > 127) return "data byte above 127";
        const bool on = (status & 0xF0) == 0x90;
        if (on && velocity == 0) return "note-on with velocity 0";
        if (on == sounding[key]) return on ? "note-on while sounding" : "note-off while silent";
        sounding[key] = on;
    }
    // The end-of-track event must close the chunk exactly at the length its header gave.
    if (in.Position() != end) return "track length does not match the data";
    for (const bool left : sounding) {
        if (left) return "a key left sounding";
    }
    return "";
}

}  // namespace

std::string CheckWrittenBandFile(const Bytes& file) {
    Reader in(file);
    // Requires format 1 and a high byte of 0 in the track count, so at most 255 tracks; the low
    // byte is read next.
    if (!in.Expect({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0})) return "bad header";
    std::uint8_t tracks = 0;
    // Requires at least a conductor and one part, then 96 ticks per quarter note.
    if (!in.Byte(tracks) || tracks < 2 || !in.Expect({0, 96})) return "bad header";
    std::vector<int> channels;
    for (int track = 0; track < tracks; ++track) {
        int channel = -1;
        // The first track is checked as the conductor. Faults carry the 1-based track number, as
        // in "track 2: two channels in one track".
        const std::string fault = CheckBandTrack(in, track == 0, channel);
        if (!fault.empty()) return "track " + std::to_string(track + 1) + ": " + fault;
        // A part with no channel message claims no channel.
        if (channel >= 0) channels.push_back(channel);
    }
    if (!in.AtEnd()) return "bytes after the last track";
    // Pairwise check that no two parts share a channel.
    for (std::size_t i = 0; i < channels.size(); ++i) {
        for (std::size_t j = i + 1; j < channels.size(); ++j) {
            if (channels[i] == channels[j]) return "two tracks on one channel";
        }
    }
    return "";
}

}  // namespace rendertest
