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
    EXPECT_EQ(EncodeWav({1, -1, 32767, -32768}, 44100, 2), expected);
}

TEST(EncodeWav, EmptySoundIsAValidFile) {
    const Bytes file = EncodeWav({}, 44100, 2);
    ASSERT_EQ(file.size(), 44u);
    EXPECT_EQ(file[4], 36);
    EXPECT_EQ(file[40], 0);
}
