/*
 * Unit tests for the command-file parser, run in memory through parsetest::Parse with seed 1
 * unless a case needs another. Table tests check refusals by status number and text, and the
 * values stored or derived for accepted parameters. Other tests check how music blocks, chord
 * lists, comment blocks, Rest lines and RandomGroove lines are stored. Further cases test
 * ReadNotePositionLine directly on a hand-built ParseRun, loading from disk with a byte order mark
 * and CRLF line ends, and the place, column and hints a Failure carries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/Commands.h"
#include "cmdfile/MusicLines.h"
#include "cmdfile/ParameterTable.h"
#include "cmdfile/ParseSupport.h"
#include "render/RenderDriver.h"
#include "util/Random.h"

namespace {

using namespace parsetest;
using Lines = std::vector<std::string>;

// The ruler and the older ruler form come from the parser's own constants, so these tests follow
// any change to them.
const std::string kRulerLine(kRuler);
const std::string kOldRulerLine(kOldRuler);
// Four strikes in 32 columns, matching the four chords in WithMusic.
const std::string kFourStrikes = "+###+###+#######+###############";

// Parameter lines followed by one bar of four strikes under C, Am, F, G.
Lines WithMusic(Lines head) {
    head.insert(head.end(), {kRulerLine, kFourStrikes, "C, Am, F, G"});
    return head;
}

// A count of zero or less gives an empty string.
std::string Repeat(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

struct RefusedCase {
    const char* what;
    Lines lines;
    // The number scripts see: for example, 5 for a chord count mismatch and 27 for an invalid
    // line.
    int status;  // the status number, as scripts see it
    std::string message;
};

void ExpectRefused(const RefusedCase& c) {
    Parsed file;
    // The assignment runs inside the expectation, so the parse happens once and its text is then
    // checked against the same result.
    EXPECT_EQ((file = Parse(c.lines)).status, c.status) << c.what;
    EXPECT_EQ(file.statusText, c.message) << c.what;
}

}  // namespace

TEST(Parse, RefusesParameterLineEdgeCases) {
    const RefusedCase cases[] = {
        {"nothing after =", WithMusic({"+Velocity="}), 2,
         "Line 1: Value not supplied for +Velocity"},
        {"no =", WithMusic({"", "+Velocity"}), 2, "Line 2: Value not supplied for +Velocity"},
        {"empty second piece", WithMusic({"+Velocity==80"}), 6,
         "Invalid +Velocity value (range 1-127)."},
        {"names are case-sensitive", WithMusic({"+velocity=80"}), 18,
         "Invalid command file parameter: +velocity"},
        {"given twice", WithMusic({"+Velocity=80", "# x", "", "+ Velocity = 90"}), 68,
         "Line 4: Parameter '+Velocity' already specified at line 1."},
        {"after the music, also when given before",
         {"+Velocity=80", kRulerLine, kFourStrikes, "C, Am, F, G", "+Velocity=90"},
         69,
         "Line 5: No parameters allowed after start of music data."},
        {"negative where the range has none", WithMusic({"+Arpeggiator=-1"}), 14,
         "Invalid +Arpeggiator value (range 0-13)."},
        {"ArpTime in range but no power of two", WithMusic({"+ArpTime=12"}), 15,
         "Invalid +ArpTime value (Valid: 1, 2, 4, 8, 16, 32)."},
        {"real below its range", WithMusic({"+FunkStrumUpStrokeAttenuation=0.05"}), 30,
         "Invalid +FunkStrumUpStrokeAttenuation value (range 0.1 - 1.0)."},
        {"bar count without a leading number", WithMusic({"+AutoChordsNumBars=x8"}), 40,
         "Invalid +AutoChordsNumBars value (valid: 2, 4, 8 or 16)."},
        {"bar count not a power of two", WithMusic({"+AutoChordsNumBars=3"}), 40,
         "Invalid +AutoChordsNumBars value (valid: 2, 4, 8 or 16)."},
        {"bias sum above 100", WithMusic({"+AutoChordsMinorChordBias=50,30,30"}), 41,
         "Invalid +_sAutoChordsMinorChordBias parameter.\nThe 3 values must not exceed 100%"},
        {"bias with two numbers", WithMusic({"+AutoChordsMajorChordBias=50,30"}), 42,
         "Invalid +_sAutoChordsMajorChordBias parameter."},
        {"bias number above 1000", WithMusic({"+AutoChordsMajorChordBias=1001,0,0"}), 42,
         "Invalid +_sAutoChordsMajorChordBias parameter."},
        {"length bias with five numbers", WithMusic({"+AutoRhythmNoteLenBias=1,2,3,4,5"}), 35,
         "Invalid +AutoRhythmNoteLenBias parameter."},
        {"length bias with an empty number", WithMusic({"+AutoRhythmGapLenBias=1,2,,4,5,6"}), 36,
         "Invalid +AutoRhythmGapLenBias parameter."},
        {"register text that no chord can carry", WithMusic({"+OctaveRegister=03"}), 25,
         "Line 4: Invalid/blank chord name: C"},
        {"track name over 64 KB", WithMusic({"", "+TrackName = " + std::string(65537, 'n')}), 75,
         "Line 2: Invalid +TrackName value (at most 65536 characters)."},
    };
    // Each row parses its own lines, so rows do not affect one another.
    for (const RefusedCase& c : cases) ExpectRefused(c);
}

TEST(Parse, RefusesCommentBlockMarksOutOfPlace) {
    // "(# note #)" opens a block that the same line does not close. Every later line is therefore
    // read as a comment, and the file ends without music (status 71).
    const RefusedCase cases[] = {
        {"open mark inside a track name", WithMusic({"+TrackName=My (#1) Song"}), 66,
         "Illegal text before start of comment block (line 1)"},
        {"open mark inside a comment", WithMusic({"# see (# here"}), 66,
         "Illegal text before start of comment block (line 1)"},
        {"close mark inside a block line", WithMusic({"(#", "x #) y"}), 67,
         "Illegal text after end of comment block (line 2)"},
        {"close mark inside a chord list",
         {kRulerLine, kFourStrikes, "C, Am, #) F, G"},
         67,
         "Illegal text after end of comment block (line 3)"},
        {"a block opened and closed on one line stays open", WithMusic({"(# note #)"}), 71,
         "You have not specified any music data."},
    };
    for (const RefusedCase& c : cases) ExpectRefused(c);
}

TEST(Parse, RefusesMusicLineEdgeCases) {
    // kRulerLine already ends in a blank, so one more gives 33 columns with two trailing blanks.
    const std::string ruler33 = kRulerLine + " ";
    // Group checks come before the bar count: a bad second group is reported as an invalid ruler
    // (23) even though the line would also be too long. The counts 0 and 129 are refused while
    // C(84) elsewhere is accepted. Blanks inside a melody value are dropped before it is read,
    // which is why "x 1" is reported as "x1".
    const RefusedCase cases[] = {
        {"ruler with two trailing blanks",
         {ruler33, kFourStrikes, "C, Am, F, G"},
         23,
         "Line 1: Invalid ruler line."},
        {"ruler with a leading blank",
         {" " + kRulerLine, kFourStrikes, "C, Am, F, G"},
         27,
         "Line 1: Invalid line."},
        {"five bars",
         {Repeat(kRulerLine, 5), kFourStrikes, "C, Am, F, G"},
         32,
         "Line 1: Maximum of 4 bars per line."},
        {"bad second group before the bar count",
         {kRulerLine + Repeat("x", 32) + Repeat(kRulerLine, 3), kFourStrikes, "C, Am, F, G"},
         23,
         "Line 1: Invalid ruler line."},
        {"second ruler read as the note line",
         {kRulerLine, kRulerLine, kFourStrikes},
         19,
         "Illegal character in Note Positions line 2.\nValid characters: +, # and space."},
        {"parameter read as the note line",
         {kRulerLine, "+Velocity=80"},
         19,
         "Illegal character in Note Positions line 2.\nValid characters: +, # and space."},
        {"note line one column too long",
         {kRulerLine, kFourStrikes + "#", "C, Am, F, G"},
         22,
         "Line 2: Too long - must not exceed length of ruler line."},
        {"note line without a ruler",
         {"+###  +###"},
         26,
         "Line 1: Stray Note Position line? Should be preceded by a ruler line."},
        {"count of 0", {kRulerLine, "+###", "C(0)"}, 25, "Line 3: Invalid/blank chord name: C(0)"},
        {"count of 129",
         {kRulerLine, "+###", "C(129)"},
         25,
         "Line 3: Invalid/blank chord name: C(129)"},
        {"count in front",
         {kRulerLine, "+###", "(1)C"},
         25,
         "Line 3: Invalid/blank chord name: (1)C"},
        {"empty item between commas",
         {kRulerLine, "+#+#", "C,,G"},
         25,
         "Line 3: Invalid/blank chord name: "},
        {"unknown chord after a question mark",
         {kRulerLine, "+###", "?Hm"},
         25,
         "Line 3: Invalid/blank chord name: Hm"},
        {"one chord too many under RandomGroove",
         {kRulerLine, "RandomGroove", "Am, G"},
         5,
         "Number of chords does not match number of notes. (Check your + signs.)"},
        {"note line without chord list",
         {kRulerLine, kFourStrikes, "C, Am, F, G", kRulerLine, "+###"},
         5,
         "Number of chords does not match number of notes. (Check your + signs.)"},
        {"ruler without note line", {"+Velocity=80", kRulerLine}, 28, "No valid chords specified."},
        {"parameters only", {"+Velocity=80"}, 71, "You have not specified any music data."},
        {"free text", WithMusic({"hello"}), 27, "Line 1: Invalid line."},
        {"melody value with a fraction",
         {kRulerLine, "+###+###", "C, G", "", "M: 1, 2.5"},
         24,
         "Line 5: Invalid melody value: 2.5"},
        {"melody value with a plus sign",
         {kRulerLine, "+###+###", "C, G", "M:+3"},
         24,
         "Line 4: Invalid melody value: +3"},
        {"empty melody value between commas",
         {kRulerLine, "+###+###", "C, G", "M: 1,,2"},
         24,
         "Line 4: Invalid melody value: "},
        {"melody value with inner blanks",
         {kRulerLine, "+###+###", "C, G", "M: 1 2, x 1"},
         24,
         "Line 4: Invalid melody value: x1"},
    };
    // The 22 rows cover ruler, note-line, chord-list and melody refusals in turn.
    for (const RefusedCase& c : cases) ExpectRefused(c);
}

// A strike total that a 16-bit count would fold onto the chord count must still fail.
TEST(Parse, ComparesStrikeTotalWithChordsInFullWidth) {
    // 128 pluses fill four bars of 32 columns, so every column is a strike.
    const std::string fullLine = Repeat("+", 128);
    Lines lines;
    // Worked numbers: 516 blocks of 128 strikes plus 88 give 66,136 strikes. The chords are 84 +
    // 515 + 1 = 600. 66,136 minus 65,536 is 600, so a count kept in 16 bits would match the
    // chords.
    for (int block = 0; block < 516; ++block) {
        lines.insert(lines.end(), {Repeat(kRulerLine, 4), fullLine, block == 0 ? "C(84)" : "C"});
    }
    lines.insert(lines.end(), {Repeat(kRulerLine, 4), Repeat("+", 88), "C"});
    // 600 chords under 66,136 strikes = 600 + 65,536.
    std::size_t strikes = 0;
    for (const std::string& line : lines) {
        // Every line here is non-empty, and only note lines begin with '+' (rulers begin with '$',
        // chord lists with 'C').
        if (line.front() == '+')
            strikes += static_cast<std::size_t>(std::count(line.begin(), line.end(), '+'));
    }
    // This checks the construction before the parse, so a wrong setup fails here instead of
    // passing by accident.
    ASSERT_EQ(strikes, 600u + 65536u);
    const Parsed file = Parse(lines);
    EXPECT_EQ(file.status, 5);
    EXPECT_EQ(file.statusText,
              "Number of chords does not match number of notes. (Check your + signs.)");
}

TEST(Parse, StoresAcceptedValuesAndDerivesSettings) {
    // Derived values depend on other parameters and on line order. Velocity 10 with variation 30
    // gives base 5, 10 with 20 gives 0, and 100 with 21 gives 90, while FunkStrum=2 leaves 100.
    // FunkStrum=3 after NoteStagger=-2 sets the stagger to 3, but before it the stagger stays -2.
    // The default base note is 60 and register 5 gives 84. ArpTime 16 gives 24 ticks. The default
    // major bias at index 1 is 42.
    const struct {
        Lines head;
        int (*read)(const ParsedFile&);
        int expected;
    } cases[] = {
        {{"+ Velocity = 1 0 0"},
         [](const ParsedFile& f) { return int{f.params.baseVelocity}; },
         100},
        {{"+Velocity=80=90"}, [](const ParsedFile& f) { return int{f.params.baseVelocity}; }, 80},
        {{"+Velocity=10", "+RandVelVariation=30"},
         [](const ParsedFile& f) { return int{f.params.baseVelocity}; },
         5},
        {{"+Velocity=10", "+RandVelVariation=20"},
         [](const ParsedFile& f) { return int{f.params.baseVelocity}; },
         0},
        {{"+Velocity=100", "+RandVelVariation=21"},
         [](const ParsedFile& f) { return int{f.params.baseVelocity}; },
         90},
        {{"+FunkStrum=2", "+RandVelVariation=20", "+Velocity=100"},
         [](const ParsedFile& f) { return int{f.params.baseVelocity}; },
         100},
        {{"+FunkStrum=3", "+NoteStagger=-2"},
         [](const ParsedFile& f) { return int{f.params.NoteStagger}; },
         -2},
        {{"+FunkStrum=3", "+NoteStagger=-2"},
         [](const ParsedFile& f) { return int{f.params.funkStrumOn}; },
         1},
        {{"+NoteStagger=-2", "+FunkStrum=3"},
         [](const ParsedFile& f) { return int{f.params.NoteStagger}; },
         3},
        {{"+FunkStrum=2", "+Arpeggiator=5"},
         [](const ParsedFile& f) { return int{f.params.Arpeggiator}; },
         0},
        {{"+Arpeggiator=5", "+NoteStagger=3"},
         [](const ParsedFile& f) { return int{f.params.NoteStagger}; },
         0},
        {{"+ArpTime=16"}, [](const ParsedFile& f) { return f.params.arpStepTicks; }, 24},
        {{"+ArpGatePercent=150"},
         [](const ParsedFile& f) { return static_cast<int>(f.params.arpGate * 100.0f + 0.5f); },
         150},
        {{"+ArpOctaveSteps=-6"},
         [](const ParsedFile& f) { return int{f.params.ArpOctaveSteps}; },
         -6},
        {{}, [](const ParsedFile& f) { return int{f.params.octaveBaseNote}; }, 60},
        {{"+OctaveRegister=5"},
         [](const ParsedFile& f) { return int{f.params.octaveBaseNote}; },
         84},
        {{"+RandNoteStartOffset=4"},
         [](const ParsedFile& f) { return int{f.params.startOffsetActive}; },
         1},
        {{"+RandNoteStartOffset=4", "+NoteStagger=1"},
         [](const ParsedFile& f) { return int{f.params.startOffsetActive}; },
         0},
        {{"+RandNoteEndOffset=4", "+Arpeggiator=1"},
         [](const ParsedFile& f) { return int{f.params.endOffsetActive}; },
         0},
        {{"+RandNoteEndOffset=4", "+AllMelodyNotes=1"},
         [](const ParsedFile& f) { return int{f.params.endOffsetActive}; },
         0},
        {{"+AutoMelody=1", "+AllMelodyNotes=1"},
         [](const ParsedFile& f) { return int{f.params.AutoMelody}; },
         0},
        {{"+AutoChordsNumBars=8x"},
         [](const ParsedFile& f) { return int{f.params.AutoChordsNumBars}; },
         8},
        {{"+AutoChords_CTV_7=3"},
         [](const ParsedFile& f) { return f.params.chordTypeWeights[1]; },
         3},
        {{"+AutoChords_CTV_dim=7"},
         [](const ParsedFile& f) { return f.params.chordTypeWeights[14]; },
         7},
        {{"+AutoChords_CTV_min=2"},
         [](const ParsedFile& f) { return f.params.chordTypeWeights[10]; },
         2},
        {{"+FunkStrumUpStrokeAttenuation=0.1"},
         [](const ParsedFile& f) {
             // The +0.5 rounds, so a stored 0.1 that is slightly under reads as 1 and not 0 after
             // truncation.
             return static_cast<int>(f.params.FunkStrumUpStrokeAttenuation * 10 + 0.5);
         },
         1},
        {{"+AutoChordsMinorChordBias=60, 40, 0"},
         [](const ParsedFile& f) { return int{f.params.minorChordBiasValues.at(0)}; },
         60},
        {{}, [](const ParsedFile& f) { return int{f.params.majorChordBiasValues.at(1)}; }, 42},
        {{}, [](const ParsedFile& f) { return int{f.params.melodyPoolsWidened}; }, 1},
        {{"+AutoMelodyDontUsePentatonic=1"},
         [](const ParsedFile& f) { return int{f.params.melodyPoolsWidened}; },
         0},
        // Without a replacement key no chord list consults history, so none is counted.
        {{"+SYS_RCRHistoryCount=5"},
         [](const ParsedFile& f) { return f.params.SYS_RCRHistoryCount; },
         0},
        {{"+RandomChordReplacementKey = A m"},
         [](const ParsedFile& f) { return int{!f.params.RandomChordReplacementKey.empty()}; },
         1},
        {{"+Velocity=90", "+TrackName=x"},
         [](const ParsedFile& f) {
             // The dereference assumes FindParameter finds TrackName; the stored number is the
             // source line, 2 here.
             return f.parameterLines[static_cast<std::size_t>(*FindParameter("TrackName"))];
         },
         2},
    };
    for (const auto& c : cases) {
        Parsed file;
        // ASSERT stops the loop at the first refused parse, since reading params from a failed
        // parse would only show defaults.
        ASSERT_EQ((file = Parse(WithMusic(c.head))).status, 0)
            << c.head.front() << ": " << file.statusText;
        // With an empty head the row is labelled "defaults".
        EXPECT_EQ(c.read(file), c.expected) << (c.head.empty() ? "defaults" : c.head.back());
    }
}

TEST(Parse, KeepsTextValuesInTheirStoredForm) {
    // Text values are stored in a normal form. Runs of blanks are collapsed and the ends trimmed
    // ("My Song"). Only the piece before a second '=' is kept ("a"). A final note-length weight of
    // 0 becomes 1. A trailing comma is dropped. The leading zero of "060" is removed. Blanks
    // inside the key are removed ("Am"). WriteOldRuler picks which ruler is written out.
    const struct {
        std::string line;
        std::string (*read)(const ParsedFile&);
        std::string expected;
    } cases[] = {
        {"+TrackName =   My   Song  ", [](const ParsedFile& f) { return f.params.TrackName; },
         "My Song"},
        {"+TrackName = a = b", [](const ParsedFile& f) { return f.params.TrackName; }, "a"},
        {"+TrackName=" + std::string(65536, 'n'),
         [](const ParsedFile& f) { return f.params.TrackName; }, std::string(65536, 'n')},
        {"+AutoRhythmNoteLenBias=0,0,4,8,4,0",
         [](const ParsedFile& f) { return f.params.AutoRhythmNoteLenBias; }, "0, 0, 4, 8, 4, 1"},
        {"+AutoRhythmGapLenBias=1,2,3,4,5,6,",
         [](const ParsedFile& f) { return f.params.AutoRhythmGapLenBias; }, "1, 2, 3, 4, 5, 6"},
        {"+AutoChordsMajorChordBias=060,40,0",
         [](const ParsedFile& f) { return f.params.AutoChordsMajorChordBias; }, "60, 40, 0"},
        {"+OctaveRegister=2", [](const ParsedFile& f) { return f.params.OctaveRegister; }, "2"},
        {"+RandomChordReplacementKey = A m",
         [](const ParsedFile& f) { return f.params.RandomChordReplacementKey; }, "Am"},
        {"+WriteOldRuler=1", [](const ParsedFile& f) { return f.params.outputRuler; },
         std::string(kOldRuler)},
        {"+WriteOldRuler=0", [](const ParsedFile& f) { return f.params.outputRuler; },
         std::string(kRuler)},
    };
    for (const auto& c : cases) {
        Parsed file;
        ASSERT_EQ((file = Parse(WithMusic({c.line}))).status, 0)
            << c.line << ": " << file.statusText;
        EXPECT_EQ(c.read(file), c.expected) << c.line;
    }
}

TEST(Parse, IgnoresReplacementKeyForAutoChords) {
    // With ignoreReplacementKey set, the key is parsed and accepted but stored empty.
    const Parsed file =
        Parse(WithMusic({"+RandomChordReplacementKey=Am"}), {.ignoreReplacementKey = true});
    ASSERT_EQ(file.status, 0);
    EXPECT_EQ(file.params.RandomChordReplacementKey, "");
}

TEST(Parse, StoresEveryMusicLineOfEachBlock) {
    // The lines mix a two-bar ruler of both forms, a note line with a tab and outer blanks, a
    // count "(2)", a melody with a trailing comma, a 31-column ruler, a "?" chord, and a comment
    // block holding ruler-like text.
    const Lines lines = {
        "# title",                   // 1
        "+Velocity = 90",            // 2
        "",                          // 3
        kRulerLine + kOldRulerLine,  // 4
        "# strikes follow",          // 5
        "   +###\t+###   ",          // 6
        "",                          // 7
        "C (2)",                     // 8
        "M: 4, -1,",                 // 9
        kRulerLine.substr(0, 31),    // 10
        "+###+###",                  // 11
        "Am, ?G",                    // 12
        "(# a comment block",        // 13
        "$ . . . anything",          // 14
        "#)",                        // 15
    };
    Parsed file;
    ASSERT_EQ((file = Parse(lines)).status, 0) << file.statusText;
    const MusicData& music = file.music;
    // The tab became one blank and the trailing blanks were trimmed, but the leading blanks stay.
    EXPECT_EQ(NoteLines(music), (Lines{"   +### +###", "+###+###"}));
    EXPECT_EQ(NoteLineNumbers(music), (std::vector<int>{6, 11}));
    EXPECT_EQ(ChordLineNumbers(music), (std::vector<int>{8, 12}));
    EXPECT_EQ(RulerLineNumbers(music), (std::vector<int>{4, 10}));
    EXPECT_EQ(BarsPerRuler(music), (std::vector<int>{2, 1}));
    // "C (2)" expands to two C entries, and "?G" is stored as G.
    EXPECT_EQ(ChordNames(music), (Lines{"C", "C", "Am", "G"}));
    EXPECT_EQ(music.blocks.at(0).chordCount, 2u);
    EXPECT_EQ(music.blocks.at(1).chordCount, 2u);
    // The second block has no melody line, so its melody is empty.
    EXPECT_EQ(Melodies(music), (std::vector<std::vector<int>>{{4, -1}, {}}));
    // The first music line is the first ruler; parameter and comment lines before it do not count.
    EXPECT_EQ(music.firstMusicLine, 4);
    EXPECT_EQ(file.parameterLines[static_cast<std::size_t>(*FindParameter("Velocity"))], 2);
    // The parsed file keeps its input lines exactly as given.
    EXPECT_EQ(file.lines, lines);
}

TEST(Parse, ReadsChordListItems) {
    const struct {
        std::string noteLine;
        std::string chordList;
        Lines chords;
    } cases[] = {
        {"+#+#+#+#+#+#+#+#", "C(4), G(4)", {"C", "C", "C", "C", "G", "G", "G", "G"}},
        {"+#+#+#+#", "C (4)", {"C", "C", "C", "C"}},
        {"+#+#", "C, G,", {"C", "G"}},
        {"+#+#", "?Am, ? G7 (1)", {"Am", "G7"}},
        {"+#+#+#", "Bbm7b5(3)", {"Bbm7b5", "Bbm7b5", "Bbm7b5"}},
    };
    for (const auto& c : cases) {
        Parsed file;
        ASSERT_EQ((file = Parse({kRulerLine, c.noteLine, c.chordList})).status, 0)
            << c.chordList << ": " << file.statusText;
        EXPECT_EQ(ChordNames(file.music), c.chords) << c.chordList;
    }
}

TEST(Parse, MatchesChordsToStrikesAcrossBlocks) {
    Parsed file;
    ASSERT_EQ(
        (file = Parse({kRulerLine, "+#+#+#+#", "C, G", kRulerLine, "+#+#", "Am, F, Dm, E"})).status,
        0)
        << file.statusText;
    EXPECT_EQ(ChordNames(file.music), (Lines{"C", "G", "Am", "F", "Dm", "E"}));
}

TEST(Parse, TakesCommentWhereNoteLineIsExpected) {
    Parsed file;
    // "  #+###" is taken as a comment in the note line's place, so the next line, 3, becomes the
    // note line.
    ASSERT_EQ((file = Parse({kRulerLine, "  #+###", "+###", "C"})).status, 0) << file.statusText;
    EXPECT_EQ(NoteLines(file.music), (Lines{"+###"}));
    EXPECT_EQ(NoteLineNumbers(file.music), (std::vector<int>{3}));
}

TEST(Parse, AcceptsRulerForms) {
    const struct {
        std::string ruler;
        std::string noteLine;
        int bars;
    } cases[] = {
        {kRulerLine.substr(0, 31), kFourStrikes, 1},
        {kOldRulerLine, kFourStrikes, 1},
        {kOldRulerLine + kRulerLine + kOldRulerLine + kRulerLine.substr(0, 31),
         Repeat(kFourStrikes, 4), 4},
        {kRulerLine + kOldRulerLine, kFourStrikes + kFourStrikes, 2},
    };
    // Each row gets one chord repeated as many times as its note line has '+' signs, so only the
    // ruler can make the row fail.
    for (const auto& c : cases) {
        Parsed file;
        const Lines lines = {
            c.ruler, c.noteLine,
            "C(" + std::to_string(std::count(c.noteLine.begin(), c.noteLine.end(), '+')) + ")"};
        ASSERT_EQ((file = Parse(lines)).status, 0) << c.ruler << ": " << file.statusText;
        EXPECT_EQ(BarsPerRuler(file.music), (std::vector<int>{c.bars})) << c.ruler;
    }
}

TEST(Parse, ExpandsRandomGrooveForTheRulerAbove) {
    // Twenty seeds exercise different grooves. Each must give 64 columns for the two rulers, one
    // Am per strike, and the melody kept as given.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const Parsed file =
            Parse({kRulerLine + kRulerLine, "RandomGroove  ", "Am", "M: 1"}, {}, seed);
        ASSERT_EQ(file.status, 0) << file.statusText;
        const std::string& line = file.music.blocks.at(0).strikes;
        EXPECT_EQ(line.size(), 64u);
        const auto strikes = static_cast<std::size_t>(std::count(line.begin(), line.end(), '+'));
        EXPECT_EQ(ChordNames(file.music), Lines(strikes, "Am"));
        EXPECT_EQ(Melodies(file.music), (std::vector<std::vector<int>>{{1}}));
    }
}

// "Rest" under a ruler keeps its bars silent, so the music after it stays in its bars; no
// chord list follows it.
TEST(Parse, RestLineKeepsItsBarsSilent) {
    // The blocks are: C with one strike in bar 1, Rest over bars 2 and 3, a comment, then F with
    // one strike.
    const Parsed file = Parse({kRulerLine, "+", "C", kRulerLine + kRulerLine, "  Rest ", "# after",
                               kRulerLine, "+", "F"});
    ASSERT_EQ(file.status, 0) << file.statusText;
    ASSERT_EQ(file.music.blocks.size(), 3u);
    EXPECT_EQ(file.music.blocks[1].strikes, "");
    EXPECT_EQ(file.music.blocks[1].bars, 2);
    EXPECT_EQ(file.music.blocks[1].noteLine, 5);
    EXPECT_EQ(ChordNames(file.music), Lines({"C", "F"}));
    Random random(1);
    const std::vector<NoteEvent> events = RenderEvents(file, random).events;
    ASSERT_FALSE(events.empty());
    // At 12 ticks per column a bar is 384 ticks. F starts bar 4 at tick 1152, and its one-column
    // note ends 12 ticks later, which shows the Rest bars were counted.
    EXPECT_EQ(events.back().tick, 3 * 384 + 12);  // F's 32nd note ends in bar 4
    // A chord list is not allowed under Rest, so the C is reported as an invalid line.
    ExpectRefused(
        {"chord list under Rest", {kRulerLine, "Rest", "C"}, 27, "Line 3: Invalid line."});
}

TEST(Parse, CompletesOnlyTheChordListUnderRandomGroove) {
    // A single chord under RandomGroove fills that block's strikes, but the lone C under the later
    // "+###+###" is not repeated, so the two strikes are left with one chord (status 5).
    EXPECT_EQ(Parse({kRulerLine, "RandomGroove", "G", kRulerLine, "+###+###", "C"}, {}, 7).status,
              5);
}

TEST(ReadNotePositionLine, RefusesLineWhoseFirstNonBlankIsNoPlus) {
    // The parser takes such lines for comments; the reader still refuses them.
    for (const std::string line : {"  #+", ""}) {
        const Lines lines;
        Random random(1);
        // A ParseRun is built directly to call the reader alone. The line number and ruler length
        // it reads are set by hand.
        ParseRun run(lines, {}, random);
        run.lineNumber = 7;
        run.rulerLength = 32;
        // Status 21 is returned for both the "#" line and the empty line.
        EXPECT_EQ(ReadNotePositionLine(run, line), 21) << line;
        EXPECT_EQ(run.failure.text, "Line 7: First non-space character must be a plus (+).");
    }
}

TEST(LoadAndParse, ReadsFileWithByteOrderMarkAndCrLf) {
    testsupport::TempDir dir;
    const std::string name = dir.File("song.txt");
    // The byte order mark and the CR before each LF must both be removed before the lines are
    // parsed.
    testsupport::WriteFile(name, "\xEF\xBB\xBF+Velocity=90\r\n" + kRulerLine + "\r\n" +
                                     kFourStrikes + "\r\nC, Am, F, G\r\n");
    Random random(1);
    const Expected<ParsedFile> file = LoadCommandFile(name, {}, random);
    ASSERT_TRUE(file) << file.error().text;
    EXPECT_EQ(file->params.Velocity, 90);
    // Line index 1 equals the ruler without a trailing '\r'.
    EXPECT_EQ(file->lines.at(1), kRulerLine);
}

TEST(LoadAndParse, RefusesMissingFile) {
    testsupport::TempDir dir;
    Random random(1);
    const Expected<ParsedFile> file = LoadCommandFile(dir.File("missing.txt"), {}, random);
    ASSERT_FALSE(file);
    // The failure carries kStatusCannotOpenInput and its text, which is shown after "ERROR! " in
    // ParserMessagesTest.
    EXPECT_EQ(file.error(), (Failure{kStatusCannotOpenInput, "Unable to open input file."}));
}

TEST(LoadAndParse, ReadsMinimalExample) {
    Random random(1);
    const Expected<ParsedFile> file =
        LoadCommandFile(testsupport::ExamplePath("minimal.txt"), {}, random);
    ASSERT_TRUE(file) << file.error().text;
    EXPECT_EQ(ChordNames(file->music), (Lines{"C", "Am", "F", "G"}));
}

TEST(Parse, ClosesCommentBlockOnlyAtALineEndingInCloseMark) {
    const Parsed file =
        Parse(WithMusic({"(# opened #)", "+Velocity=1x", "still a comment #)", "+Velocity=90"}));
    ASSERT_EQ(file.status, 0) << file.statusText;
    EXPECT_EQ(file.params.Velocity, 90);
    EXPECT_EQ(file.parameterLines[static_cast<std::size_t>(*FindParameter("Velocity"))], 4);
}

// A failure knows where it stands and what may follow it without a second reading: the
// render prints from it alone.
TEST(Parse, FailureCarriesItsPlaceAndHint) {
    // Columns are 1-based. In "  +Velocty" the '+' sits after two blanks, giving column 3. In "C,
    // Cmj7" the bad name starts at column 4. A failure with no line gives 0 and 0.
    const struct {
        const char* what;
        Lines lines;
        int line;
        int column;
        bool namesLine;
        std::string message;  // the text without its "Line <n>: " label
        Lines hints;
    } cases[] = {
        {"unknown parameter",
         WithMusic({"", "  +Velocty = 80"}),
         2,
         3,
         false,
         "Invalid command file parameter: +Velocty",
         {"did you mean +Velocity?"}},
        {"bad chord",
         {kRulerLine, "+###", "C, Cmj7"},
         3,
         4,
         true,
         "Invalid/blank chord name: Cmj7",
         {"did you mean Cmaj7?"}},
        {"value out of range",
         WithMusic({"+Velocity = 0"}),
         1,
         1,
         false,
         "Invalid +Velocity value (range 1-127).",
         {}},
        {"comment mark",
         WithMusic({"x (# note"}),
         1,
         1,
         true,
         "Illegal text before start of comment block (line 1)",
         {}},
        {"whole file",
         {"+Velocity = 80"},
         0,
         0,
         false,
         "You have not specified any music data.",
         {}},
    };
    for (const auto& c : cases) {
        Random random(1);
        // std::span passes the lines without copying them into another container.
        const Expected<ParsedFile> parsed = ParseCommandFile(std::span(c.lines), {}, random);
        ASSERT_FALSE(parsed) << c.what;
        const Failure& failure = parsed.error();
        EXPECT_EQ(failure.place.line, c.line) << c.what;
        EXPECT_EQ(failure.place.column, c.column) << c.what;
        // namesLine is true where the message text names its line, as the chord and comment-mark
        // messages do.
        EXPECT_EQ(failure.namesLine, c.namesLine) << c.what;
        // Message() returns the text without its "Line <n>: " label.
        EXPECT_EQ(failure.Message(), c.message) << c.what;
        EXPECT_EQ(failure.hints, c.hints) << c.what;
    }
}

TEST(LoadAndParse, FailureNamesItsFile) {
    testsupport::TempDir dir;
    const std::string name = dir.File("song.txt");
    testsupport::WriteFile(name, "+Velocity = 0\n");
    Random random(1);
    const Expected<ParsedFile> file = LoadCommandFile(name, {}, random);
    ASSERT_FALSE(file);
    // A load failure carries the file name as well as line and column.
    EXPECT_EQ(file.error().place, (SourcePlace{name, 1, 1}));
}
