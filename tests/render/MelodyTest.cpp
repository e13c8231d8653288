/*
 * Unit tests for the melody helpers: the weighted tone pools for each chord type, their distinct
 * offsets, the shift of written values onto the chord's third, reading "M:" lines, values past the
 * end of a line, and the name and text of the melody file. Pools are lists of semitone offsets
 * from the root, where repetition gives weight.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/Melody.h"

namespace {

TEST(MelodyTonePools, ListsEachChordTypesWeightsAndPentatonicWidening) {
    // Thirteen entries: root and fifth five times each, third three times, so 0 is drawn with
    // weight 5/13.
    const std::vector<int> major = {0, 0, 0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 7};
    const std::vector<int> minor = {0, 0, 0, 0, 0, 3, 3, 3, 7, 7, 7, 7, 7};
    // Pentatonic widening adds 2 and 9 twice each over a major third; over a minor third it adds 5
    // and 10.
    const std::vector<int> majorWide = {0, 0, 0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 7, 2, 9, 2, 9};
    const std::vector<int> minorWide = {0, 0, 0, 0, 0, 3, 3, 3, 7, 7, 7, 7, 7, 5, 10, 5, 10};
    // m9 and madd9 add 14 twice to the minor pool.
    const std::vector<int> ninthMinor = {0, 0, 0, 0, 0, 3, 3, 3, 7, 7, 7, 7, 7, 14, 14};
    const std::vector<int> ninthMinorWide = {0, 0, 0, 0,  0,  3, 3,  3, 7, 7,
                                             7, 7, 7, 14, 14, 5, 10, 5, 10};
    const struct {
        const char* suffix;
        std::vector<int> base;
        std::vector<int> widened;
    } cases[] = {
        {"maj", major, majorWide},
        {"9", major, majorWide},
        {"maj9", major, majorWide},
        {"add9", major, majorWide},
        {"7",
         {0, 0, 0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 7, 10, 10},
         {0, 0, 0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 7, 10, 10, 2, 9, 2, 9}},
        {"maj7",
         {0, 0, 0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 7, 11, 11},
         {0, 0, 0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 7, 11, 11, 2, 9, 2, 9}},
        {"m", minor, minorWide},
        {"m7", minor, minorWide},
        {"m9", ninthMinor, ninthMinorWide},
        {"madd9", ninthMinor, ninthMinorWide},
        {"sus2", {0, 0, 0, 0, 2, 2, 7, 7, 7}, {0, 0, 0, 0, 2, 2, 7, 7, 7}},
        {"7sus2", {0, 0, 0, 0, 2, 2, 7, 7, 7, 10}, {0, 0, 0, 0, 2, 2, 7, 7, 7, 10}},
        {"sus4", {0, 0, 0, 0, 5, 5, 7, 7, 7}, {0, 0, 0, 0, 5, 5, 7, 7, 7}},
        {"7sus4", {0, 0, 0, 0, 5, 5, 7, 7, 7, 10}, {0, 0, 0, 0, 5, 5, 7, 7, 7, 10}},
        {"5", {0, 0, 0, 0, 0, 2, 4, 4, 7, 7, 7, 9}, {0, 0, 0, 0, 0, 2, 4, 4, 7, 7, 7, 9}},
        {"dim", {0, 0, 0, 0, 0, 3, 3, 6, 6}, {0, 0, 0, 0, 0, 3, 3, 6, 6}},
        {"dim7", {0, 0, 0, 0, 0, 3, 3, 6, 6, 9}, {0, 0, 0, 0, 0, 3, 3, 6, 6, 9}},
        {"m7b5", {0, 0, 0, 0, 0, 3, 3, 6, 6, 10}, {0, 0, 0, 0, 0, 3, 3, 6, 6, 10}},
    };
    for (const auto& c : cases) {
        // The second argument turns the pentatonic widening on. Suspended, fifth and diminished
        // types come out the same either way.
        EXPECT_EQ(MelodyTonePools(c.suffix, false), c.base) << c.suffix;
        EXPECT_EQ(MelodyTonePools(c.suffix, true), c.widened) << c.suffix;
    }
    // Every chord type has a pool.
    for (const ChordTypeRow& type : kChordTypes) {
        EXPECT_FALSE(MelodyTonePools(type.suffix, false).empty()) << type.suffix;
    }
}

TEST(DistinctOffsets, KeepsTheOrderOfFirstOccurrence) {
    // The widened "7" pool lists 0, 4, 7, 10 first, then the 2 and 9 that are added at its end.
    EXPECT_EQ(DistinctOffsets(MelodyTonePools("7", true)), (std::vector<int>{0, 4, 7, 10, 2, 9}));
    EXPECT_EQ(DistinctOffsets(MelodyTonePools("m9", false)), (std::vector<int>{0, 3, 7, 14}));
}

// Over a major third, 3 becomes 2, 5 becomes 4 and 10 becomes 9. Over a minor third, 2 becomes 3,
// 4 becomes 5 and 9 becomes 10. 0, 7, 11 and 14 stay. Csus4 and C5 count as not minor.
TEST(AdaptToThird, MovesWrittenValuesOntoTheChordsThird) {
    const struct {
        const char* chord;
        int written;
        int played;
    } cases[] = {
        {"C7", 10, 9},   {"Cm7", 10, 10},  {"C", 3, 2},     {"Cm", 4, 5},     {"Cm", 2, 3},
        {"Cdim", 9, 10}, {"Cm7b5", 9, 10}, {"Csus4", 5, 4}, {"C5", 10, 9},    {"Cmaj7", 11, 11},
        {"Cm", 7, 7},    {"C", 0, 0},      {"C", 14, 14},   {"Cmadd9", 4, 5}, {"C9", 5, 4},
    };
    for (const auto& c : cases) {
        const std::optional<ParsedChord> chord = ParseChordName(c.chord, "3");
        ASSERT_TRUE(chord) << c.chord;
        EXPECT_EQ(AdaptToThird(c.written, HasMinorThird(*chord)), c.played)
            << c.written << " over " << c.chord;
    }
}

// A trailing comma is accepted. An empty field or a non-integer stops the read and fails, keeping
// the values before it, and a line without "M:" reads nothing.
TEST(ReadMelodyValues, ReadsWholeNumbersAndRefusesTheRest) {
    const struct {
        const char* line;
        bool valid;
        std::vector<int> values;
    } cases[] = {
        {"M:4,0", true, {4, 0}}, {"M:-1,12,7", true, {-1, 12, 7}},
        {"M:", true, {}},        {"M:4,0,", true, {4, 0}},
        {"M:4,,0", false, {4}},  {"M:4,x", false, {4}},
        {"M:1.5", false, {}},    {"4,0", false, {}},
    };
    for (const auto& c : cases) {
        std::vector<int> values;
        EXPECT_EQ(ReadMelodyValues(c.line, values), c.valid) << c.line;
        EXPECT_EQ(values, c.values) << c.line;
    }
}

// Index 2 is past the two values, so it gives -1, the value that plays the chord.
TEST(MelodyValueAt, GivesMinusOneBeyondTheLine) {
    const std::vector<int> values = {4, 0};
    EXPECT_EQ(MelodyValueAt(values, 1), 0);
    EXPECT_EQ(MelodyValueAt(values, 2), -1);
    EXPECT_EQ(MelodyValueAt({}, 0), -1);
}

// The stamp goes before the last extension of the file's own name; dots in a folder name are
// ignored, and a name without an extension gets ".txt".
TEST(MelodyFileName, InsertsTheTimestampBeforeTheExtension) {
    const struct {
        const char* commandFile;
        const char* melodyFile;
    } cases[] = {
        {"song.txt", "song_261215040506.txt"},
        {"my.song.txt", "my.song_261215040506.txt"},
        {"song", "song_261215040506.txt"},
        {"dir/song.txt", "dir/song_261215040506.txt"},
        {"../songs/song", "../songs/song_261215040506.txt"},
        {"my.dir/song", "my.dir/song_261215040506.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MelodyFileName(c.commandFile, "261215040506"), c.melodyFile) << c.commandFile;
    }
}

// The header uses only the file name, without its folder. The block joins chords and values with
// ", " and ends with a blank line.
TEST(MelodyFile, RecordsOneBlockPerLineReadyToPasteBack) {
    const std::string text =
        MelodyFileHeader("dir/song_261215040506.txt") +
        MelodyFileBlock("$ . . . | . . . | . . . | . . . ", 1, "+###+###", {4, 0}, {"C", "Am"});
    EXPECT_EQ(text,
              "+TrackName = song_261215040506.txt\n"
              "\n"
              "$ . . . | . . . | . . . | . . . \n"
              "+###+###\n"
              "C, Am\n"
              "M: 4, 0\n"
              "\n");
}

// The count 2 writes the ruler twice on one line.
TEST(MelodyFile, RepeatsTheRulerForEachBar) {
    EXPECT_EQ(MelodyFileBlock("[......|.......|.......|.......]", 2, "  +", {10}, {"G7"}),
              "[......|.......|.......|.......][......|.......|.......|.......]\n"
              "  +\n"
              "G7\n"
              "M: 10\n"
              "\n");
}

}  // namespace
