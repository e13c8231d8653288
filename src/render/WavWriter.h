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

// The preview's loudest sample sits 1 dB below full scale, whatever the velocities and the
// density of the chords: a loud piece never clips and a quiet one is heard at a useful
// level, while the balance inside the piece is left as it was played (one gain for the
// whole file). The decibel of room leaves space for a player's resampling.
inline constexpr double kWavPeakDbfs = -1.0;

// 16-bit samples of `samples` (full scale +-1.0) scaled by one gain so that the loudest
// reaches `peakDbfs` (decibels below 32768), rounded to the nearest value. Silence stays
// silence.
std::vector<std::int16_t> NormalisedPcm16(const std::vector<float>& samples, double peakDbfs);
