/*
 * Runs the -rfg generator forty times in a temporary directory and checks each written command
 * file line by line. Each file holds a track name, a fixed block of settings, then eight bars of
 * four lines each: ruler, groove, chord entry and a blank line. ReadChordEntry splits the chord
 * line so that its count can be compared with the strikes in the groove above it. Each file must
 * then render to MIDI. Two smaller tests check how often each chord appears in FunkChordPool and
 * that the track name keeps the output path exactly as it was typed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GeneratorTestSupport.h"
#include "TestSupport.h"
#include "cmdfile/Parse.h"
#include "generators/FunkGroove.h"
#include "util/Random.h"
#include "util/TextUtil.h"

using namespace testsupport;

namespace {

const std::vector<std::string> kExpectedHead = {
    "+BassNote=0",
    "+Velocity=80",
    "+RandVelVariation=0",
    "+RandNoteStartOffset=0",
    "+RandNoteEndOffset=0",
    "+RandNoteOffsetTrim=1",
    "+NoteStagger=0",
    "+OctaveRegister=3",
    "+TransposeThreshold=11",
    "+Arpeggiator=0",
    "+ArpTime=16",
    "+ArpGatePercent=100",
    "+ArpOctaveSteps=1",
    "",
    "+FunkStrum=2",
    "+FunkStrumUpStrokeAttenuation=0.5",
    "+FunkStrumVelDeclineIncrement=8",
    "",
};

// A count of -1 marks an entry that could not be read, so a bad line fails the "at least one
// strike" check below.
struct Block {
    std::string chord;
    int count = 0;
};

// Splits "Am7(5)" into its chord and count; a malformed entry gives count -1.
Block ReadChordEntry(const std::string& entry) {
    Block block;
    const std::size_t open = entry.find('(');
    // Without a '(' or a closing ')', the whole entry comes back as the chord with count -1.
    if (open == std::string::npos || entry.back() != ')') return {entry, -1};
    block.chord = entry.substr(0, open);
    // Worked example: for "Am7(5)", open is 3 and the size is 6, so the digits are substr(4, 6 - 3
    // - 2 = 1), which is "5"; if ParseInt rejects the digits, the count falls back to -1.
    if (!ParseInt(entry.substr(open + 1, entry.size() - open - 2), 1, 1000, block.count)) {
        block.count = -1;
    }
    return block;
}

}  // namespace

TEST(FunkGroove, EveryRunWritesTheWholeFileWithItsChordRulesAndRenders) {
    TempDir dir;
    // Each run writes to a new file name, so no run is refused because its output already exists.
    for (int run = 0; run < 40; ++run) {
        const std::string name = "groove" + std::to_string(run) + ".txt";
        const auto result = RunVorlax({"-rfg", name}, dir.path().string());
        ASSERT_EQ(result.out, "");
        ASSERT_EQ(result.exitCode, 0);
        const std::string text = testsupport::ReadFile(dir.File(name));
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        const std::vector<std::string> lines = generatortest::ReadLines(dir.File(name));
        // 51 lines = 1 track name + 18 settings lines + 8 bars of 4 lines each.
        ASSERT_EQ(lines.size(), 51u);
        EXPECT_EQ(lines[0], "+TrackName=Random Funk Groove (" + name + ")");
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 19), kExpectedHead);

        std::string previous;
        for (int bar = 0; bar < 8; ++bar) {
            const std::size_t at = 19 + 4 * static_cast<std::size_t>(bar);
            EXPECT_EQ(lines[at], kRuler);
            const std::string& groove = lines[at + 1];
            EXPECT_EQ(groove.size(), 32u);
            EXPECT_EQ(groove.find_first_not_of("+# "), std::string::npos) << groove;
            const Block block = ReadChordEntry(lines[at + 2]);
            // The count in parentheses must equal the number of '+' strikes in the groove line,
            // for example "Am7(3)" over a groove with three '+'.
            EXPECT_EQ(block.count, std::count(groove.begin(), groove.end(), '+')) << lines[at + 2];
            EXPECT_GE(block.count, 1);
            EXPECT_NE(std::find(FunkChordPool.begin(), FunkChordPool.end(), block.chord),
                      FunkChordPool.end())
                << block.chord;
            // The first bar always opens on Em7, the last bar never does, and the bars between
            // never use a sus chord; the check after this one forbids the same chord in two bars
            // in a row.
            if (bar == 0) {
                EXPECT_EQ(block.chord, "Em7");
            } else if (bar == 7) {
                EXPECT_NE(block.chord, "Em7");
            } else {
                EXPECT_EQ(block.chord.find("sus"), std::string::npos) << block.chord;
            }
            EXPECT_NE(block.chord, previous) << "bar " << bar;
            previous = block.chord;
            EXPECT_EQ(lines[at + 3], "");
        }
        generatortest::ExpectRendersAgain(dir, name);
    }
}

// Counting duplicates checks the weighting: the ten chords add up to 40 entries, and Em7 alone
// fills 12 of them.
TEST(FunkGroove, PoolHoldsEachChordAsOftenAsItsWeight) {
    const struct {
        const char* chord;
        long entries;
    } cases[] = {{"Em7", 12}, {"Am7", 8}, {"Bm7", 8},    {"Dm7", 4},    {"Em", 2},
                 {"Am", 1},   {"Bm", 1},  {"E7sus4", 2}, {"A7sus4", 1}, {"B7sus4", 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(std::count(FunkChordPool.begin(), FunkChordPool.end(), c.chord), c.entries)
            << c.chord;
    }
}

TEST(FunkGroove, TrackNameKeepsTheOutputNameAsTyped) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "sub");
    // The path goes through ".." on purpose, so the test shows that the name is not normalised
    // before it goes into the track name.
    const auto result = RunVorlax({"-rfg", "sub/../sub/g.txt"}, dir.path().string());
    ASSERT_EQ(result.out, "");
    const std::vector<std::string> lines = generatortest::ReadLines(dir.File("sub/g.txt"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "+TrackName=Random Funk Groove (sub/../sub/g.txt)");
}
