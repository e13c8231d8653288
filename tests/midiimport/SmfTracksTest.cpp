/*
 * Checks ReadSmf, which reads every track of a format 1 file. The division is 48, so file ticks
 * double on the 96-per-quarter scale: the 0x30 delta lands at 96, and the band track ends at (0x30
 * + 0x10) * 2 = 128. The tempo 0x0F4240 is 1,000,000 microseconds a quarter, so tick 192 is 2.0
 * seconds. Only the first track name is kept, note-ons of velocity 0 become stops, controller 64
 * gives pedal changes, and skipped messages are counted per kind.
 */
#include <gtest/gtest.h>

#include "MidiBytes.h"
#include "midiimport/SmfTracks.h"

using midibytes::Bytes;
using midibytes::Join;

TEST(ReadSmf, ReadsEveryTrackWithItsChannelsPedalNameAndTempo) {
    const Bytes conductor = {0x00, 0xFF, 0x03, 0x04, 'S',  'o',  'n',  'g',        // name
                             0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,             // 60 bpm
                             0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08,       // 3/4
                             0x00, 0xFF, 0x03, 0x05, 'O',  't',  'h',  'e',  'r',  // second name
                             0x00, 0xFF, 0x2F, 0x00};
    const Bytes band = {
        0x00, 0x91, 60, 90,   0x00, 0xB1, 64,   127,  0x00, 0x99, 36,  100,  // pedal
        0x30, 0x81, 60, 0,    0x00, 0x89, 36,   0,    0x00, 0xB1, 64,  0,    0x00, 0xC1, 5,   0x00,
        0xE1, 0,    64, 0x00, 0xF0, 0x01, 0xF7, 0x00, 0xB1, 7,    100, 0x10, 0xFF, 0x2F, 0x00};
    const Bytes file = Join({midibytes::Header(1, 2, 48), midibytes::Chunk("MTrk", conductor),
                             midibytes::Chunk("MTrk", band)});
    const std::optional<SmfFile> smf = ReadSmf(file);
    ASSERT_TRUE(smf.has_value());
    EXPECT_EQ(smf->format, 1);
    ASSERT_EQ(smf->tracks.size(), 2u);
    EXPECT_EQ(smf->tracks[0].name, "Song");
    EXPECT_EQ(smf->tracks[1].notes, (std::vector<SmfNote>{{0, 1, 60, 90, true},
                                                          {0, 9, 36, 100, true},
                                                          {96, 1, 60, 0, false},
                                                          {96, 9, 36, 0, false}}));
    EXPECT_EQ(smf->tracks[1].pedals, (std::vector<SmfPedal>{{0, 1, true}, {96, 1, false}}));
    EXPECT_EQ(smf->tracks[1].endTick, 128u);
    EXPECT_EQ(smf->skipped, (std::array<std::size_t, kSkippedKindCount>{0, 3, 1, 0, 1, 1}));
    EXPECT_EQ(smf->sustainPedalMessages, 2u);
    EXPECT_DOUBLE_EQ(smf->tempo.SecondsAt(192), 2.0);
    EXPECT_EQ(smf->tempo.FirstMetreOtherThanFourFour(), (Metre{3, 4}));
}

TEST(ReadSmf, ReadsFormatTwoForItsCallerToRefuseAndNothingAboveIt) {
    // Format 2 is read and left for the caller to refuse. Format 3 is not read, even with no
    // tracks.
    EXPECT_EQ(ReadSmf(Join({midibytes::Header(2, 0, 96)}))->format, 2);
    EXPECT_FALSE(ReadSmf(Join({midibytes::Header(3, 0, 96)})).has_value());
}
