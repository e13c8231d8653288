/*
 * Exercises ByteCursor and ReadMidiNotes on files built byte by byte with the midibytes helpers.
 * ByteCursor reads variable-length numbers and big-endian fields without running past its data.
 * ReadMidiNotes walks the track chunks and returns note starts and stops, with ticks rescaled to
 * 96 per quarter, or nothing when it refuses the file. Skipped messages are reported to the given
 * stream, which the tests capture to check the wording.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "MidiBytes.h"
#include "midiimport/MidiReader.h"

using midibytes::Bytes;
using midibytes::Join;
using midibytes::TrackFile;

namespace {

// Fails the current test when the file is refused, but still returns an empty list so the caller's
// comparison shows what was expected. The console text is handed back only when a pointer is
// given.
std::vector<MidiNoteEvent> ReadOk(const Bytes& file, std::string* console = nullptr) {
    std::ostringstream out;
    const std::optional<std::vector<MidiNoteEvent>> notes = ReadMidiNotes(file, out);
    EXPECT_TRUE(notes.has_value());
    if (console != nullptr) *console = out.str();
    return notes.value_or(std::vector<MidiNoteEvent>{});
}

// A start of key 60 at tick 0 with velocity 80, used by many cases below. Stops are written
// without a velocity.
const MidiNoteEvent kOn60{true, 0, 60, 80};

}  // namespace

// Each byte gives 7 bits, most significant group first, and a set high bit means another byte
// follows: 0x83 0x00 is 3 * 128 = 384. Zero groups in front add nothing. A continuation byte with
// nothing after it, or no bytes at all, gives no value.
TEST(ByteCursorVlq, ReadsGroupsAndStopsAtTheEnd) {
    const struct {
        Bytes bytes;
        std::optional<std::uint32_t> value;
    } cases[] = {
        {{0x00}, 0},
        {{0x7F}, 127},
        {{0x81, 0x00}, 128},
        {{0x83, 0x00}, 384},
        {{0xFF, 0xFF, 0xFF, 0x7F}, 0x0FFFFFFF},
        {{0x80, 0x80, 0x80, 0x80, 0x05}, 5},                 // leading empty groups
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0xFFFFFFFF},  // beyond 32 bits
        {{0x81}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        ByteCursor cursor(c.bytes);
        EXPECT_EQ(cursor.Vlq(), c.value) << testing::PrintToString(c.bytes);
    }
}

// Take clamps to what is left, so all three bytes move into the part and the source is left empty.
// A read that does not fit fails without consuming: after U16 and Skip(2) fail on the last byte,
// U8 still returns it.
TEST(ByteCursorTake, CutsAtTheEndOfTheData) {
    const Bytes bytes = {1, 2, 3};
    ByteCursor cursor(bytes);
    ByteCursor part = cursor.Take(1000);
    EXPECT_TRUE(cursor.Empty());
    EXPECT_EQ(part.U16(), 0x0102);
    EXPECT_FALSE(part.U16().has_value());
    EXPECT_FALSE(part.Skip(2));
    EXPECT_EQ(part.U8(), 3);
}

// 14 header bytes, 8 bytes of chunk tag and length, then a 54-byte body: an 18-byte track name, an
// 8-byte time signature, six 4-byte note messages and a 4-byte end of track. The stops come 0x60 =
// 96 ticks later, their velocity is dropped, and neither meta event is reported.
TEST(ReadMidiNotes, ReadsAFileAsTheProgramWritesIt) {
    // The 76-byte file of a C major triad held for one quarter note.
    const Bytes file = Join({midibytes::Header(0, 1, 96),
                             midibytes::Tag("MTrk"),
                             midibytes::U32(54),
                             {0x00, 0xFF, 0x03, 0x0E},
                             midibytes::Tag("Made by VORLAX"),
                             {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x24, 0x08,  //
                              0x00, 0x90, 0x3C, 0x50, 0x00, 0x90, 0x40, 0x50,  //
                              0x00, 0x90, 0x43, 0x50, 0x60, 0x80, 0x3C, 0x50,  //
                              0x00, 0x80, 0x40, 0x50, 0x00, 0x80, 0x43, 0x50,  //
                              0x00, 0xFF, 0x2F, 0x00}});
    ASSERT_EQ(file.size(), 76u);
    std::string console;
    const std::vector<MidiNoteEvent> expected = {{true, 0, 60, 80}, {true, 0, 64, 80},
                                                 {true, 0, 67, 80}, {false, 96, 60},
                                                 {false, 96, 64},   {false, 96, 67}};
    EXPECT_EQ(ReadOk(file, &console), expected);
    EXPECT_EQ(console, "");
}

// A data byte where a status is due reuses the last status, and a note-on of velocity 0 is a stop.
// A meta event clears that status, so the 64 after it ends the track and earlier notes are kept. A
// data byte before any status gives no notes, but the file is not refused.
TEST(ReadMidiNotes, RunningStatusAndVelocityZero) {
    const struct {
        const char* what;
        Bytes events;
        std::vector<MidiNoteEvent> notes;
    } cases[] = {
        {"note-on continues",
         {0x00, 0x90, 60, 80, 0x00, 64, 80, 0x10, 0x80, 60, 0, 0x00, 64, 0},
         {{true, 0, 60, 80}, {true, 0, 64, 80}, {false, 16, 60}, {false, 16, 64}}},
        {"velocity 0 stops", {0x00, 0x90, 60, 80, 0x18, 60, 0}, {kOn60, {false, 24, 60}}},
        {"meta event clears it: the data byte ends the track",
         {0x00, 0x90, 60, 80, 0x00, 0xFF, 0x01, 0x00, 0x00, 64, 80},
         {kOn60}},
        {"no status yet", {0x00, 60, 80}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadOk(TrackFile(c.events)), c.notes) << c.what;
    }
}

TEST(ReadMidiNotes, SkipsMetaAndSystemExclusiveEventsByTheirLengths) {
    // The length bytes 0x82 0x2C give 2 * 128 + 44 = 300.
    Bytes longText(300, 0x90);  // bytes that would read as notes if not skipped
    const struct {
        const char* what;
        Bytes event;
    } cases[] = {
        {"text of 5 bytes", {0x00, 0xFF, 0x01, 0x05, 'a', 'b', 'c', 'd', 'e'}},
        {"tempo", {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}},
        {"key signature", {0x00, 0xFF, 0x59, 0x02, 0x00, 0x00}},
        {"text of 300 bytes", Join({{0x00, 0xFF, 0x01, 0x82, 0x2C}, longText})},
        {"system exclusive", {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
        {"escaped bytes", {0x00, 0xF7, 0x02, 0x90, 0x3C}},
    };
    for (const auto& c : cases) {
        // The stop landing at tick 16 shows that the event in between was skipped by its exact
        // length, including its delta time.
        const Bytes events = Join({{0x00, 0x90, 60, 80}, c.event, {0x10, 0x80, 60, 0}});
        const std::vector<MidiNoteEvent> expected = {kOn60, {false, 16, 60}};
        EXPECT_EQ(ReadOk(TrackFile(events)), expected) << c.what;
    }
}

// Each skipped channel message is reported with its status byte in binary, channel bits included:
// 0xD3 prints as 11010011. A running-status repeat prints the remembered status. The stop at tick
// 0x30 = 48 shows each message was skipped by its data length: one byte for program change and
// channel pressure, two for the others.
TEST(ReadMidiNotes, OtherChannelMessagesSkipTheirDataAndAreReported) {
    const Bytes events = {0x00, 0xC0, 0x05,        // program change: one data byte
                          0x00, 0xB0, 0x07, 0x64,  // control change
                          0x00, 0x0A, 0x40,        // control change again in running status
                          0x00, 0xD3, 0x40,        // channel pressure
                          0x00, 0xE0, 0x00, 0x40,  // pitch bend
                          0x00, 0xA0, 0x3C, 0x20,  // key pressure
                          0x00, 0x90, 60,   80,   0x30, 0x80, 60, 0};
    std::string console;
    const std::vector<MidiNoteEvent> expected = {kOn60, {false, 48, 60}};
    EXPECT_EQ(ReadOk(TrackFile(events), &console), expected);
    EXPECT_EQ(console,
              "Unrecognised Event Type: 11000000\n"
              "Unrecognised Event Type: 10110000\n"
              "Unrecognised Event Type: 10110000\n"
              "Unrecognised Event Type: 11010011\n"
              "Unrecognised Event Type: 11100000\n"
              "Unrecognised Event Type: 10100000\n");
}

TEST(ReadMidiNotes, KeepsTimesBeyondSixteenBits) {
    const Bytes events =
        Join({midibytes::Vlq(70000), {0x90, 60, 80}, midibytes::Vlq(70000), {0x80, 60, 0}});
    const std::vector<MidiNoteEvent> expected = {{true, 70000, 60, 80}, {false, 140000, 60}};
    EXPECT_EQ(ReadOk(TrackFile(events)), expected);
}

// The tick is fileTicks * 96 / division rounded to nearest, with halves rounded up. At division
// 480, 3 gives 0.6 and becomes 1, and 8 gives 1.6 and becomes 2. At 960, 5 gives exactly 0.5 and
// becomes 1. At 48, 1 gives 2.
TEST(ReadMidiNotes, ScalesTheDivisionToNinetySixRoundingToTheNearestTick) {
    const struct {
        std::uint16_t division;
        std::uint32_t fileTicks;
        std::uint32_t tick;
    } cases[] = {
        {96, 7, 7},  {480, 480, 96}, {480, 2, 0}, {480, 3, 1},
        {480, 7, 1}, {480, 8, 2},    {192, 1, 1}, {48, 1, 2},
        {1, 1, 96},  {960, 5, 1},    {960, 4, 0}, {480, 1920 * 1000, 384000},
    };
    for (const auto& c : cases) {
        const Bytes events = Join({midibytes::Vlq(c.fileTicks), {0x90, 60, 80}});
        const std::vector<MidiNoteEvent> expected = {{true, c.tick, 60, 80}};
        EXPECT_EQ(ReadOk(TrackFile(events, c.division)), expected)
            << c.division << " " << c.fileTicks;
    }
}

// A format 1 file is refused even with one track. Also refused: a division with the high bit set,
// a zero division, a header shorter than 6 bytes, a missing header and an empty file.
TEST(ReadMidiNotes, RefusesFilesItCannotRead) {
    const Bytes notes = {0x00, 0x90, 60, 80};
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"no header", midibytes::Chunk("MTrk", notes)},
        {"format 1", Join({midibytes::Header(1, 1, 96), midibytes::Chunk("MTrk", notes)})},
        {"format 1, two tracks", Join({midibytes::Header(1, 2, 96), midibytes::Chunk("MTrk", notes),
                                       midibytes::Chunk("MTrk", notes)})},
        {"timecode division (25 frames of 40)", TrackFile(notes, 0xE728)},
        {"division 0", TrackFile(notes, 0)},
        {"header cut short", Join({midibytes::Tag("MThd"), midibytes::U32(6), {0, 0, 0}})},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        std::ostringstream console;
        EXPECT_FALSE(ReadMidiNotes(c.file, console).has_value()) << c.what;
    }
}

// The file is cut at every length. Below 14 bytes the header is incomplete and the file is
// refused. From 14 bytes on, the notes read are always a leading part of the four notes in the
// whole file.
TEST(ReadMidiNotes, EveryTruncationStopsCleanlyWithTheNotesBeforeTheCut) {
    const Bytes file =
        TrackFile({0x00, 0xFF, 0x03, 0x02, 'h', 'i', 0x00, 0x90, 60, 80, 0x00, 0xB0, 0x07,
                   0x64, 0x83, 0x00, 0x80, 60,  0,   0x00, 0x90, 62, 80, 0x60, 62,   0});
    const std::vector<MidiNoteEvent> all = ReadOk(file);
    ASSERT_EQ(all.size(), 4u);
    for (std::size_t size = 0; size < file.size(); ++size) {
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        std::ostringstream console;
        const std::optional<std::vector<MidiNoteEvent>> notes = ReadMidiNotes(cut, console);
        if (size < 14) {
            EXPECT_FALSE(notes.has_value()) << size;
            continue;
        }
        ASSERT_TRUE(notes.has_value()) << size;
        ASSERT_LE(notes->size(), all.size()) << size;
        EXPECT_TRUE(std::equal(notes->begin(), notes->end(), all.begin())) << size;
    }
}

// Chunks are bounded by their lengths. A length past the file stops at the file's end, and a track
// without end-of-track carries on in the next chunk. A message or meta event cut by a chunk end is
// dropped, not finished from the next chunk. A chunk not tagged MTrk is skipped along with its
// note, and a longer header's extra bytes are skipped by its length.
TEST(ReadMidiNotes, ReadingNeverLeavesTheChunk) {
    const Bytes events = {0x00, 0x90, 60, 80, 0x10, 0x80, 60, 0};
    const struct {
        const char* what;
        Bytes file;
        std::vector<MidiNoteEvent> notes;
    } cases[] = {
        {"chunk length beyond the end of the file",
         Join({midibytes::Header(0, 1, 96), midibytes::Tag("MTrk"), midibytes::U32(0xFFFFFFFF),
               events}),
         {kOn60, {false, 16, 60}}},
        {"track ends at its length, before its end-of-track event",
         Join({midibytes::Header(0, 2, 96), midibytes::Chunk("MTrk", {0x00, 0x90, 60, 80}),
               midibytes::Chunk("MTrk", {0x10, 0x80, 60, 0})}),
         {kOn60, {false, 16, 60}}},
        {"message cut by the chunk end is not read from the next chunk",
         Join({midibytes::Header(0, 2, 96), midibytes::Chunk("MTrk", {0x00, 0x90, 60}),
               midibytes::Chunk("MTrk", events)}),
         {kOn60, {false, 16, 60}}},
        {"meta length beyond the chunk",
         Join({midibytes::Header(0, 2, 96), midibytes::Chunk("MTrk", {0x00, 0xFF, 0x01, 0x7F}),
               midibytes::Chunk("MTrk", events)}),
         {kOn60, {false, 16, 60}}},
        {"chunk of another kind is skipped whole",
         Join({midibytes::Header(0, 1, 96), midibytes::Chunk("XFIH", {0x00, 0x90, 61, 80}),
               midibytes::Chunk("MTrk", events)}),
         {kOn60, {false, 16, 60}}},
        {"longer header",
         Join({midibytes::Tag("MThd"),
               midibytes::U32(8),
               {0, 0, 0, 1, 0, 96, 0x90, 0x3D},
               midibytes::Chunk("MTrk", events)}),
         {kOn60, {false, 16, 60}}},
    };
    for (const auto& c : cases) {
        std::ostringstream console;
        EXPECT_EQ(ReadMidiNotes(c.file, console), c.notes) << c.what;
    }
}

TEST(ReadMidiNotes, AnyChangedByteReadsSafelyInMemoryBoundByTheFile) {
    const Bytes good =
        TrackFile({0x00, 0xFF, 0x01, 0x02, 'h',  'i',  0x00, 0xF0, 0x01, 0xF7, 0x00, 0x90, 60, 80,
                   0x00, 64,   80,   0x00, 0xC0, 0x05, 0x83, 0x00, 0x80, 60,   0,    0x00, 64, 0});
    for (std::size_t at = 0; at < good.size(); ++at) {
        for (const std::uint8_t value :
             std::initializer_list<std::uint8_t>{0x00, 0x01, 0x7F, 0x80, 0x90, 0xF0, 0xFF}) {
            Bytes file = good;
            file[at] = value;
            std::ostringstream console;
            const std::optional<std::vector<MidiNoteEvent>> notes = ReadMidiNotes(file, console);
            // Every note message takes at least a delta time and two data bytes.
            if (notes) {
                EXPECT_LE(notes->size() * 3, file.size()) << at << " " << int{value};
            }
        }
    }
}
