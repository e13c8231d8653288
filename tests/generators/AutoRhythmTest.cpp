/*
 * Unit tests for the rhythm generator: expanding a length bias into a list of lengths, the grid a
 * column lies on, one generated note line, and the rewrite of a parsed file. Settings bundle the
 * note bias, the rest bias and the consecutive-note percentage, and DefaultSettings takes these
 * from a default Parameters. Each line test runs many seeds over kInputs and checks its rules per
 * segment, meaning the columns from one strike up to the next strike or the line end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cmdfile/Parse.h"
#include "cmdfile/ParseSupport.h"
#include "generators/AutoRhythm.h"
#include "util/Random.h"

namespace {

// The fields in order are the note length bias, the rest length bias and the consecutive-note
// percentage.
AutoRhythmSettings Settings(const char* noteBias, const char* gapBias, int percent) {
    return {ExpandLengthBias(noteBias), ExpandLengthBias(gapBias), percent};
}

AutoRhythmSettings DefaultSettings() {
    // A default-constructed Parameters supplies both bias strings and the percentage.
    const Parameters defaults;
    return Settings(defaults.AutoRhythmNoteLenBias.c_str(), defaults.AutoRhythmGapLenBias.c_str(),
                    defaults.AutoRhythmConsecutiveNoteChancePercentage);
}

// Columns of the input's '+' marks, each of which starts a segment.
std::vector<int> StrikeColumns(const std::string& line) {
    std::vector<int> columns;
    for (std::size_t c = 0; c < line.size(); ++c) {
        if (line[c] == '+') columns.push_back(static_cast<int>(c));
    }
    return columns;
}

// Length of every note ("+" and its "#") of a line.
std::vector<int> NoteLengths(const std::string& line) {
    std::vector<int> lengths;
    for (std::size_t c = 0; c < line.size(); ++c) {
        if (line[c] == '+') lengths.push_back(1);
        if (line[c] == '#') ++lengths.back();
    }
    return lengths;
}

// Input lines with strikes in even, odd, adjacent and far-apart columns, and lines
// shorter than their ruler.
const struct {
    // The input note line, which may be shorter than columns, the ruler width that the output must
    // fill.
    const char* line;
    int columns;
} kInputs[] = {
    {"+###+###+#######+###############", 32},
    {"   +##++  + +#", 32},
    {"+", 64},
    {" + + + + + + + + + + + + + + + +", 32},
    {"+#######                        +###############                +", 128},
};

}  // namespace

TEST(ExpandLengthBias, RepeatsEachLengthByItsWeightFromLongToShort) {
    const struct {
        const char* bias;
        std::vector<int> lengths;
    } cases[] = {
        {"0, 0, 4, 8, 4, 2", {8, 8, 8, 8, 4, 4, 4, 4, 4, 4, 4, 4, 2, 2, 2, 2, 1, 1}},
        {"1,1,1,1,1,1", {32, 16, 8, 4, 2, 1}},
        {"0, 0, 0, 4, 8, 1", {4, 4, 4, 4, 2, 2, 2, 2, 2, 2, 2, 2, 1}},
        {"2,0,0,0,0,0", {32, 32, 1}},  // the shortest length is always there
    };
    // Weights refer to lengths 32, 16, 8, 4, 2 and 1 in that order, so "0, 0, 4, 8, 4, 2" gives
    // four 8s, eight 4s, four 2s and two 1s. A weight of 0 or 1 for length 1 still yields a single
    // 1.
    for (const auto& c : cases) EXPECT_EQ(ExpandLengthBias(c.bias), c.lengths) << c.bias;
}

TEST(ColumnAlignment, IsTheLongestPowerOfTwoGridUpToABar) {
    const struct {
        int column;
        int grid;
    } cases[] = {{0, 32}, {64, 32}, {16, 16}, {48, 16}, {8, 8}, {24, 8},
                 {4, 4},  {12, 4},  {2, 2},   {30, 2},  {1, 1}, {31, 1}};
    // The grid is the largest power of two that divides the column, capped at one 32-column bar:
    // 48 gives 16, 30 gives 2, 31 gives 1, and both 0 and 64 give 32.
    for (const auto& c : cases) EXPECT_EQ(ColumnAlignment(c.column), c.grid) << c.column;
}

TEST(MakeAutoRhythmLine, FillsEachStrikesSegmentWithItsOwnNotes) {
    const AutoRhythmSettings settings = DefaultSettings();
    for (const auto& input : kInputs) {
        const std::vector<int> strikes = StrikeColumns(input.line);
        for (unsigned seed = 1; seed <= 200; ++seed) {
            Random random(seed);
            const AutoRhythmLine out =
                MakeAutoRhythmLine(input.line, input.columns, settings, random);
            ASSERT_EQ(out.noteLine.size(), static_cast<std::size_t>(input.columns));
            // One count per old strike.
            ASSERT_EQ(out.noteCounts.size(), strikes.size());
            // Columns before the first strike stay blank.
            EXPECT_EQ(out.noteLine.substr(0, static_cast<std::size_t>(strikes[0])),
                      std::string(static_cast<std::size_t>(strikes[0]), ' '));
            for (std::size_t k = 0; k < strikes.size(); ++k) {
                // A segment runs from one strike to the next strike or to the ruler width. For "
                // +##++  + +#", the strikes at 3, 6, 7, 10 and 12 give segments 3-5, 6, 7-9, 10-11
                // and 12-31.
                const int end = k + 1 < strikes.size() ? strikes[k + 1] : input.columns;
                const std::string segment =
                    out.noteLine.substr(static_cast<std::size_t>(strikes[k]),
                                        static_cast<std::size_t>(end - strikes[k]));
                EXPECT_EQ(std::count(segment.begin(), segment.end(), '+'), out.noteCounts[k])
                    << input.line << " seed " << seed;
                EXPECT_GE(out.noteCounts[k], 1);
                // A segment's first column is its note or a rest; "#" never crosses in.
                EXPECT_NE(segment[0], '#') << input.line << " seed " << seed;
            }
        }
    }
}

TEST(MakeAutoRhythmLine, NotesTakeTheirLengthsFromTheNoteBiasOnly) {
    // Notes of 4 or 1 columns; rests of 8 or 1 columns, where a one-column rest that
    // ends in an odd column is followed by a second one.
    const AutoRhythmSettings settings = Settings("0, 0, 0, 1, 0, 1", "0, 0, 1, 0, 0, 1", 0);
    for (const auto& input : kInputs) {
        for (unsigned seed = 1; seed <= 200; ++seed) {
            Random random(seed);
            const std::string line =
                MakeAutoRhythmLine(input.line, input.columns, settings, random).noteLine;
            for (int length : NoteLengths(line)) {
                EXPECT_TRUE(length == 4 || length == 1) << line;
            }
            // The walk starts at the first strike, so blank lead-in columns are not measured as a
            // rest. Each pass measures the next run of spaces and then jumps past it.
            const std::size_t first = line.find('+');
            for (std::size_t c = first; c < line.size();) {
                const std::size_t rest = line.find(' ', c);
                if (rest == std::string::npos) break;
                const std::size_t next = line.find_first_not_of(' ', rest);
                if (next == std::string::npos) break;  // the last rest may be cut by the line end
                const std::size_t length = next - rest;
                // A length of 2 covers the pair of one-column rests.
                EXPECT_TRUE(length == 8 || length == 1 || length == 2) << line;
                c = next;
            }
        }
    }
}

TEST(MakeAutoRhythmLine, ConsecutiveNoteChanceDecidesWhatFollowsANote) {
    for (const int percent : {0, 100}) {
        // Both biases mix lengths from 8 down to 1, so only the percentage differs between the two
        // rounds.
        const AutoRhythmSettings settings =
            Settings("0, 0, 4, 8, 4, 2", "0, 0, 0, 4, 8, 1", percent);
        for (const auto& input : kInputs) {
            const std::vector<int> strikes = StrikeColumns(input.line);
            for (unsigned seed = 1; seed <= 200; ++seed) {
                Random random(seed);
                const std::string line =
                    MakeAutoRhythmLine(input.line, input.columns, settings, random).noteLine;
                for (std::size_t k = 0; k < strikes.size(); ++k) {
                    const int end = k + 1 < strikes.size() ? strikes[k + 1] : input.columns;
                    // Checks start one column after the strike, because a segment's first column
                    // follows its own rule.
                    for (int c = strikes[k] + 1; c < end; ++c) {
                        const char here = line[static_cast<std::size_t>(c)];
                        const char before = line[static_cast<std::size_t>(c - 1)];
                        if (percent == 0) {
                            // A note always ends in a rest inside its segment.
                            EXPECT_FALSE(here == '+' && before != ' ') << line << " at " << c;
                        } else {
                            // Only a piece starting in an odd column rests.
                            EXPECT_FALSE(here == ' ' && (c % 2 == 0 || before == ' '))
                                << line << " at " << c;
                        }
                    }
                }
            }
        }
    }
}

TEST(MakeAutoRhythmLine, StrikeInAnOddColumnRestsFirstUnlessItsSegmentIsThatColumn) {
    const AutoRhythmSettings settings = DefaultSettings();
    for (unsigned seed = 1; seed <= 50; ++seed) {
        Random random(seed);
        // Strikes in columns 3 (a one-column segment), 4 and 9.
        const AutoRhythmLine out = MakeAutoRhythmLine("   ++####+", 32, settings, random);
        // Column 3 is its own segment, so it keeps one note and no rest. Column 4 is even and is
        // struck at once.
        EXPECT_EQ(out.noteLine.substr(0, 5), "   ++") << out.noteLine;
        EXPECT_EQ(out.noteCounts[0], 1);
        // The strike at odd column 9 opens with a one-column rest, which moves its note to column
        // 10.
        EXPECT_EQ(out.noteLine[9], ' ') << out.noteLine;
        EXPECT_EQ(out.noteLine[10], '+') << out.noteLine;
    }
}

TEST(RewriteWithAutoRhythm, ReplacesTheLinesTheParserReadAndKeepsEveryOtherLine) {
    const std::vector<std::string> lines = {
        "+Velocity=90",                             // 1
        std::string(kRuler),                        // 2
        "# comment between ruler and notes",        // 3
        "+###+###",                                 // 4
        "",                                         // 5
        "# comment before the chords",              // 6
        "C(2)",                                     // 7
        "M: 0, 4",                                  // 8
        std::string(kRuler) + std::string(kRuler),  // 9
        "+#######",                                 // 10
        "Am, G",                                    // 11
        std::string(kRuler),                        // 12
        "+",                                        // 13 (the file ends before its chords)
    };
    MusicData music;
    // The numbers match each block's ruler, note and chord lines, with 0 for the third block's
    // missing chord line. The chords C, C, Am and G hold one more than the second block's single
    // strike needs, which leaves G for the third block.
    music.blocks = {parsetest::Block(2, 1, 4, "+###+###", 7, 2),
                    parsetest::Block(9, 2, 10, "+#######", 11, 2),
                    parsetest::Block(12, 1, 13, "+", 0, 0)};
    music.chords = parsetest::Chords({"C", "C", "Am", "G"});
    const AutoRhythmSettings settings = DefaultSettings();
    Random random(7);
    const std::vector<std::string> out = RewriteWithAutoRhythm(lines, music, settings, random);

    // G gets a new chord line after the third block's note line, hence the one extra line.
    ASSERT_EQ(out.size(), lines.size() + 1);
    // The parameter, rulers, comments, blank line and melody line all stay in place.
    for (const std::size_t i : {0u, 1u, 2u, 4u, 5u, 7u, 8u, 11u})
        EXPECT_EQ(out[i], lines[i]) << "line " << i + 1;
    // Each note line is widened to its ruler: 32, 64 and 32 columns.
    EXPECT_EQ(out[3].size(), 32u);
    EXPECT_EQ(out[9].size(), 64u);
    EXPECT_EQ(out[12].size(), 32u);
    // The new chord lists: every old strike's chord with its new count.
    Random replay(7);
    const AutoRhythmLine first = MakeAutoRhythmLine("+###+###", 32, settings, replay);
    const AutoRhythmLine second = MakeAutoRhythmLine("+#######", 64, settings, replay);
    const AutoRhythmLine third = MakeAutoRhythmLine("+", 32, settings, replay);
    EXPECT_EQ(out[3], first.noteLine);
    // C(2) covered two strikes, so it becomes two entries, each with the count of its own segment.
    EXPECT_EQ(out[6], "C(" + std::to_string(first.noteCounts[0]) + "), C(" +
                          std::to_string(first.noteCounts[1]) + ")");
    EXPECT_EQ(out[9], second.noteLine);
    EXPECT_EQ(out[10], "Am(" + std::to_string(second.noteCounts[0]) + ")");
    EXPECT_EQ(out[12], third.noteLine);
    // G, lent by the second block, is written as the third block's own chord line.
    EXPECT_EQ(out[13], "G(" + std::to_string(third.noteCounts[0]) + ")");
}
