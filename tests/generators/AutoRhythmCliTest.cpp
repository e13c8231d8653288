/*
 * Runs the program's -ar option on small command files and reads the result back. kInput holds two
 * blocks, comments and a melody line. The tests check that only note and chord lines change, that
 * each old strike keeps its chord with a new note count, and that these counts add up to the new
 * strikes. Further tests cover silent bars, one-column strikes and randomly replaced chords.
 * ReadChordLine parses a written chord list into names and counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GeneratorTestSupport.h"
#include "TestSupport.h"
#include "util/TextUtil.h"

using generatortest::ReadLines;
using namespace testsupport;

namespace {

const std::string kBar = "$ . . . | . . . | . . . | . . . ";

// Comments inside blocks, a chord count, a short note line, a melody line, a block
// whose chords spill into the next, and text after the music.
const std::vector<std::string> kInput = {
    "# Auto rhythm fixture",             // 1
    "+Velocity=90",                      // 2
    "+TrackName = Two  Blocks",          // 3
    "",                                  // 4
    kBar,                                // 5
    "+###+###+#######+###############",  // 6
    "# the chords of bar 1",             // 7
    "Am7, D9(2)",                        // 8
    "M: 0, 2, 4",                        // 9
    "",                                  // 10
    kBar + kBar,                         // 11
    "   +###        +######   +",        // 12
    "G, C(2), Fmaj7",                    // 13
    "   # end of the music",             // 14
};
const std::vector<int> kNoteLines = {6, 12};
const std::vector<int> kChordLines = {8, 13};
const std::vector<std::vector<std::string>> kChordsPerStrike = {{"Am7", "D9", "D9", "G"},
                                                                {"C", "C", "Fmaj7"}};
// The width of each block's ruler: one bar, then two.
const std::vector<std::size_t> kColumns = {32, 64};

struct ChordEntry {
    std::string chord;
    // Set to -1 when the item has no valid bracketed count.
    int count = 0;
};

// Splits at ", " and reads each item as name(count): in "C(12)" the bracket opens at 1, so the
// count is the 2 characters from index 2, "12". A plain "F" gives {F, -1}. The loop runs while
// start is at most the line length, so an empty line yields one empty entry, and the last item
// ends the loop by pushing start past the end.
std::vector<ChordEntry> ReadChordLine(const std::string& line) {
    std::vector<ChordEntry> entries;
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t end = line.find(", ", start);
        if (end == std::string::npos) end = line.size();
        const std::string item = line.substr(start, end - start);
        const std::size_t open = item.find('(');
        ChordEntry entry;
        entry.chord = item.substr(0, open);
        if (open == std::string::npos || item.back() != ')' ||
            !ParseInt(item.substr(open + 1, item.size() - open - 2), 1, 128, entry.count)) {
            entry.count = -1;
        }
        entries.push_back(entry);
        start = end + 2;
    }
    return entries;
}

}  // namespace

TEST(AutoRhythmCommand, ReplacesNoteAndChordLinesAndCopiesEveryOtherLine) {
    TempDir dir;
    testsupport::WriteFile(dir.File("in.txt"), JoinLines(kInput));
    // Twenty runs, since each run draws new notes. Every line that is neither a note nor a chord
    // line must be copied exactly, spacing included.
    for (int run = 0; run < 20; ++run) {
        const auto result = RunVorlax({"-ar", "in.txt", "out.txt", "-o"}, dir.path().string());
        ASSERT_EQ(result.out, "");
        const std::vector<std::string> out = ReadLines(dir.File("out.txt"));
        ASSERT_EQ(out.size(), kInput.size());
        for (std::size_t i = 0; i < kInput.size(); ++i) {
            const int number = static_cast<int>(i) + 1;
            if (std::count(kNoteLines.begin(), kNoteLines.end(), number) == 0 &&
                std::count(kChordLines.begin(), kChordLines.end(), number) == 0) {
                EXPECT_EQ(out[i], kInput[i]) << "line " << number;
            }
        }
        for (std::size_t block = 0; block < kNoteLines.size(); ++block) {
            const std::string& notes = out[static_cast<std::size_t>(kNoteLines[block] - 1)];
            // The second input note line is 26 columns long, short of its 64-column ruler, yet the
            // output must fill the full width.
            EXPECT_EQ(notes.size(), kColumns[block]) << notes;
            const std::vector<ChordEntry> entries =
                ReadChordLine(out[static_cast<std::size_t>(kChordLines[block] - 1)]);
            ASSERT_EQ(entries.size(), kChordsPerStrike[block].size());
            int total = 0;
            for (std::size_t k = 0; k < entries.size(); ++k) {
                EXPECT_EQ(entries[k].chord, kChordsPerStrike[block][k]);
                EXPECT_GE(entries[k].count, 1);
                total += entries[k].count;
            }
            // The counts must cover every new strike of the block, no more and no fewer.
            EXPECT_EQ(total, std::count(notes.begin(), notes.end(), '+')) << notes;
        }
    }
}

TEST(AutoRhythmCommand, OutputRendersEveryTime) {
    TempDir dir;
    std::vector<std::string> input = kInput;
    input.erase(input.begin() + 8);  // no melody line: its values would no longer match
    // Inserted after the erase, so that index 8 still meant the melody line when it was erased.
    input.insert(input.begin() + 1, "+AutoRhythmConsecutiveNoteChancePercentage=60");
    testsupport::WriteFile(dir.File("in.txt"), JoinLines(input));
    for (int run = 0; run < 30; ++run) {
        const auto result = RunVorlax({"-ar", "in.txt", "out.txt", "-o"}, dir.path().string());
        ASSERT_EQ(result.out, "");
        generatortest::ExpectRendersAgain(dir, "out.txt");
    }
}

TEST(AutoRhythmCommand, KeepsSilentBarsSilent) {
    TempDir dir;
    testsupport::WriteFile(dir.File("in.txt"), JoinLines({kBar, "+###+###", "C, F", kBar + kBar,
                                                          "Rest", kBar, "+", "G"}));
    // The two-bar block with "Rest" as its note line and no chord line must come out unchanged.
    // The fixed seed makes this single run repeatable.
    const auto result = RunVorlax({"-ar", "in.txt", "out.txt", "--seed", "3"}, dir.path().string());
    ASSERT_EQ(result.out, "");
    const std::vector<std::string> out = ReadLines(dir.File("out.txt"));
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(out[3], kBar + kBar);
    EXPECT_EQ(out[4], "Rest");
    generatortest::ExpectRendersAgain(dir, "out.txt");
}

TEST(AutoRhythmCommand, OneColumnStrikeInAnOddColumnKeepsItsNote) {
    TempDir dir;
    // Strikes at columns 3 and 4 make column 3 a segment one column wide. It must keep a single
    // note and the count 1.
    testsupport::WriteFile(dir.File("in.txt"), JoinLines({kBar, "   ++###", "C, G"}));
    for (int run = 0; run < 10; ++run) {
        const auto result = RunVorlax({"-ar", "in.txt", "out.txt", "-o"}, dir.path().string());
        ASSERT_EQ(result.out, "");
        const std::vector<std::string> out = ReadLines(dir.File("out.txt"));
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[1].substr(0, 5), "   ++") << out[1];
        EXPECT_EQ(out[2].substr(0, 6), "C(1), ") << out[2];
        generatortest::ExpectRendersAgain(dir, "out.txt");
    }
}

TEST(AutoRhythmCommand, ReplacedChordsAreWrittenAsDrawnWithoutTheirMark) {
    TempDir dir;
    // '?' marks chords that are drawn anew from key C, and ?Am(2) covers two strikes.
    testsupport::WriteFile(dir.File("in.txt"), JoinLines({"+RandomChordReplacementKey=C", kBar,
                                                          "+###+###+###+###", "?G, ?Am(2), F"}));
    for (int run = 0; run < 10; ++run) {
        const auto result = RunVorlax({"-ar", "in.txt", "out.txt", "-o"}, dir.path().string());
        ASSERT_EQ(result.out, "");
        const std::vector<std::string> out = ReadLines(dir.File("out.txt"));
        ASSERT_EQ(out.size(), 4u);
        EXPECT_EQ(out[3].find('?'), std::string::npos) << out[3];
        const std::vector<ChordEntry> entries = ReadChordLine(out[3]);
        ASSERT_EQ(entries.size(), 4u) << out[3];
        // F carries no mark and stays as written, while both strikes of ?Am(2) must share one
        // drawn chord.
        EXPECT_EQ(entries[3].chord, "F");
        EXPECT_EQ(entries[1].chord, entries[2].chord) << out[3];
        generatortest::ExpectRendersAgain(dir, "out.txt");
    }
}
