/*
 * Turns a synthesizer request into one flat byte message and back: the magic text, the mode byte,
 * program, tempo, the sound font's length and bytes, the event count, then seven bytes per event,
 * every 32-bit value least significant byte first. Writer fills a buffer that EncodeSynthRequest
 * has already sized exactly. Reader walks the received bytes from the front, and each get fails
 * rather than reading past the end, so DecodeSynthRequest can refuse a message that is short, long
 * or mislabelled.
 */
#include "app/SynthRequest.h"

#include <string_view>

namespace {

constexpr std::string_view kMagic = "VXS2";
// tick (4 bytes), key, status, velocity.
constexpr std::size_t kEventBytes = 7;

// Fills a buffer sized for the whole request from the front.
class Writer {
public:
    explicit Writer(Bytes& out) : out_(out) {}

    // Least significant byte first: 0x00000201 goes out as 01 02 00 00.
    void Put32(std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) Put8(static_cast<std::uint8_t>(value >> shift));
    }
    void Put8(std::uint8_t value) { out_[at_++] = value; }
    void PutText(std::string_view text) {
        for (char c : text) Put8(static_cast<std::uint8_t>(c));
    }

private:
    Bytes& out_;
    std::size_t at_ = 0;
};

// Reads from the front of the bytes it is given, refusing to run past their end.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Rebuilds the value from the highest byte down, so 01 02 00 00 reads back as 513; the size
    // check is a difference, so at_ never has to pass the end.
    bool Get32(std::uint32_t& value) {
        if (bytes_.size() - at_ < 4) return false;
        value = 0;
        for (int i = 3; i >= 0; --i) {
            value = value << 8 | bytes_[at_ + static_cast<std::size_t>(i)];
        }
        at_ += 4;
        return true;
    }
    bool Get8(std::uint8_t& value) {
        if (at_ == bytes_.size()) return false;
        value = bytes_[at_++];
        return true;
    }
    bool GetText(std::size_t size, std::string& text) {
        if (bytes_.size() - at_ < size) return false;
        text.assign(reinterpret_cast<const char*>(bytes_.data() + at_), size);
        at_ += size;
        return true;
    }
    std::size_t Left() const { return bytes_.size() - at_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

}  // namespace

Bytes EncodeSynthRequest(const EventList& events, int program, int tempoHundredths,
                         const std::string& soundFont, SynthMode mode) {
    // The 17 bytes hold the mode (1) and the program, tempo, sound-font length and event count (4
    // each), so every Put lands inside the buffer and the last one fills it.
    Bytes out(kMagic.size() + 17 + soundFont.size() + events.size() * kEventBytes);
    Writer writer(out);
    writer.PutText(kMagic);
    writer.Put8(static_cast<std::uint8_t>(mode));
    writer.Put32(static_cast<std::uint32_t>(program));
    writer.Put32(static_cast<std::uint32_t>(tempoHundredths));
    writer.Put32(static_cast<std::uint32_t>(soundFont.size()));
    writer.PutText(soundFont);
    writer.Put32(static_cast<std::uint32_t>(events.size()));
    for (const NoteEvent& event : events) {
        writer.Put32(static_cast<std::uint32_t>(event.tick));
        writer.Put8(event.key);
        writer.Put8(event.status);
        writer.Put8(event.velocity);
    }
    return out;
}

std::optional<SynthRequest> DecodeSynthRequest(std::span<const std::uint8_t> bytes) {
    Reader reader(bytes);
    std::string magic;
    std::uint8_t mode = 0;
    std::uint32_t program = 0;
    std::uint32_t tempo = 0;
    std::uint32_t nameSize = 0;
    std::uint32_t count = 0;
    SynthRequest request;
    // Left() must equal the event bytes exactly, so trailing or missing bytes refuse the whole
    // request; a mode above PlayLoop is refused before the cast below.
    if (!reader.GetText(kMagic.size(), magic) || magic != kMagic || !reader.Get8(mode) ||
        mode > static_cast<std::uint8_t>(SynthMode::PlayLoop) || !reader.Get32(program) ||
        !reader.Get32(tempo) || !reader.Get32(nameSize) ||
        !reader.GetText(nameSize, request.soundFont) || !reader.Get32(count) ||
        reader.Left() != std::size_t{count} * kEventBytes) {
        return std::nullopt;
    }
    request.mode = static_cast<SynthMode>(mode);
    request.program = static_cast<int>(program);
    request.tempoHundredths = static_cast<int>(tempo);
    request.events.resize(count);
    // The exact length was checked above, so each of these gets succeeds and needs no test.
    for (NoteEvent& event : request.events) {
        std::uint32_t tick = 0;
        reader.Get32(tick);
        event.tick = static_cast<decltype(event.tick)>(tick);
        reader.Get8(event.key);
        reader.Get8(event.status);
        reader.Get8(event.velocity);
    }
    return request;
}
