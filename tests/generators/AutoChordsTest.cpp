/*
 * Unit tests for the parts of the chord generator: the note length pool, the bar layout, one
 * random rhythm line and the rewrite of a parsed file. Each test seeds Random so that a run
 * repeats, and NotesOf and CountItems read a generated note line and chord list back for the
 * checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cmdfile/Parse.h"
#include "cmdfile/ParseSupport.h"
#include "generators/AutoChords.h"
#include "util/Random.h"

namespace {

// Start column and length of every note of a line.
struct Note {
    int start;
    int length;
};

// Each '+' opens a note of length 1, each '#' lengthens the latest note, and spaces are skipped:
// "+### +#" gives {0, 4} and {5, 2}.
std::vector<Note> NotesOf(const std::string& line) {
    std::vector<Note> notes;
    for (std::size_t c = 0; c < line.size(); ++c) {
        if (line[c] == '+') notes.push_back({static_cast<int>(c), 1});
        if (line[c] == '#') ++notes.back().length;
    }
    return notes;
}

// Items are counted by commas, so "C7, C9" gives 2 and any line without a comma gives 1.
std::size_t CountItems(const std::string& chordLine) {
    return static_cast<std::size_t>(std::count(chordLine.begin(), chordLine.end(), ',')) + 1;
}

}  // namespace

TEST(NoteLengthPool, ShortShareTakesTheFirstEntriesFromFourToSixteen) {
    for (const int share : {0, 35, 100, 250}) {
        Random random(static_cast<std::uint32_t>(share));
        const NoteLengthPool pool = BuildNoteLengthPool(share, random);
        // Entries with an index below the share must be short (4 to 16 columns) and later ones
        // long (17 to 32), so share 0 expects only long entries. The seed is the share, so each
        // case repeats.
        for (std::size_t i = 0; i < pool.lengths.size(); ++i) {
            const bool isShort = static_cast<int>(i) < share;
            const int low = isShort ? 4 : 17;
            const int high = isShort ? 16 : 32;
            EXPECT_GE(pool.lengths[i], low) << "share " << share << " entry " << i;
            EXPECT_LE(pool.lengths[i], high) << "share " << share << " entry " << i;
        }
    }
}

TEST(AutoChordsGeometry, LaysOutTwoToSixteenBars) {
    const struct {
        int bars;
        int barsPerLine;
        int groups;
    } cases[] = {{2, 2, 1}, {4, 4, 1}, {8, 4, 2}, {16, 4, 4}};
    // Lines hold at most four bars, and the bar count divided by bars per line gives the groups:
    // 16 bars make 4 lines of 4.
    for (const auto& c : cases) {
        const AutoChordsGeometry geometry = GeometryForBars(c.bars);
        EXPECT_EQ(geometry.barsPerLine, c.barsPerLine) << c.bars;
        EXPECT_EQ(geometry.lineGroups, c.groups) << c.bars;
    }
}

TEST(MakeChordRhythmLine, NotesStartOnEighthsAndFillTheLineFromColumnZero) {
    // Only the note that the line end cuts may be shorter than its pool length.
    const struct {
        // The length range each share must give: share 0 gives only long lengths, share 100 only
        // short ones, and 35 gives both.
        int share;
        int shortest;
        int longest;
    } cases[] = {{0, 17, 32}, {35, 4, 32}, {100, 4, 16}};
    for (const auto& c : cases) {
        for (const int columns : {64, 128}) {
            for (int run = 0; run < 100; ++run) {
                Random random(static_cast<std::uint32_t>(run + 1));
                const NoteLengthPool pool = BuildNoteLengthPool(c.share, random);
                const ChordRhythmLine rhythm = MakeChordRhythmLine(pool, columns, random);
                const std::string& line = rhythm.noteLine;
                ASSERT_EQ(line.size(), static_cast<std::size_t>(columns));
                EXPECT_EQ(line.find_first_not_of("+# "), std::string::npos) << line;
                EXPECT_EQ(line[0], '+');
                const std::vector<Note> notes = NotesOf(line);
                // noteCount must match the number of '+' written.
                EXPECT_EQ(static_cast<int>(notes.size()), rhythm.noteCount);
                for (const Note& note : notes) {
                    EXPECT_EQ(note.start % 4, 0) << line;
                    EXPECT_LE(note.length, c.longest) << line;
                    // A note that reaches the last column may be cut, so only notes ending inside
                    // the line must meet the shortest length.
                    if (note.start + note.length < columns) {
                        EXPECT_GE(note.length, c.shortest) << line;
                    }
                }
            }
        }
    }
}

TEST(RewriteWithAutoChords, OnlyTheFirstBlockGivesWayToTheGeneratedGroups) {
    const std::vector<std::string> lines = {
        "+AutoChordsNumBars=8",        // 1
        "",                            // 2
        std::string(kRuler),           // 3
        "# between ruler and notes",   // 4
        "+###+###",                    // 5
        "# between notes and chords",  // 6
        "Am, G",                       // 7
        "M: 0, 4",                     // 8
        std::string(kRuler),           // 9
        "+#######",                    // 10
        "F",                           // 11
    };
    MusicData music;
    // The 1-based numbers passed to parsetest::Block match each block's ruler, note and chord
    // lines in the fixture.
    music.blocks = {parsetest::Block(3, 1, 5, "+###+###", 7, 2),
                    parsetest::Block(9, 1, 10, "+#######", 11, 1)};
    music.chords = parsetest::Chords({"Am", "G", "F"});
    AutoChordsSettings settings;
    // Eight bars give two lines of four bars, 128 columns each, and every generated ruler repeats
    // the old ruler four times.
    settings.geometry = GeometryForBars(8);
    settings.ruler = std::string(kOldRuler);
    int drawn = 0;
    // Alternates C7 and C9 and counts its calls, so the chords written can be matched against the
    // chords drawn.
    const auto drawChord = [&drawn] { return std::string(drawn++ % 2 == 0 ? "C7" : "C9"); };

    Random random(1);
    const std::vector<std::string> out =
        RewriteWithAutoChords(lines, music, settings, drawChord, random);

    const std::string fourBars = std::string(kOldRuler) + std::string(kOldRuler) +
                                 std::string(kOldRuler) + std::string(kOldRuler);
    // The second group adds a blank, ruler, note and chord line, so 11 lines become 15.
    ASSERT_EQ(out.size(), lines.size() + 4);
    // Indexes 0, 1, 3 and 5 are the parameter line, the blank line and the first block's two
    // comments.
    const std::vector<std::size_t> kept = {0, 1, 3, 5};
    for (std::size_t i : kept) EXPECT_EQ(out[i], lines[i]) << "line " << i + 1;
    EXPECT_EQ(out[2], fourBars);
    EXPECT_EQ(out[7], "");
    EXPECT_EQ(out[8], fourBars);
    const struct {
        std::size_t noteLine;
        std::size_t chordLine;
    } groups[] = {{4, 6}, {9, 10}};
    for (const auto& group : groups) {
        EXPECT_EQ(out[group.noteLine].size(), 128u);
        // Each group's chord list holds one chord per note it strikes.
        EXPECT_EQ(NotesOf(out[group.noteLine]).size(), CountItems(out[group.chordLine]));
    }
    EXPECT_EQ(out[6].substr(0, 4), "C7, ");
    // Every drawn chord is written exactly once across the two chord lines.
    EXPECT_EQ(static_cast<int>(CountItems(out[6]) + CountItems(out[10])), drawn);
    // The melody line and the later block follow the generated groups unchanged.
    EXPECT_EQ(std::vector<std::string>(out.begin() + 11, out.end()),
              std::vector<std::string>(lines.begin() + 7, lines.end()));
}
