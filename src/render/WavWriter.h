#pragma once

#include <cstdint>
#include <vector>

#include "util/TextUtil.h"

// RIFF WAVE output: 16-bit PCM, little-endian, samples of all channels interleaved.

inline constexpr std::uint32_t kWavSampleRate = 44100;
inline constexpr std::uint16_t kWavChannels = 2;

// The whole file: a 44-byte header (RIFF, "fmt " with PCM format 1, "data") and the
// samples. The sample count must be a multiple of the channel count.
Bytes EncodeWav(const std::vector<std::int16_t>& samples, std::uint32_t sampleRate,
                std::uint16_t channels);
