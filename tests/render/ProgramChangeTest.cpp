/*
 * Checks program changes in the MIDI writer and the +Program parameter end to end. EncodeSmf
 * places a program change after the time signature only when a program is given. Running the
 * program on a text file writes one for valid values and refuses others with an error that points
 * into the file. kMusic is one 4/4 bar holding a C chord for 384 ticks.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/FilePolicy.h"
#include "render/SmfWriter.h"

using namespace testsupport;

namespace {

const std::string kMusic =
    "$ . . . | . . . | . . . | . . . \n"
    "+###############################\n"
    "C\n";

Bytes ReadBytes(const std::string& fileName) {
    // A missing output becomes an empty byte string, so the comparisons below fail instead of
    // throwing.
    return ReadBinaryFile(fileName).value_or(Bytes{});
}

}  // namespace

TEST(EncodeSmf, AProgramIsAProgramChangeAfterTheTimeSignature) {
    const EventList events = {{0, 0, 60, kNoteOn, 80}, {384, 0, 60, kNoteOff, 80}};
    const Bytes without = EncodeSmf(events, "T");
    const Bytes with = EncodeSmf(events, "T", 40);
    ASSERT_EQ(with.size(), without.size() + 3);
    // Header (22 bytes with the track length), track name (5), time signature (8).
    const std::size_t at = 22 + 5 + 8;
    // Delta 0 and status 0xC0, a program change on the first channel, then the program number.
    EXPECT_EQ(Bytes(with.begin() + at, with.begin() + at + 3), (Bytes{0x00, 0xC0, 40}));
    EXPECT_EQ(with[21], without[21] + 3);  // the track length counts it
    // Everything after the three new bytes matches the file without them, byte for byte.
    EXPECT_EQ(Bytes(with.begin() + at + 3, with.end()), Bytes(without.begin() + at, without.end()));
    // Program -1 writes no program change, the same as leaving it out.
    EXPECT_EQ(EncodeSmf(events, "T", -1), without);
}

TEST(ProgramParameter, WrittenOnlyWhenGiven) {
    TempDir dir;
    WriteFile(dir.File("plain.txt"), kMusic);
    WriteFile(dir.File("piano.txt"), "+Program = 0\n" + kMusic);
    WriteFile(dir.File("strings.txt"), "+Program = 48\n" + kMusic);
    for (const char* name : {"plain", "piano", "strings"}) {
        const std::string base = name;
        const auto result = RunVorlax({dir.File(base + ".txt"), dir.File(base + ".mid")});
        EXPECT_EQ(result.out, "") << name;
        EXPECT_EQ(result.exitCode, 0) << name;
    }
    const Bytes plain = ReadBytes(dir.File("plain.mid"));
    // Without +Program the output is a C, E, G triad at velocity 80 for one 384-tick bar under the
    // default track name, with no program change.
    EXPECT_EQ(plain, EncodeSmf({{0, 0, 60, kNoteOn, 80},
                                {0, 0, 64, kNoteOn, 80},
                                {0, 0, 67, kNoteOn, 80},
                                {384, 0, 60, kNoteOff, 80},
                                {384, 0, 64, kNoteOff, 80},
                                {384, 0, 67, kNoteOff, 80}},
                               "Made by VORLAX"));
    const Bytes piano = ReadBytes(dir.File("piano.mid"));
    const Bytes strings = ReadBytes(dir.File("strings.mid"));
    ASSERT_EQ(piano.size(), plain.size() + 3);
    // After the header (22 bytes), the track name (18) and the time signature (8).
    EXPECT_EQ(Bytes(piano.begin() + 48, piano.begin() + 51), (Bytes{0x00, 0xC0, 0}));
    EXPECT_EQ(Bytes(strings.begin() + 48, strings.begin() + 51), (Bytes{0x00, 0xC0, 48}));
}

TEST(ProgramParameter, RefusesValuesOutsideTheGeneralMidiRange) {
    TempDir dir;
    // Too large, negative, non-numeric and fractional values each fail with the same message.
    for (const char* value : {"128", "-1", "x", "1.5"}) {
        WriteFile(dir.File("song.txt"), "+Program = " + std::string(value) + "\n" + kMusic);
        const auto result = RunVorlax({dir.File("song.txt"), dir.File("song.mid")});
        EXPECT_EQ(result.out, "") << value;
        // The message names no line: where the value stands follows it.
        EXPECT_EQ(result.err, ErrorText("Invalid +Program value (range 0-127).") +
                                  dir.File("song.txt") + ":1:1: here\n")
            << value;
        EXPECT_EQ(result.exitCode, 1) << value;
    }
    const auto set = RunVorlax({"-p", "+Program = 24", dir.File("song.txt")});
    EXPECT_EQ(set.exitCode, 1);  // the file still holds the bad value
    WriteFile(dir.File("song.txt"), kMusic);
    // -p writes the parameter into the named file: once the bad line is gone, it adds "+Program =
    // 24" and a blank line at the top and leaves the music as it was.
    EXPECT_EQ(RunVorlax({"-p", "+Program = 24", dir.File("song.txt")}).exitCode, 0);
    EXPECT_EQ(testsupport::ReadFile(dir.File("song.txt")), "+Program = 24\n\n" + kMusic);
}
