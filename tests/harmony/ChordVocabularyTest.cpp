/*
 * Tests the reading of chord and note names. ParseChordName takes a chord name and the
 * octave-register text and returns the root's MIDI note, the type suffix, the intervals and an
 * optional slash bass. Its cases cover valid names, refused names, slash chords, spellings from
 * chord charts and silent chords. ParseNote, the lookups from name to pitch class and
 * ClosestChordName are each checked against tables of worked examples.
 */
#include <gtest/gtest.h>

#include "harmony/ChordVocabulary.h"

// When valid is false, the other fields of the case are never read.
struct ChordCase {
    const char* name;
    bool valid;
    int rootNote;
    const char* suffix;
    std::vector<int> intervals;
};

// Makes gtest show a failing parameter by its chord text instead of by its raw bytes.
void PrintTo(const ChordCase& c, std::ostream* os) {
    *os << '"' << c.name << '"';
}

class ParseChordTest : public testing::TestWithParam<ChordCase> {};

TEST_P(ParseChordTest, ReadsRootSuffixAndIntervals) {
    const ChordCase& c = GetParam();
    // With register "3", C is MIDI note 60, so "Am7" reads as 60 + 9 = 69 and "Bbm7b5" as 60 + 10
    // = 70.
    const std::optional<ParsedChord> chord = ParseChordName(c.name, "3");
    ASSERT_EQ(chord.has_value(), c.valid) << c.name;
    if (chord) {
        EXPECT_EQ(chord->rootNote, c.rootNote) << c.name;
        EXPECT_EQ(chord->Suffix(), c.suffix) << c.name;
        EXPECT_EQ(std::vector<int>(chord->Intervals().begin(), chord->Intervals().end()),
                  c.intervals)
            << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, ParseChordTest,
    testing::Values(
        ChordCase{"C", true, 60, "maj", {4, 7}}, ChordCase{"Am7", true, 69, "m7", {3, 7, 10}},
        ChordCase{"Bbm7b5", true, 70, "m7b5", {3, 6, 10}},
        ChordCase{"f#sus4", true, 66, "sus4", {5, 7}}, ChordCase{"Ebmaj", true, 63, "maj", {4, 7}},
        ChordCase{"E5", true, 64, "5", {7}}, ChordCase{"am7", true, 69, "m7", {3, 7, 10}},
        ChordCase{"Cmaj7", true, 60, "maj7", {4, 7, 11}},
        ChordCase{"Db9", true, 61, "9", {4, 7, 10, 14}}, ChordCase{"A#", true, 70, "maj", {4, 7}},
        ChordCase{"Gdim7", true, 67, "dim7", {3, 6, 9}},
        // Spellings of real charts, read since the
        // vocabulary grew.
        ChordCase{"CM7", true, 60, "maj7", {4, 7, 11}}, ChordCase{"Cmin", true, 60, "m", {3, 7}},
        ChordCase{"C6", true, 60, "6", {4, 7, 9}}, ChordCase{"Caug", true, 60, "aug", {4, 8}},
        ChordCase{"C/E", true, 60, "maj", {4, 7}}));

TEST(ParseChord, ASlashNamesTheLowestNoteByTheRulesOfARoot) {
    // The bass is only a pitch class: E gives 4, a lower-case "eb" gives 3, and F# gives 6.
    EXPECT_EQ(ParseChordName("C/E", "3")->bassPitchClass, 4);
    EXPECT_EQ(ParseChordName("C/eb", "3")->bassPitchClass, 3);
    EXPECT_EQ(ParseChordName("Am7/F#", "3")->bassPitchClass, 6);
    EXPECT_FALSE(ParseChordName("C", "3")->HasBass());
    // An alias that holds a "/" is a chord type, not a slash chord.
    EXPECT_FALSE(ParseChordName("Cm/maj7", "3")->HasBass());
    // In "Cm/maj7/G", the first slash belongs to the alias "m/maj7" and the second one names G (7)
    // as the bass.
    EXPECT_EQ(ParseChordName("Cm/maj7/G", "3")->Suffix(), "mMaj7");
    EXPECT_EQ(ParseChordName("Cm/maj7/G", "3")->bassPitchClass, 7);
    // The refused bass notes include an upper-case "EB", a bass with an interval attached, a
    // doubled slash, a Cb (refused as a root too) and a space after the slash.
    for (const char* refused : {"C/", "C/H", "C/EB", "C/E#5", "C//E", "C/Cb", "C/ E"}) {
        EXPECT_FALSE(ParseChordName(refused, "3").has_value()) << refused;
    }
}

INSTANTIATE_TEST_SUITE_P(
    InvalidNames, ParseChordTest,
    testing::Values(ChordCase{"Cb", false, 0, "", {}}, ChordCase{"Fbm", false, 0, "", {}},
                    ChordCase{"E#", false, 0, "", {}}, ChordCase{"B#7", false, 0, "", {}},
                    ChordCase{"CB", false, 0, "", {}}, ChordCase{"Cm7#13", false, 0, "", {}},
                    ChordCase{"Cminor", false, 0, "", {}}, ChordCase{"C6/H", false, 0, "", {}},
                    ChordCase{"C/E7", false, 0, "", {}}, ChordCase{"Cb/E", false, 0, "", {}},
                    ChordCase{"", false, 0, "", {}}, ChordCase{"C ", false, 0, "", {}},
                    ChordCase{"H", false, 0, "", {}}, ChordCase{"?", false, 0, "", {}}));

TEST(ParseChord, RootFollowsTheOctaveRegisterText) {
    // The root is 24 + 12 × register + pitch class: B at register 7 gives 24 + 84 + 11 = 119, and
    // C at register 0 gives 24.
    EXPECT_EQ(ParseChordName("B", "7")->rootNote, 119);
    EXPECT_EQ(ParseChordName("C", "0")->rootNote, 24);
    // A register written with a leading zero makes the note text unreadable.
    EXPECT_FALSE(ParseChordName("C", "03").has_value());
}

TEST(ParseNote, ReadsNameAndOctave) {
    const struct {
        const char* text;
        bool valid;
        int note;
        int accidental;
    } cases[] = {
        {"C3", true, 60, 0},  {"Db4", true, 73, 2}, {"f#2", true, 54, 1},
        {"B7", true, 119, 0}, {"C0", true, 24, 0},  {"C8", false, 0, 0},
        {"C", false, 0, 0},   {"Cb3", false, 0, 0}, {"C#13", false, 0, 0},
    };
    for (const auto& c : cases) {
        const std::optional<ParsedNote> note = ParseNote(c.text);
        ASSERT_EQ(note.has_value(), c.valid) << c.text;
        if (note) {
            EXPECT_EQ(note->note, c.note) << c.text;
            EXPECT_EQ(note->accidental, c.accidental) << c.text;
        }
    }
}

TEST(NoteNames, FlatNamesCoverEveryPitchClass) {
    for (int pitchClass = 0; pitchClass < 12; ++pitchClass) {
        const std::string_view name = FlatNameOfPitchClass(pitchClass);
        EXPECT_EQ(FlatPitchClassByName(name), pitchClass);
        EXPECT_EQ(PitchClassByName(name), pitchClass);
        // NoteNameList stores the flat name of each pitch class at index pitchClass + 12.
        EXPECT_EQ(NoteNameList[static_cast<std::size_t>(pitchClass + 12)], name);
    }
    // The flat lookup refuses sharp names, while PitchClassByName accepts both forms.
    EXPECT_FALSE(FlatPitchClassByName("C#").has_value());
    EXPECT_EQ(PitchClassByName("C#"), 1);
}

// The spellings of chord charts read as a row of the table; a number alone in
// parentheses is never an addition (it is the list's count).
TEST(ParseChord, ChartSpellingsReadAsTableRows) {
    const struct {
        const char* written;
        const char* same;  // nullptr: refused
    } cases[] = {
        {"C2", "Cadd9"},          {"Cadd2", "Cadd9"},   {"Cadd4", "Cadd11"},
        {"C7sus4b9", "C7b9sus4"}, {"C(omit3)", "C5"},   {"Comit3", "C5"},
        {"C(add9)", "Cadd9"},     {"C7(b9)", "C7b9"},   {"Cmaj7(#11)", "Cmaj7#11"},
        {"B\u266Dm7", "Bbm7"},    {"F\u266F7", "F#7"},  {"E\u266D/B\u266D", "Eb/Bb"},
        {"Cmaj7(9)", nullptr},    {"C(2)", nullptr},    {"C(add9", nullptr},
        {"C((b9))", nullptr},     {"C\u266D", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<ParsedChord> chord = ParseChordName(c.written, "3");
        ASSERT_EQ(chord.has_value(), c.same != nullptr) << c.written;
        if (!chord) continue;
        const std::optional<ParsedChord> same = ParseChordName(c.same, "3");
        ASSERT_TRUE(same.has_value()) << c.same;
        EXPECT_EQ(chord->rootNote, same->rootNote) << c.written;
        EXPECT_EQ(chord->type, same->type) << c.written;
        EXPECT_EQ(chord->bassPitchClass, same->bassPitchClass) << c.written;
    }
    // "N.C." and "NC" read as a silent chord with no intervals; "N.C" without its final dot is
    // refused.
    for (const char* silent : {"N.C.", "NC"}) {
        const std::optional<ParsedChord> chord = ParseChordName(silent, "3");
        ASSERT_TRUE(chord.has_value()) << silent;
        EXPECT_TRUE(chord->IsSilent());
        EXPECT_TRUE(chord->Intervals().empty());
    }
    EXPECT_FALSE(ParseChordName("C", "3")->IsSilent());
    EXPECT_FALSE(ParseChordName("N.C", "3").has_value());
}

TEST(ClosestChord, ARaisedTensionWrittenWithPlusIsASharp) {
    // A "+" before a tension is written back as "#"; "mj" becomes "maj" and the flat sign becomes
    // "b", but a C-flat root gives the empty string.
    EXPECT_EQ(ClosestChordName("C7+9"), "C7#9");
    EXPECT_EQ(ClosestChordName("Bb7+11"), "Bb7#11");
    EXPECT_EQ(ClosestChordName("C\u266Dmj7"), "");
    EXPECT_EQ(ClosestChordName("B\u266Dmj7"), "Bbmaj7");
}
