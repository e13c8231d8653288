/*
 * Tests the MIDI chord import steps in the order they run. ColumnOfTick turns ticks into grid
 * columns, PairNotes matches note starts with stops to give ImportedNote spans, and GroupChords
 * gathers those into ChordGroup spans. NameChord names each group's notes, and AppendMusicData
 * writes the groups as ruler, strike and chord-name lines. ImportChordLines is checked against the
 * bar limit on the chords as placed, and one test parses the written lines again to show they read
 * back as the same chords.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <span>

#include "cmdfile/Grid.h"
#include "cmdfile/Parse.h"
#include "cmdfile/ParseSupport.h"
#include "harmony/ChordVocabulary.h"
#include "midiimport/ChordImport.h"
#include "util/Random.h"

namespace {

// One bar of ruler, 32 columns.
const std::string kRuler1 = "$ . . . | . . . | . . . | . . . ";

// A chord held for the given width: '+' strikes it in the first column and '#' holds it for the
// rest.
std::string Strike(int columns) {
    std::string strike(static_cast<std::size_t>(columns), '#');
    strike[0] = '+';
    return strike;
}

// Pads or cuts to width, since written strike lines keep their trailing blanks out to the ruler's
// width.
std::string Pad(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

std::string Repeat(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

// Chords that overlap are written one after the other, so each may end within the limit
// while the written music does not: the limit is checked on the chords as placed.
TEST(ImportChordLines, RefusesMusicThatEndsBeyondTheLimitOncePlaced) {
    // The limit in columns: the most bars an import may write times the columns in a bar.
    constexpr int kLimit = kMaxImportBars * kColumnsPerBar;
    // Each group alone ends 32 columns short of the limit, but written one after the other the
    // second is pushed well past it.
    const std::vector<ChordGroup> groups = {{0, kLimit - 32, {60, 64, 67}},
                                            {32, kLimit - 32, {65, 69, 72}}};
    Random random(1);
    const Expected<std::vector<std::string>> lines = ImportChordLines(groups, {}, random);
    ASSERT_FALSE(lines);
    // The failure carries the too-long status and the same message the program prints for it.
    EXPECT_EQ(lines.error(), (Failure{kStatusMidiTooLong, std::string(kMidiTooLongText)}));
    // One of them alone fits.
    EXPECT_TRUE(ImportChordLines({groups[0]}, {}, random));
}

}  // namespace

// Twelve ticks make a column, and a tick rounds up once it is 8 ticks past a column start: 7 gives
// 0, 8 gives 1, 19 gives 1, 20 gives 2 and 384 gives 32.
TEST(ColumnOfTick, RoundsUpFromEightTicksPastAColumn) {
    const struct {
        std::uint32_t tick;
        int column;
    } cases[] = {{0, 0},
                 {7, 0},
                 {8, 1},
                 {12, 1},
                 {19, 1},
                 {20, 2},
                 {384, 32},
                 {391, 32},
                 {392, 33},
                 {70000, 5833},
                 {0xFFFFFFFF, 357913941}};
    // Even the largest tick fits an int: 0xFFFFFFFF / 12 - 0.6 rounds up to 357913941.
    for (const auto& c : cases) EXPECT_EQ(ColumnOfTick(c.tick), c.column) << c.tick;
}

// Compares against ceil(tick / 12 - 0.6) computed in float for every tick below 65536, where float
// still gives the right answer.
TEST(ColumnOfTick, AgreesWithTheSinglePrecisionRuleWhereThatIsExact) {
    for (std::uint32_t tick = 0; tick < (1u << 16); ++tick) {
        const float columns = static_cast<float>(tick) / 12.0f - 0.6f;
        ASSERT_EQ(ColumnOfTick(tick), static_cast<int>(std::ceil(columns))) << tick;
    }
}

// A start pairs with the first stop of the same note at or after its tick; a start that is never
// stopped is dropped, and a stop before any start is ignored. For example, tick 96 is column 8 and
// tick 192 is column 16. A note from tick 12 to 14 maps to column 1 at both ends and is widened to
// end at 2.
TEST(PairNotes, EachStartEndsAtTheFirstLaterStopOfItsNote) {
    const struct {
        const char* what;
        std::vector<MidiNoteEvent> events;
        std::vector<ImportedNote> notes;
    } cases[] = {
        {"plain",
         {{true, 0, 60}, {true, 0, 64}, {false, 96, 64}, {false, 192, 60}},
         {{0, 16, 60}, {0, 8, 64}}},
        {"never stopped: dropped", {{true, 0, 60}, {true, 0, 64}, {false, 96, 64}}, {{0, 8, 64}}},
        {"two starts share one stop",
         {{true, 0, 60}, {true, 48, 60}, {false, 96, 60}},
         {{0, 8, 60}, {4, 8, 60}}},
        {"a stop before the start does not count",
         {{false, 0, 60}, {true, 12, 60}, {false, 96, 60}},
         {{1, 8, 60}}},
        {"a span that rounds to nothing lasts one column",
         {{true, 12, 60}, {false, 14, 60}, {true, 96, 62}, {false, 96, 62}},
         {{1, 2, 60}, {8, 9, 62}}},
    };
    for (const auto& c : cases) EXPECT_EQ(PairNotes(c.events), c.notes) << c.what;
}

// A note joins the first group, in creation order, whose start is at or before its start and whose
// end lies after it. Otherwise it opens a new group with its own span, and later notes never widen
// a group.
TEST(GroupChords, NotesJoinTheGroupWhoseSpanHoldsTheirStart) {
    const struct {
        const char* what;
        std::vector<ImportedNote> notes;
        std::vector<ChordGroup> groups;
    } cases[] = {
        {"struck together", {{0, 8, 60}, {0, 8, 64}, {0, 4, 67}}, {{0, 8, {60, 64, 67}}}},
        {"a later note joins an earlier group",
         {{0, 8, 60}, {0, 8, 64}, {6, 12, 67}},
         {{0, 8, {60, 64, 67}}}},
        {"a start at the end of a span opens a group",
         {{0, 8, 60}, {8, 16, 62}},
         {{0, 8, {60}}, {8, 16, {62}}}},
        {"the span is the first note's, not the longest",
         {{0, 4, 60}, {0, 16, 64}, {6, 8, 67}},
         {{0, 4, {60, 64}}, {6, 8, {67}}}},
        {"starts out of order join the first group in creation order",
         {{4, 8, 60}, {0, 12, 62}, {5, 6, 64}, {10, 11, 65}, {2, 3, 67}},
         {{4, 8, {60, 64}}, {0, 12, {62, 65, 67}}}},
    };
    for (const auto& c : cases) EXPECT_EQ(GroupChords(c.notes), c.groups) << c.what;
}

// firstMatch is the plain search over all groups that GroupChords must equal. Even rounds give
// starts that never decrease, odd rounds random ones, as mixed tracks would.
TEST(GroupChords, EqualsTheFirstMatchSearchOnRandomNotes) {
    const auto firstMatch = [](const std::vector<ImportedNote>& notes) {
        std::vector<ChordGroup> groups;
        for (const ImportedNote& note : notes) {
            bool joined = false;
            for (ChordGroup& group : groups) {
                if (group.startColumn <= note.startColumn && group.endColumn > note.startColumn) {
                    group.notes.push_back(note.note);
                    joined = true;
                    break;
                }
            }
            if (!joined) groups.push_back({note.startColumn, note.endColumn, {note.note}});
        }
        return groups;
    };
    std::mt19937 engine(17);
    for (int round = 0; round < 300; ++round) {
        const bool inOrder = round % 2 == 0;  // as one track gives them, or tracks mixed
        std::vector<ImportedNote> notes;
        int start = 0;
        const int count = std::uniform_int_distribution<int>(1, 40)(engine);
        for (int i = 0; i < count; ++i) {
            start = inOrder ? start + std::uniform_int_distribution<int>(0, 6)(engine)
                            : std::uniform_int_distribution<int>(0, 60)(engine);
            const int length = std::uniform_int_distribution<int>(1, 12)(engine);
            // Note numbers 40 + i are all distinct, so groups compare by exactly which notes they
            // hold.
            notes.push_back({start, start + length, 40 + i});
        }
        ASSERT_EQ(GroupChords(notes), firstMatch(notes)) << "round " << round;
    }
}

// Names come from the notes' pitch classes whatever their order or octave, and roots are always
// spelled with flats.
TEST(NameChord, FindsRootAndTypeThroughInversions) {
    const struct {
        std::vector<int> notes;
        const char* name;
    } cases[] = {
        {{60, 64, 67}, "C"},
        {{64, 67, 72}, "C"},          // E G C
        {{67, 72, 76}, "C"},          // G C E
        {{69, 72, 76, 79}, "Am7"},    // A C E G
        {{60, 64, 67, 74}, "Cadd9"},  // D an octave up
        {{60, 67}, "C5"},
        {{36, 48, 60, 64, 67, 76, 79}, "C"},  // doubled in several octaves
        {{48, 79, 88}, "C"},                  // wide voicing, found on the fifth try
        {{61, 64, 68}, "Dbm"},                // never a sharp root
        {{66, 70, 73, 76}, "Gb7"},
        {{62, 65, 69, 72, 76}, "Dm9"},
        {{71, 74, 77, 81}, "Bm7b5"},
        {{60, 63, 66, 69}, "Cdim7"},  // minor thirds all round: the lowest note names it
        {{55, 60, 62}, "Gsus4"},      // G C D: sus4 before its inversion Csus2
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameChord(c.notes), std::optional<std::string>(c.name))
            << testing::PrintToString(c.notes);
    }
}

TEST(NameChord, RefusesWhatNoChordTypeFits) {
    // A single note, a cluster, an octave and no notes at all match no chord type.
    const std::vector<int> cases[] = {{60}, {60, 61}, {60, 61, 62}, {60, 72}, {}};
    for (const auto& notes : cases) {
        EXPECT_FALSE(NameChord(notes).has_value()) << testing::PrintToString(notes);
    }
}

TEST(NameChord, NamesEveryChordTypeOnEveryRootAsTheProgramPlaysIt) {
    for (int pitchClass = 0; pitchClass < 12; ++pitchClass) {
        // Every base chord type on all twelve roots: the notes ParseChordName plays for a name
        // must be named back as that exact name.
        for (const ChordTypeRow& type : std::span(kChordTypes).first(kFirstChordTypeCount)) {
            const std::string root(FlatNameOfPitchClass(pitchClass));
            // The plain major row's suffix maj is written as a bare root, which is how NameChord
            // gives it.
            const std::string suffix = type.suffix == "maj" ? "" : std::string(type.suffix);
            const std::optional<ParsedChord> chord = ParseChordName(root + suffix, "3");
            ASSERT_TRUE(chord.has_value()) << root + suffix;
            std::vector<int> notes = {chord->rootNote};
            for (int interval : chord->Intervals()) notes.push_back(chord->rootNote + interval);
            EXPECT_EQ(NameChord(notes), std::optional<std::string>(root + suffix));
        }
    }
}

// The pitch classes a chord name plays.
std::set<int> PitchClassesOf(const std::string& name) {
    const std::optional<ParsedChord> chord = ParseChordName(name, "3");
    if (!chord) return {};
    std::set<int> classes = {chord->rootNote % 12};
    for (int interval : chord->Intervals()) classes.insert((chord->rootNote + interval) % 12);
    return classes;
}

// A later type is named by itself unless its notes already have an older name (C E G A
// stays Am7); either way the name plays the same pitch classes.
TEST(NameChord, NamesEveryLaterTypeByItselfOrByAnOlderNameOfTheSameNotes) {
    std::size_t namedAsWritten = 0;
    for (const ChordTypeRow& type : std::span(kChordTypes).subspan(kFirstChordTypeCount)) {
        // Each later type is tried on C, written with its spelling.
        const std::string name = std::string(1, 'C').append(type.spelling);
        const std::optional<ParsedChord> chord = ParseChordName(name, "3");
        ASSERT_TRUE(chord.has_value()) << name;
        std::vector<int> notes = {chord->rootNote};
        for (int interval : chord->Intervals()) notes.push_back(chord->rootNote + interval);
        const std::optional<std::string> given = NameChord(notes);
        ASSERT_TRUE(given.has_value()) << name;
        EXPECT_EQ(PitchClassesOf(*given), PitchClassesOf(name)) << name << " named " << *given;
        if (*given == name) ++namedAsWritten;
    }
    // At least 33 later types must keep their own name; the rest may fall back to an older name
    // that plays the same pitch classes.
    EXPECT_GE(namedAsWritten, 33u);
}

// Larger and altered chords, including notes spread over more than an octave.
TEST(NameChord, NamesGroupsThatStoppedTheImportBefore) {
    const struct {
        std::vector<int> notes;
        const char* name;
    } cases[] = {
        {{60, 64, 68}, "Caug"},
        {{60, 64, 67, 70, 74, 81}, "C13"},
        {{60, 64, 67, 70, 62, 69}, "C13"},  // folded into one octave by the register
        {{67, 71, 77, 80, 82, 87}, "G7alt"},
        {{62, 65, 69, 72, 76, 79}, "Dm11"},
        {{60, 63, 67, 71}, "CmMaj7"},
        {{60, 64, 67, 71, 78}, "Cmaj7#11"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameChord(c.notes), std::optional<std::string>(c.name))
            << testing::PrintToString(c.notes);
    }
}

// Width in columns from the music's length: up to 32 is one bar, up to 64 two bars, and anything
// longer four bars (128).
TEST(RulerWidth, TakesOneTwoOrFourBars) {
    const struct {
        std::int64_t length;
        int width;
    } cases[] = {{1, 32}, {32, 32}, {33, 64}, {64, 64}, {65, 128}, {128, 128}, {5000, 128}};
    for (const auto& c : cases) EXPECT_EQ(RulerWidth(c.length), c.width) << c.length;
}

// Each piece of music is three lines: the ruler repeated to the width, the strikes padded with
// blanks to that width, and the names of the chords struck in it joined by ", ". Names are used in
// group order, and surplus names are ignored.
TEST(AppendMusicData, WritesOnePieceOfRulerWidthPerLine) {
    const struct {
        const char* what;
        std::vector<ChordGroup> groups;
        std::vector<std::string> lines;
    } cases[] = {
        {"one bar", {{0, 32, {}}}, {kRuler1, Strike(32), "C"}},
        {"gaps stay, trailing blanks kept",
         {{2, 6, {}}, {8, 12, {}}},
         {kRuler1, Pad("  " + Strike(4) + "  " + Strike(4), 32), "C, Dm"}},
        {"two bars",
         {{0, 32, {}}, {32, 40, {}}},
         {Repeat(kRuler1, 2), Pad(Strike(32) + Strike(8), 64), "C, Dm"}},
        {"three bars: four to a line",
         {{0, 64, {}}, {64, 96, {}}},
         {Repeat(kRuler1, 4), Pad(Strike(64) + Strike(32), 128), "C, Dm"}},
    };
    for (const auto& c : cases) {
        // Lines already present must stay in front, because AppendMusicData only adds.
        std::vector<std::string> lines = {"kept"};
        AppendMusicData(c.groups, {"C", "Dm", "G"}, lines);
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(lines, expected) << c.what;
    }
}

TEST(AppendMusicData, StrikesAChordAgainAtTheStartOfTheNextLine) {
    // Five bars: a chord across the end of the first four, then one that is held over
    // a whole line into the next.
    const std::vector<ChordGroup> groups = {{0, 120, {}}, {120, 136, {}}, {136, 300, {}}};
    std::vector<std::string> lines;
    AppendMusicData(groups, {"C", "F", "G"}, lines);
    const std::string ruler = Repeat(kRuler1, 4);
    const std::vector<std::string> expected = {
        ruler, Strike(120) + Strike(8),           "C, F",
        ruler, Pad(Strike(8) + Strike(120), 128), "F, G",
        ruler, Pad(Strike(300 - 256), 128),       "G",
    };
    EXPECT_EQ(lines, expected);
}

TEST(AppendMusicData, LeavesOutPiecesOfSilence) {
    // One bar of music, eleven bars of rest, one bar: four-bar lines, the middle empty.
    const std::vector<ChordGroup> groups = {{0, 32, {}}, {384, 416, {}}};
    std::vector<std::string> lines;
    AppendMusicData(groups, {"C", "Am"}, lines);
    const std::string ruler = Repeat(kRuler1, 4);
    const std::vector<std::string> expected = {ruler, Pad(Strike(32), 128), "C",
                                               ruler, Pad(Strike(32), 128), "Am"};
    EXPECT_EQ(lines, expected);
}

TEST(AppendMusicData, ParsesAgainWithOneChordPerStrike) {
    const std::vector<ChordGroup> groups = {
        {0, 120, {}}, {120, 136, {}}, {136, 300, {}}, {400, 401, {}}, {900, 1000, {}}};
    const std::vector<std::string> names = {"C", "F", "G", "Bbm7", "Db"};
    std::vector<std::string> lines;
    AppendMusicData(groups, names, lines);
    // Parsing the written lines back must give one chord per strike: F and G appear twice because
    // each is struck again on a new line.
    const parsetest::Parsed file = parsetest::Parse(lines);
    ASSERT_EQ(file.status, kStatusOk) << file.statusText;
    const std::vector<std::string> strikes = {"C", "F", "F", "G", "G", "Bbm7", "Db"};
    EXPECT_EQ(parsetest::ChordNames(file.music), strikes);
}
