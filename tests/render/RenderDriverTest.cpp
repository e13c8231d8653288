/*
 * Tests the render driver on hand-built parsed files. A table of worked cases compares
 * RenderEvents output, reduced to rows such as {0, 60, true, 80}, against the expected list in
 * order. Further tests replay a seeded Random to predict every draw BuildEvents makes, check the
 * range of the first start offset with and without trim, count strikes across rests and lines, and
 * compare EncodeRender with EncodeSmf. MakeFile turns each Piece and optional parameter setup into
 * the ParsedFile the driver reads, and each test builds its own Random from a fixed seed so that
 * runs repeat.
 */
#include <gtest/gtest.h>

#include <functional>

#include "TestSupport.h"
#include "render/RenderDriver.h"
#include "render/RenderTestSupport.h"
#include "render/SmfWriter.h"
#include "util/Random.h"

namespace {

using rendertest::Describe;
using rendertest::Piece;
using rendertest::Row;
using rendertest::Rows;

using rendertest::MakeFile;

// One worked case: its name, the strike lines and chords, a parameter tweak applied before
// settings are derived, and the full expected event list in order.
struct WalkCase {
    const char* what;
    Piece piece;
    std::function<void(Parameters&)> setup;
    std::vector<Row> events;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.what;
}

class BuildEventsTest : public testing::TestWithParam<WalkCase> {};

TEST_P(BuildEventsTest, ProducesTheEventTable) {
    const WalkCase& c = GetParam();
    const ParsedFile file = MakeFile(c.piece, c.setup);
    // Every case renders with the same seed, so any draw it makes is the same on each run.
    Random random(1);
    const std::vector<Row> rows = Rows(RenderEvents(file, random).events);
    EXPECT_EQ(rows, c.events) << c.what << "\n" << Describe(rows);
}

// An empty function; MakeFile skips calling it and keeps the default parameters.
const std::function<void(Parameters&)> kDefaults;

// Each column of a strike line is 12 ticks: "+#######" starts at 0 and releases eight columns on,
// at 96, while a lone "+" releases at 12. A later line starts a bar (384 ticks) on, so the second
// line's "##" lands at 384; with bars {2, 1} the second block starts at 768. Bass note adds the
// root an octave down (48 under 60), and threshold 5 moves G's 67 down to 55.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, BuildEventsTest,
    testing::Values(
        WalkCase{"C held for an eighth note",
                 Piece{{"+#######"}, {"C"}, {}},
                 kDefaults,
                 {{0, 60, true, 80},
                  {0, 64, true, 80},
                  {0, 67, true, 80},
                  {96, 60, false, 80},
                  {96, 64, false, 80},
                  {96, 67, false, 80}}},
        WalkCase{"bass note comes first in both groups",
                 Piece{{"+#######"}, {"C"}, {}},
                 [](Parameters& p) { p.BassNote = true; },
                 {{0, 48, true, 80},
                  {0, 60, true, 80},
                  {0, 64, true, 80},
                  {0, 67, true, 80},
                  {96, 48, false, 80},
                  {96, 60, false, 80},
                  {96, 64, false, 80},
                  {96, 67, false, 80}}},
        WalkCase{"a release and the next strike share a tick, release first",
                 Piece{{"+###+###"}, {"C5", "Am"}, {}},
                 kDefaults,
                 {{0, 60, true, 80},
                  {0, 67, true, 80},
                  {48, 60, false, 80},
                  {48, 67, false, 80},
                  {48, 69, true, 80},
                  {48, 72, true, 80},
                  {48, 76, true, 80},
                  {96, 69, false, 80},
                  {96, 72, false, 80},
                  {96, 76, false, 80}}},
        WalkCase{"a # after a rest repeats the chord, later notes keep their own",
                 Piece{{"+#  ##  +"}, {"C5", "D5"}, {}},
                 [](Parameters& p) { p.RootNoteOnly = true; },
                 {{0, 60, true, 80},
                  {24, 60, false, 80},
                  {48, 60, true, 80},
                  {72, 60, false, 80},
                  {96, 62, true, 80},
                  {108, 62, false, 80}}},
        WalkCase{
            "a later line opening with # repeats the last chord of the line before",
            Piece{{"+", "##"}, {"G5"}, {}},
            [](Parameters& p) { p.RootNoteOnly = true; },
            {{0, 67, true, 80}, {12, 67, false, 80}, {384, 67, true, 80}, {408, 67, false, 80}}},
        WalkCase{"a # before any chord is a rest",
                 Piece{{"## +"}, {"C5"}, {}},
                 [](Parameters& p) { p.RootNoteOnly = true; },
                 {{36, 60, true, 80}, {48, 60, false, 80}}},
        WalkCase{
            "lines follow the bars of the lines before; a short line ends where it ends",
            Piece{{"+", "+#"}, {"C5", "D5"}, {2, 1}},
            [](Parameters& p) { p.RootNoteOnly = true; },
            {{0, 60, true, 80}, {12, 60, false, 80}, {768, 62, true, 80}, {792, 62, false, 80}}},
        WalkCase{"root only with bass note sounds root - 12 and root",
                 Piece{{"+"}, {"Am"}, {}},
                 [](Parameters& p) {
                     // With both flags only two keys sound: 69, the root of Am, and 57, an octave
                     // below it.
                     p.RootNoteOnly = true;
                     p.BassNote = true;
                 },
                 {{0, 57, true, 80}, {0, 69, true, 80}, {12, 57, false, 80}, {12, 69, false, 80}}},
        WalkCase{"threshold 5 folds roots above F3 and upper tones above it",
                 Piece{{"+"}, {"G"}, {}},
                 [](Parameters& p) { p.TransposeThreshold = 5; },
                 {{0, 55, true, 80},
                  {0, 59, true, 80},
                  {0, 62, true, 80},
                  {12, 55, false, 80},
                  {12, 59, false, 80},
                  {12, 62, false, 80}}},
        WalkCase{"each upper tone folds on its own",
                 Piece{{"+"}, {"Cadd9"}, {}},
                 [](Parameters& p) { p.TransposeThreshold = 3; },
                 {{0, 60, true, 80},
                  {0, 52, true, 80},
                  {0, 55, true, 80},
                  {0, 62, true, 80},
                  {12, 60, false, 80},
                  {12, 52, false, 80},
                  {12, 55, false, 80},
                  {12, 62, false, 80}}},
        WalkCase{
            "funk strum releases every note 3 ticks early",
            Piece{{"+#  +#"}, {"C5", "D5"}, {}},
            [](Parameters& p) {
                // The releases land at 21 and 69 instead of at the column ends 24 and 72.
                p.RootNoteOnly = true;
                p.funkStrumOn = true;
                p.NoteStagger = 1;
            },
            {{0, 60, true, 80}, {21, 60, false, 80}, {48, 62, true, 80}, {69, 62, false, 80}}}));

// Draws come in a fixed order: for every event its offset, then its velocity. A seeded
// engine replaying that order predicts every value.
TEST(BuildEvents, DrawsOffsetThenVelocityPerEvent) {
    // Bass note makes each strike four keys, giving sixteen events whose order fixes the order of
    // the draws.
    const ParsedFile file = MakeFile(Piece{{"+###+###"}, {"C", "Am"}, {}}, [](Parameters& p) {
        p.RandNoteStartOffset = 8;
        p.RandNoteEndOffset = 6;
        p.RandNoteOffsetTrim = true;
        p.RandVelVariation = 20;
        p.BassNote = true;
    });
    Random random(7);
    const EventList events = BuildEvents(file, random).events;

    // A second engine with the same seed, drawing in the order BuildEvents draws, reproduces every
    // value.
    Random replay(7);
    struct Expected {
        int tick;
        int key;
        int startLo, startHi;  // offset range
    };
    // Offset ranges per event. Under trim the first strike cannot move before tick 0. Releases
    // move by up to 6 either way, and the inner strike by up to 8. The final release moves only
    // earlier, by up to 6.
    const Expected expected[] = {
        {0, 48, 0, 8},   {0, 60, 0, 8},   {0, 64, 0, 8},   {0, 67, 0, 8},     // first strike
        {48, 48, -6, 6}, {48, 60, -6, 6}, {48, 64, -6, 6}, {48, 67, -6, 6},   // release
        {48, 57, -8, 8}, {48, 69, -8, 8}, {48, 72, -8, 8}, {48, 76, -8, 8},   // strike
        {96, 57, -6, 0}, {96, 69, -6, 0}, {96, 72, -6, 0}, {96, 76, -6, 0}};  // last
    ASSERT_EQ(events.size(), std::size(expected));
    for (std::size_t i = 0; i < events.size(); ++i) {
        const int offset = replay.Int(expected[i].startLo, expected[i].startHi);
        // With variation 20 the velocity is 70 plus a draw from 0 to 20, so it lies between 70 and
        // 90.
        const int velocity = 70 + replay.Int(0, 20);
        EXPECT_EQ(events[i].tick, expected[i].tick + offset) << i;
        EXPECT_EQ(events[i].key, expected[i].key) << i;
        EXPECT_EQ(events[i].velocity, velocity) << i;
    }
}

// A bar here is 384 ticks. Untrimmed, the first note lands within 10 of 384; trimmed, it lands
// between 0 and 10. Fifty seeds per case reach both ends of the draw.
TEST(BuildEvents, StartOffsetsWithoutTrimStartThePieceOneBarLate) {
    const struct {
        bool trim;
        int lo, hi;
    } cases[] = {{false, 374, 394}, {true, 0, 10}};
    for (const auto& c : cases) {
        for (unsigned seed = 1; seed <= 50; ++seed) {
            const ParsedFile file = MakeFile(Piece{{"+###"}, {"C"}, {}}, [&](Parameters& p) {
                p.RandNoteStartOffset = 10;
                p.RandNoteOffsetTrim = c.trim;
            });
            Random random(seed);
            const NoteEvent first = RenderEvents(file, random).events.front();
            EXPECT_GE(first.tick, c.lo) << "trim " << c.trim << " seed " << seed;
            EXPECT_LE(first.tick, c.hi) << "trim " << c.trim << " seed " << seed;
        }
    }
}

TEST(BuildEvents, CountsTheLastStrikeIncludingRepeatedChords) {
    // The strikes are + on C, ## after the rest, + on G and the second line's ## repeating G: four
    // strikes, so index 3 is the last.
    const ParsedFile file = MakeFile(Piece{{"+#  ## +", "##"}, {"C", "G"}, {}});
    Random random(1);
    EXPECT_EQ(BuildEvents(file, random).lastStrikeIndex, 3);
    // The "#" after each rest strikes the chord before it again; the last "+" has none.
    EXPECT_EQ(CompleteChordList(file.music), (std::vector<int>{0, 0, 1, 1}));
}

TEST(EncodeRender, WritesTheRenderedEventsUnderTheTrackName) {
    const ParsedFile file = MakeFile(Piece{{"+#######"}, {"C"}, {}});
    Random random(1);
    const RenderedEvents rendered = RenderEvents(file, random);
    const Bytes written = EncodeRender(rendered, file.params);
    // These are the same 76 bytes the command-line test expects for a C chord, so EncodeRender
    // adds nothing beyond EncodeSmf with this track name.
    EXPECT_EQ(written.size(), 76u);
    EXPECT_EQ(written, EncodeSmf(rendered.events, "Made by VORLAX"));
}

}  // namespace
