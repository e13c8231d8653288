/*
 * Checks how the standard MIDI file writer encodes metre and tempo: the meta events at the start
 * of the track, the track length that counts them, and the bytes the whole program writes for two
 * example pieces. The helpers skip the file's fixed-size header and search raw bytes, so each test
 * compares event bytes without depending on what follows them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "render/SmfWriter.h"

using namespace testsupport;

namespace {

// Skips the 14-byte MThd chunk plus the MTrk tag and its four-byte length, 22 bytes in all,
// leaving only the track's events.
Bytes Track(const Bytes& file) {
    return Bytes(file.begin() + 22, file.end());
}

bool Holds(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

}  // namespace

TEST(EncodeSmf, WritesTheTimeSignatureOfEachMetre) {
    // Each case pairs a metre with its whole time-signature event. That event is delta 0, meta
    // type 0x58 and length 4, then the numerator and the denominator as a power of two (4 gives 2,
    // 8 gives 3, 16 gives 4), as the standard MIDI file format lays it out.
    const struct {
        Metre metre;
        Bytes event;
    } cases[] = {
        {{4, 4}, {0x00, 0xFF, 0x58, 0x04, 4, 2, 0x24, 8}},  // the bytes 4/4 always had
        {{3, 4}, {0x00, 0xFF, 0x58, 0x04, 3, 2, 24, 8}},
        {{2, 4}, {0x00, 0xFF, 0x58, 0x04, 2, 2, 24, 8}},
        {{6, 8}, {0x00, 0xFF, 0x58, 0x04, 6, 3, 36, 8}},
        {{7, 8}, {0x00, 0xFF, 0x58, 0x04, 7, 3, 12, 8}},
        {{12, 8}, {0x00, 0xFF, 0x58, 0x04, 12, 3, 36, 8}},
        {{2, 2}, {0x00, 0xFF, 0x58, 0x04, 2, 1, 48, 8}},
        {{5, 16}, {0x00, 0xFF, 0x58, 0x04, 5, 4, 6, 8}},
    };
    // A note on and its release 96 ticks later; only the meta events in front of them are
    // examined.
    const EventList events = {{0, 0, 60, kNoteOn, 80}, {96, 0, 60, kNoteOff, 80}};
    for (const auto& c : cases) {
        // Program -1 and a tempo of 0 ask for neither event, so the track starts with the name
        // event (delta 0, meta type 0x03, length 1, 'T') and then the time signature.
        const Bytes file = EncodeSmf(events, "T", -1, {c.metre, 0});
        Bytes expected = {0x00, 0xFF, 0x03, 1, 'T'};
        expected.insert(expected.end(), c.event.begin(), c.event.end());
        const Bytes track = Track(file);
        ASSERT_GE(track.size(), expected.size());
        EXPECT_EQ(Bytes(track.begin(), track.begin() + static_cast<long>(expected.size())),
                  expected)
            << MetreText(c.metre);
        EXPECT_FALSE(Holds(track, {0xFF, 0x51})) << "no tempo unless asked for";
    }
    // The defaults of the last two arguments must write the same bytes as program -1 and a
    // value-initialised metre setting.
    EXPECT_EQ(EncodeSmf(events, "T", -1, {}), EncodeSmf(events, "T"));
}

TEST(EncodeSmf, WritesATempoAfterTheTimeSignatureAndBeforeTheProgram) {
    const EventList events = {{0, 0, 60, kNoteOn, 80}, {96, 0, 60, kNoteOff, 80}};
    // The tempo is given in hundredths, so 9250 stands for 92.5 a minute; program 24 follows the
    // tempo as delta 0, status 0xC0, 24.
    const Bytes file = EncodeSmf(events, "T", 24, {{3, 4}, 9250});
    // 60 000 000 / 92.5 = 648 648.6 microseconds a quarter note, rounded.
    const Bytes start = {0x00, 0xFF, 0x03, 1,    'T',  0x00, 0xFF, 0x58, 0x04, 3,    2, 24,
                         8,    0x00, 0xFF, 0x51, 0x03, 0x09, 0xE5, 0xC9, 0x00, 0xC0, 24};
    const Bytes track = Track(file);
    EXPECT_EQ(Bytes(track.begin(), track.begin() + static_cast<long>(start.size())), start);
    // The track length counts the seven bytes of the tempo.
    EXPECT_EQ(file.size(), EncodeSmf(events, "T", 24, {{3, 4}, 0}).size() + 7);
    // Byte 21 is the lowest byte of the big-endian track length, so adding 7 there holds only
    // while no carry reaches byte 20, as with this short track.
    EXPECT_EQ(file[21], EncodeSmf(events, "T", 24, {{3, 4}, 0})[21] + 7);
}

TEST(MetreExamples, WriteTheirTimeSignatureAndTempo) {
    const struct {
        const char* example;
        Bytes timeSignature;
        Bytes tempo;
    } cases[] = {
        // 160 quarter notes a minute: 375 000 microseconds each.
        {"waltz.txt", {0xFF, 0x58, 0x04, 3, 2, 24, 8}, {0xFF, 0x51, 0x03, 0x05, 0xB8, 0xD8}},
        // 75 a minute: 800 000.
        {"ballad68.txt", {0xFF, 0x58, 0x04, 6, 3, 36, 8}, {0xFF, 0x51, 0x03, 0x0C, 0x35, 0x00}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // The output name is relative; the file is read back from the temporary directory passed
        // as the second argument.
        const auto result = RunVorlax({ExamplePath(c.example), "out.mid"}, dir.path().string());
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
        const std::string text = ReadFile(dir.File("out.mid"));
        const Bytes file(text.begin(), text.end());
        // Searched without a delta-time byte, because where the events stand in a whole rendered
        // file is not fixed here.
        EXPECT_TRUE(Holds(file, c.timeSignature)) << c.example;
        EXPECT_TRUE(Holds(file, c.tempo)) << c.example;
    }
}
