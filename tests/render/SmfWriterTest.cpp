/*
 * Checks the standard MIDI file writer byte by byte: the variable-length delta at each group
 * boundary, the complete file for one C chord, and the two-byte length that a 128-character track
 * name needs. EncodeSmf is called directly on event lists built with Note, so no render is
 * involved.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "render/RenderTestSupport.h"
#include "render/SmfWriter.h"

namespace {

// Builds one event from plain ints; strikeIndex keeps its default.
NoteEvent Note(int tick, int key, std::uint8_t status, int velocity) {
    return NoteEvent{.tick = tick,
                     .key = static_cast<std::uint8_t>(key),
                     .status = status,
                     .velocity = static_cast<std::uint8_t>(velocity)};
}

// Deltas are written seven bits per byte, with the high bit set on every byte but the last. So 128
// becomes groups 1 and 0, giving 0x81 0x00, and 384 becomes groups 3 and 0.
TEST(AppendDelta, EncodesGroupBoundaries) {
    const struct {
        std::uint32_t value;
        Bytes bytes;
    } cases[] = {{0, {0x00}},
                 {127, {0x7F}},
                 {128, {0x81, 0x00}},
                 {384, {0x83, 0x00}},
                 {16383, {0xFF, 0x7F}},
                 {16384, {0x81, 0x80, 0x00}},
                 {kMaxDelta, {0xFF, 0xFF, 0xFF, 0x7F}}};
    for (const auto& c : cases) {
        Bytes out;
        AppendDelta(out, c.value);
        EXPECT_EQ(out, c.bytes) << "value " << c.value;
    }
}

TEST(EncodeSmf, WritesTheCChordFileByteForByte) {
    const EventList events = {Note(0, 60, kNoteOn, 80),   Note(0, 64, kNoteOn, 80),
                              Note(0, 67, kNoteOn, 80),   Note(96, 60, kNoteOff, 80),
                              Note(96, 64, kNoteOff, 80), Note(96, 67, kNoteOff, 80)};
    const Bytes expected = {
        'M',  'T',  'h',  'd',  0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01,
        0x00, 0x60, 'M',  'T',  'r',  'k',  0x00, 0x00, 0x00, 0x36,  //
        0x00, 0xFF, 0x03, 0x0E, 'M',  'a',  'd',  'e',  ' ',  'b',  'y',  ' ',
        'V',  'O',  'R',  'L',  'A',  'X',                                       //
        0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x24, 0x08,                          //
        0x00, 0x90, 0x3C, 0x50, 0x00, 0x90, 0x40, 0x50, 0x00, 0x90, 0x43, 0x50,  //
        0x60, 0x80, 0x3C, 0x50, 0x00, 0x80, 0x40, 0x50, 0x00, 0x80, 0x43, 0x50,  //
        0x00, 0xFF, 0x2F, 0x00};
    // Guards the table itself, which must add up to the 76 bytes the command-line test also
    // expects.
    ASSERT_EQ(expected.size(), 76u);
    EXPECT_EQ(EncodeSmf(events, "Made by VORLAX"), expected);
}

TEST(EncodeSmf, LongTrackNameTakesATwoByteLength) {
    const std::string name(128, 'x');
    const Bytes file = EncodeSmf({}, name);
    // The name's length follows the 22 bytes of headers and the three bytes before it, so it
    // starts at index 25; 128 no longer fits in one seven-bit group.
    const Bytes lengthBytes(file.begin() + 25, file.begin() + 27);
    EXPECT_EQ(lengthBytes, (Bytes{0x81, 0x00}));
    // Headers 22 bytes, three before the length, two for the length, the name, an eight-byte event
    // and the four-byte end.
    EXPECT_EQ(file.size(), 22u + 3 + 2 + 128 + 8 + 4);
    EXPECT_EQ(rendertest::CheckWrittenFile(file), "");
}

}  // namespace
