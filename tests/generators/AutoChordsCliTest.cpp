/*
 * Runs the program's -ac option on fixture command files in a temporary folder and reads the
 * written file back line by line. MakeInput builds a three-block file whose first block is split
 * up by comments. The tests check that only that block's ruler, note and chord lines give way to
 * generated line groups, that chords stay within the pool of the first chord's key, and that the
 * result renders again. NoteStarts and Words read a generated note line and chord line, and
 * ExpectChordOfKey checks each chord's root and suffix against one KeyCase row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "GeneratorTestSupport.h"
#include "TestSupport.h"
#include "util/TextUtil.h"

using generatortest::ReadLines;
using namespace testsupport;

namespace {

// One bar of ruler is 32 columns in both styles, so a line of n bars is n times 32 wide.
const std::string kBar = "$ . . . | . . . | . . . | . . . ";
const std::string kOldBar = "[......|.......|.......|.......]";

// Parameters first (the first one chosen by the test), then three blocks; comments
// stand inside the first block.
std::vector<std::string> MakeInput(const std::string& firstParameter, const std::string& key) {
    // The first block has 4 strikes for "Am, D9(2), G", which counts as four chords. The second
    // block is 64 columns wide with 3 strikes for 3 chords, and the third has one strike for Em.
    // Zero-based, the first block's ruler, note and chord lines sit at 4, 6 and 8, and the tests
    // rely on these places.
    return {
        "# Auto chords fixture",                // 1
        firstParameter,                         // 2
        "+ModalInterchangeChancePercentage=0",  // 3
        "",                                     // 4
        kBar,                                   // 5
        "# between ruler and notes",            // 6
        "+###+###+#######+###############",     // 7
        "# between notes and chords",           // 8
        key + ", D9(2), G",                     // 9
        "",                                     // 10
        kBar + kBar,                            // 11
        "+#######+#######        +######",      // 12
        "C, Fmaj7, Am",                         // 13
        kBar,                                   // 14
        "  +###",                               // 15
        "Em",                                   // 16
        "# the end",                            // 17
    };
}

// Gives one entry per comma-separated chord, passed through NormaliseSpaces so that it compares
// with plain chord names.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    for (const std::string& piece : SplitAny(line, ",")) words.push_back(NormaliseSpaces(piece, 3));
    return words;
}

// Columns of every '+', that is, where each note is struck.
std::vector<int> NoteStarts(const std::string& line) {
    std::vector<int> starts;
    for (std::size_t c = 0; c < line.size(); ++c) {
        if (line[c] == '+') starts.push_back(static_cast<int>(c));
    }
    return starts;
}

// Roots of a key's pool by quality, read from the first chord.
struct KeyCase {
    const char* firstChord;
    // Roots whose chords must carry a suffix from kMajorSuffixes; minorRoots pairs the same way
    // with kMinorSuffixes.
    std::set<std::string> majorRoots;
    std::set<std::string> minorRoots;
    // The one root left over, whose chords must carry a suffix from kDiminishedSuffixes.
    std::string diminishedRoot;
};

// The first row is the pool that the first test expects for its Am fixture.
const KeyCase kKeys[] = {
    {"Am", {"C", "F", "G"}, {"A", "D", "E"}, "B"},
    {"Cmaj7", {"C", "F", "G"}, {"D", "E", "A"}, "B"},    // "maj" is no minor key
    {"F#m7", {"A", "D", "E"}, {"Gb", "B", "Db"}, "Ab"},  // a sharp root uses flat names
    {"Bb", {"Bb", "Eb", "F"}, {"C", "D", "G"}, "A"},
};

const std::set<std::string> kMajorSuffixes = {"",     "7",    "maj7",  "9",    "maj9",
                                              "add9", "sus2", "7sus2", "sus4", "7sus4"};
const std::set<std::string> kMinorSuffixes = {"m", "m7", "m9", "madd9"};
const std::set<std::string> kDiminishedSuffixes = {"dim", "dim7", "m7b5"};

void ExpectChordOfKey(const std::string& chord, const KeyCase& key) {
    // A root is one letter, or two when the second is 'b': "Ebmaj7" splits into "Eb" and "maj7",
    // and "Am" into "A" and "m". No suffix in the three sets starts with 'b', so this split cannot
    // cut into a suffix.
    const std::size_t rootLength = chord.size() > 1 && chord[1] == 'b' ? 2 : 1;
    const std::string root = chord.substr(0, rootLength);
    const std::string suffix = chord.substr(rootLength);
    if (key.majorRoots.count(root) != 0) {
        EXPECT_EQ(kMajorSuffixes.count(suffix), 1u) << chord << " in " << key.firstChord;
    } else if (key.minorRoots.count(root) != 0) {
        EXPECT_EQ(kMinorSuffixes.count(suffix), 1u) << chord << " in " << key.firstChord;
    } else {
        // Any root outside both sets must be the diminished root, as "Bm7b5" is for Am.
        EXPECT_EQ(root, key.diminishedRoot) << chord << " in " << key.firstChord;
        EXPECT_EQ(kDiminishedSuffixes.count(suffix), 1u) << chord << " in " << key.firstChord;
    }
}

}  // namespace

TEST(AutoChordsCommand, ReplacesOnlyTheFirstBlockWithTheBarsAsked) {
    // Each case gives the bar count, the expected width of every note line and the number of line
    // groups. Counts above four bars are split into several 128-column groups.
    const struct {
        int bars;
        std::size_t columns;
        std::size_t groups;
    } cases[] = {{2, 64, 1}, {4, 128, 1}, {8, 128, 2}, {16, 128, 4}};
    for (const auto& c : cases) {
        TempDir dir;
        const std::vector<std::string> input =
            MakeInput("+AutoChordsNumBars=" + std::to_string(c.bars), "Am");
        testsupport::WriteFile(dir.File("in.txt"), JoinLines(input));
        const auto result = RunVorlax({"-ac", "in.txt", "out.txt"}, dir.path().string());
        ASSERT_EQ(result.out, "") << c.bars;
        const std::vector<std::string> out = ReadLines(dir.File("out.txt"));
        // Every group after the first adds four lines (blank, ruler, notes, chords): 16 bars give
        // 4 groups and 17 + 12 = 29 lines.
        ASSERT_EQ(out.size(), input.size() + 4 * (c.groups - 1)) << c.bars;

        std::string ruler;
        // The expected ruler repeats kBar once per 32 columns, for example 4 times for 128.
        for (std::size_t bar = 0; bar < c.columns / 32; ++bar) ruler += kBar;
        // Lines 1-4 and the two comments stay; the first group takes the places of the
        // ruler, note and chord lines; further groups follow the chord line.
        EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + 4),
                  std::vector<std::string>(input.begin(), input.begin() + 4));
        EXPECT_EQ(out[5], input[5]);
        EXPECT_EQ(out[7], input[7]);
        std::vector<std::size_t> rulerAt = {4};
        // Group 1 follows the old chord line at index 8: its blank is at 9, ruler at 10, notes at
        // 11 and chords at 12. Each later group sits 4 lines further on.
        for (std::size_t g = 1; g < c.groups; ++g) rulerAt.push_back(9 + 4 * (g - 1) + 1);
        for (std::size_t g = 0; g < c.groups; ++g) {
            const std::size_t at = rulerAt[g];
            // The first group keeps the fixture's comments between its lines, so its notes and
            // chords stay at 6 and 8. Added groups are packed without comments.
            const std::size_t notesAt = g == 0 ? 6 : at + 1;
            const std::size_t chordsAt = g == 0 ? 8 : at + 2;
            if (g > 0) {
                EXPECT_EQ(out[at - 1], "") << c.bars;
            }
            EXPECT_EQ(out[at], ruler) << c.bars;
            const std::string& notes = out[notesAt];
            ASSERT_EQ(notes.size(), c.columns) << notes;
            EXPECT_EQ(notes.find_first_not_of("+# "), std::string::npos) << notes;
            const std::vector<int> starts = NoteStarts(notes);
            ASSERT_FALSE(starts.empty());
            EXPECT_EQ(starts[0], 0);
            // Strikes fall only on every fourth column.
            for (int start : starts) EXPECT_EQ(start % 4, 0) << notes;
            const std::vector<std::string> chords = Words(out[chordsAt]);
            // One chord is written per strike.
            EXPECT_EQ(chords.size(), starts.size()) << out[chordsAt];
            for (const std::string& chord : chords) ExpectChordOfKey(chord, kKeys[0]);
        }
        // The later blocks follow unchanged.
        const std::size_t rest = 9 + 4 * (c.groups - 1);
        EXPECT_EQ(
            std::vector<std::string>(out.begin() + static_cast<std::ptrdiff_t>(rest), out.end()),
            std::vector<std::string>(input.begin() + 9, input.end()))
            << c.bars;
    }
}

TEST(AutoChordsCommand, ChordsComeFromThePoolOfTheFirstChordsKey) {
    for (const KeyCase& key : kKeys) {
        TempDir dir;
        testsupport::WriteFile(dir.File("in.txt"),
                               JoinLines(MakeInput("+AutoChordsNumBars=16", key.firstChord)));
        // Ten runs per key, because each run draws new chords.
        for (int run = 0; run < 10; ++run) {
            const auto result = RunVorlax({"-ac", "in.txt", "out.txt", "-o"}, dir.path().string());
            ASSERT_EQ(result.out, "") << key.firstChord;
            const std::vector<std::string> out = ReadLines(dir.File("out.txt"));
            // With 16 bars, the chord lines of the four groups sit at 8, 12, 16 and 20, so at
            // least 21 lines are needed.
            ASSERT_GT(out.size(), 20u);
            for (const std::size_t at : {8u, 12u, 16u, 20u}) {
                for (const std::string& chord : Words(out[at])) ExpectChordOfKey(chord, key);
            }
        }
    }
}

TEST(AutoChordsCommand, OutputRendersEveryTime) {
    for (const int bars : {2, 4, 8, 16}) {
        TempDir dir;
        testsupport::WriteFile(
            dir.File("in.txt"),
            JoinLines(MakeInput("+AutoChordsNumBars=" + std::to_string(bars), "Dm7")));
        // Ten runs for each bar count, each checked by rendering the written file again.
        for (int run = 0; run < 10; ++run) {
            const auto result = RunVorlax({"-ac", "in.txt", "out.txt", "-o"}, dir.path().string());
            ASSERT_EQ(result.out, "") << bars;
            generatortest::ExpectRendersAgain(dir, "out.txt");
        }
    }
}

TEST(AutoChordsCommand, WritesTheOldRulerWhenAskedAndIgnoresTheReplacementKey) {
    TempDir dir;
    std::vector<std::string> input = MakeInput("+WriteOldRuler=1", "Am");
    // A key that random chord replacement would refuse: automatic chords ignore it.
    input.insert(input.begin() + 2, "+RandomChordReplacementKey=H");
    testsupport::WriteFile(dir.File("in.txt"), JoinLines(input));
    const auto result = RunVorlax({"-ac", "in.txt", "out.txt"}, dir.path().string());
    ASSERT_EQ(result.out, "");
    const std::vector<std::string> out = ReadLines(dir.File("out.txt"));
    ASSERT_GT(out.size(), 5u);
    // The inserted line shifts the ruler from index 4 to 5. With no bar count set, the test
    // expects a ruler of four old-style bars.
    EXPECT_EQ(out[5], kOldBar + kOldBar + kOldBar + kOldBar);
}

// Chords are matched to strikes across the whole file: the first block's list may lend
// chords to the next block or borrow from it, and the new file must keep that balance.
TEST(AutoChordsCommand, KeepsChordsLentToOrBorrowedFromTheNextBlock) {
    // In "lent", 5 chords meet the first block's 4 strikes, and the spare chord serves the second
    // block, whose 2 strikes have only "G". In "borrowed", 2 chords meet 4 strikes, and the second
    // list's 4 chords cover its own 2 strikes and the first block's last 2. Both cases total 6
    // chords for 6 strikes.
    const struct {
        const char* what;
        std::string firstList;
        std::string secondList;
    } cases[] = {
        {"lent", "C, Am, F, G, E", "G"},
        {"borrowed", "C, G", "Am, F, Dm, E"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        testsupport::WriteFile(
            dir.File("in.txt"),
            JoinLines({"+AutoChordsNumBars=2", "", kBar, "+###+###+#######+###############",
                       c.firstList, kBar, "+###############+###", c.secondList}));
        for (int run = 0; run < 10; ++run) {
            const auto made = RunVorlax({"-ac", "in.txt", "out.txt", "-o"}, dir.path().string());
            ASSERT_EQ(made.out, "") << c.what;
            // Rendering with no message shows that the generated first block still leaves every
            // strike of the file a chord.
            const auto rendered = RunVorlax({"out.txt", "out.mid", "-o"}, dir.path().string());
            ASSERT_EQ(rendered.out, "") << c.what;
            // The second block keeps its own chords.
            const std::vector<std::string> lines = ReadLines(dir.File("out.txt"));
            // The first block's new list makes up the whole balance, so the second list is written
            // back as it was.
            EXPECT_EQ(lines.back(), c.secondList) << c.what;
        }
    }
}
