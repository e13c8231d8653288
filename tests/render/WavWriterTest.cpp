/*
 * Checks the WAV encoder byte for byte on a short stereo sound and on an empty one. It also checks
 * that the 16-bit normaliser scales all samples by one gain, so that the loudest reaches the level
 * asked for.
 */
#include <gtest/gtest.h>

#include "render/WavWriter.h"

TEST(EncodeWav, WritesHeaderAndLittleEndianSamples) {
    const Bytes expected = {
        'R',  'I',  'F',  'F',  44,   0,    0,    0,
        'W',  'A',  'V',  'E',                        // RIFF, 36 + 8 data bytes
        'f',  'm',  't',  ' ',  16,   0,    0,    0,  // format chunk of 16 bytes
        1,    0,    2,    0,                          // PCM, stereo
        0x44, 0xAC, 0,    0,                          // 44100 frames per second
        0x10, 0xB1, 0x02, 0,                          // 176400 bytes per second
        4,    0,    16,   0,                          // 4 bytes per frame, 16 bits
        'd',  'a',  't',  'a',  8,    0,    0,    0,  //
        0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x80};
    // The four samples make two stereo frames, 8 data bytes. Each sample is written low byte
    // first, so -1 becomes 0xFF 0xFF and -32768 becomes 0x00 0x80.
    EXPECT_EQ(EncodeWav({1, -1, 32767, -32768}, 44100, 2), expected);
}

TEST(EncodeWav, EmptySoundIsAValidFile) {
    const Bytes file = EncodeWav({}, 44100, 2);
    // With no samples the file is the 44-byte header alone. Byte 4 is the low byte of the RIFF
    // size, 44 - 8 = 36, and byte 40 is the low byte of a data size of 0.
    ASSERT_EQ(file.size(), 44u);
    EXPECT_EQ(file[4], 36);
    EXPECT_EQ(file[40], 0);
}

TEST(NormalisedPcm16, OneGainBringsTheLoudestSampleToTheLevelAskedFor) {
    // -1 dBFS of 32768 is 29204.9: the ceiling is taken whole, below it.
    const struct {
        const char* what;
        std::vector<float> samples;
        std::vector<std::int16_t> expected;
    } cases[] = {
        {"quiet, brought up", {0.05F, -0.025F, 0.0F, 0.0125F}, {29204, -14602, 0, 7301}},
        {"past full scale, brought down", {1.7F, -0.85F}, {29204, -14602}},
        {"the loudest sample negative", {0.25F, -0.5F}, {14602, -29204}},
        {"silence stays silence", {0.0F, 0.0F}, {0, 0}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormalisedPcm16(c.samples, -1.0), c.expected) << c.what;
    }
    // At 0 dBFS the negative peak maps to -32768, so the gain is 32768 and 0.5 gives 16384.
    EXPECT_EQ(NormalisedPcm16({0.5F, -1.0F}, 0.0), (std::vector<std::int16_t>{16384, -32768}));
}
