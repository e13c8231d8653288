/*
 * Writes a canonical RIFF WAVE file with little-endian fields, and turns float samples into 16-bit
 * ones scaled by a single gain taken from the loudest sample. NormalisedPcm16's output is in the
 * form EncodeWav takes.
 */
#include "render/WavWriter.h"

#include <algorithm>
#include <cassert>
#include <cmath>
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
    // The RIFF size counts everything after its own eight bytes: "WAVE" (4), the fmt chunk (8 +
    // 16) and the data chunk header (8) make 36, plus the samples.
    AppendU32(out, 36 + dataBytes);
    AppendTag(out, "WAVE");
    AppendTag(out, "fmt ");
    AppendU32(out, 16);
    AppendU16(out, 1);  // PCM
    AppendU16(out, channels);
    AppendU32(out, sampleRate);
    // Byte rate: at 44100 Hz in stereo, 44100 x 2 x 2 = 176400.
    AppendU32(out, sampleRate * channels * kBytesPerSample);
    AppendU16(out, static_cast<std::uint16_t>(channels * kBytesPerSample));
    AppendU16(out, 8 * kBytesPerSample);
    AppendTag(out, "data");
    AppendU32(out, dataBytes);
    // The cast keeps the two's-complement bits, so a negative sample is written low byte first
    // like any other.
    for (const std::int16_t sample : samples) AppendU16(out, static_cast<std::uint16_t>(sample));
    return out;
}

std::vector<std::int16_t> NormalisedPcm16(const std::vector<float>& samples, double peakDbfs) {
    float loudest = 0.0F;
    for (const float sample : samples) loudest = std::max(loudest, std::fabs(sample));
    // The ceiling is taken whole and below the level asked for, so that rounding never
    // lifts the loudest sample over it.
    const double ceiling = std::floor(32768.0 * std::pow(10.0, peakDbfs / 20.0));
    // An empty or all-zero input gets a gain of 0, so every output sample is 0.
    const double gain = loudest > 0.0F ? ceiling / static_cast<double>(loudest) : 0.0;
    std::vector<std::int16_t> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double value =
            std::clamp(std::round(samples[i] * gain), -ceiling, std::min(ceiling, 32767.0));
        out[i] = static_cast<std::int16_t>(value);
    }
    return out;
}
