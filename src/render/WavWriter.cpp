#include "render/WavWriter.h"

#include <cassert>
#include <string_view>

namespace {

void AppendTag(Bytes& out, std::string_view tag) {
    for (const char c : tag) out.push_back(static_cast<std::uint8_t>(c));
}

void AppendU16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void AppendU32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
    }
}

}  // namespace

Bytes EncodeWav(const std::vector<std::int16_t>& samples, std::uint32_t sampleRate,
                std::uint16_t channels) {
    assert(channels > 0 && samples.size() % channels == 0);
    constexpr std::uint16_t kBytesPerSample = 2;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * kBytesPerSample);
    Bytes out;
    out.reserve(44 + dataBytes);
    AppendTag(out, "RIFF");
    AppendU32(out, 36 + dataBytes);
    AppendTag(out, "WAVE");
    AppendTag(out, "fmt ");
    AppendU32(out, 16);
    AppendU16(out, 1);  // PCM
    AppendU16(out, channels);
    AppendU32(out, sampleRate);
    AppendU32(out, sampleRate * channels * kBytesPerSample);
    AppendU16(out, static_cast<std::uint16_t>(channels * kBytesPerSample));
    AppendU16(out, 8 * kBytesPerSample);
    AppendTag(out, "data");
    AppendU32(out, dataBytes);
    for (const std::int16_t sample : samples) AppendU16(out, static_cast<std::uint16_t>(sample));
    return out;
}
