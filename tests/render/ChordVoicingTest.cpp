/*
 * Checks that chord names, slash chords and chord settings parse and render to the expected MIDI
 * keys. StruckKeys puts optional setting lines before a ruler, a one-strike bar and the chord
 * line, parses them, renders with a fixed seed, and returns the note-on keys in ascending order.
 * The tests compare those keys against tables of plain types, aliases and slash chords, with the
 * slash chords also tried under register, bass-note and root-only settings. Other tests cover the
 * arpeggiator, stagger and strum, melody values over a slash chord, the exact error for invalid
 * names, and random replacement of chords marked with '?'.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cmdfile/Parse.h"
#include "cmdfile/ParseSupport.h"
#include "render/RenderDriver.h"
#include "util/Random.h"

// The keys every chord spelling plays, through the parse and the render.
namespace {

using Lines = std::vector<std::string>;

// kRuler as a std::string, so it can go into a Lines vector next to the other lines.
const std::string kRulerLine(kRuler);

// The keys struck by one whole-bar strike of `chord`, ascending.
std::vector<int> StruckKeys(const std::string& chord, const Lines& settings = {}) {
    // The settings are copied first so that they come before the ruler, the strike line and the
    // chord.
    Lines lines = settings;
    // One '+' followed only by '#' gives a single strike held through the bar, so each chord key
    // is struck once.
    lines.insert(lines.end(), {kRulerLine, "+###############################", chord});
    const parsetest::Parsed file = parsetest::Parse(lines);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void; a failed parse still names the chord and the status text.
    EXPECT_EQ(file.status, 0) << chord << ": " << file.statusText;
    // A fixed seed makes any random part of the render repeat from run to run.
    Random random(1);
    std::vector<int> keys;
    for (const NoteEvent& e : RenderEvents(file, random).events) {
        // Only note-ons are kept, so the note-off of each key does not count it twice.
        if (e.status == kNoteOn) keys.push_back(e.key);
    }
    // Sorting removes the order of the strikes, so the comparison is against the ascending key
    // lists in the tables.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// One chord name and its keys in ascending order.
struct VoicingCase {
    const char* chord;
    std::vector<int> keys;
};

// Every type added to the first eighteen (on C, register 3), then every alias.
const VoicingCase kTypesAndAliases[] = {
    {"C6", {60, 64, 67, 69}},
    {"Cm6", {60, 63, 67, 69}},
    {"C69", {60, 64, 67, 69, 74}},
    {"Cm69", {60, 63, 67, 69, 74}},
    {"Caug", {60, 64, 68}},
    {"Cm#5", {60, 63, 68}},
    {"C7#5", {60, 64, 68, 70}},
    {"Cmaj7#5", {60, 64, 68, 71}},
    {"C7b5", {60, 64, 66, 70}},
    {"Cmaj7b5", {60, 64, 66, 71}},
    {"CmMaj7", {60, 63, 67, 71}},
    {"Cm7b9", {60, 63, 67, 70, 73}},
    {"C7b9", {60, 64, 67, 70, 73}},
    {"C7#9", {60, 64, 67, 70, 75}},
    {"C7#11", {60, 64, 67, 70, 78}},
    {"C7b13", {60, 64, 67, 70, 80}},
    {"C7alt", {60, 64, 70, 73, 75, 80}},
    {"C7#5#9", {60, 64, 68, 70, 75}},
    {"C7b9#5", {60, 64, 68, 70, 73}},
    {"C7b5b9", {60, 64, 66, 70, 73}},
    {"C7b5#9", {60, 64, 66, 70, 75}},
    {"C7b9b13", {60, 64, 67, 70, 73, 80}},
    {"C7b9#11", {60, 64, 67, 70, 73, 78}},
    {"C7#9#11", {60, 64, 67, 70, 75, 78}},
    {"C7b9#9", {60, 64, 67, 70, 73, 75}},
    {"C9#11", {60, 64, 67, 70, 74, 78}},
    {"C9b5", {60, 64, 66, 70, 74}},
    {"C9#5", {60, 64, 68, 70, 74}},
    {"Cmaj7#11", {60, 64, 67, 71, 78}},
    {"Cmaj9#11", {60, 64, 67, 71, 74, 78}},
    {"C11", {60, 67, 70, 74, 77}},
    {"Cm11", {60, 63, 67, 70, 74, 77}},
    {"C13", {60, 64, 67, 70, 74, 81}},
    {"Cm13", {60, 63, 67, 70, 74, 77, 81}},
    {"Cmaj13", {60, 64, 67, 71, 74, 81}},
    {"C13b9", {60, 64, 67, 70, 73, 81}},
    {"C13#9", {60, 64, 67, 70, 75, 81}},
    {"C13#11", {60, 64, 67, 70, 74, 78, 81}},
    {"C9sus4", {60, 65, 70, 74}},
    {"C13sus4", {60, 65, 70, 74, 81}},
    {"C7b9sus4", {60, 65, 67, 70, 73}},
    {"C7b13sus4", {60, 65, 67, 70, 80}},
    {"Cmb6", {60, 63, 67, 68}},
    {"CM", {60, 64, 67}},
    {"CM7", {60, 64, 67, 71}},
    {"CΔ7", {60, 64, 67, 71}},
    {"CΔ", {60, 64, 67, 71}},
    {"CM9", {60, 64, 67, 71, 74}},
    {"CΔ9", {60, 64, 67, 71, 74}},
    {"CM13", {60, 64, 67, 71, 74, 81}},
    {"CΔ13", {60, 64, 67, 71, 74, 81}},
    {"CM7#5", {60, 64, 68, 71}},
    {"CM7b5", {60, 64, 66, 71}},
    {"CM7#11", {60, 64, 67, 71, 78}},
    {"CΔ7#11", {60, 64, 67, 71, 78}},
    {"CM9#11", {60, 64, 67, 71, 74, 78}},
    {"Cmin", {60, 63, 67}},
    {"Cmi", {60, 63, 67}},
    {"C-", {60, 63, 67}},
    {"Cmin7", {60, 63, 67, 70}},
    {"Cmi7", {60, 63, 67, 70}},
    {"C-7", {60, 63, 67, 70}},
    {"Cmin9", {60, 63, 67, 70, 74}},
    {"C-9", {60, 63, 67, 70, 74}},
    {"Cmin6", {60, 63, 67, 69}},
    {"C-6", {60, 63, 67, 69}},
    {"C-69", {60, 63, 67, 69, 74}},
    {"Cmin11", {60, 63, 67, 70, 74, 77}},
    {"C-11", {60, 63, 67, 70, 74, 77}},
    {"Cmin13", {60, 63, 67, 70, 74, 77, 81}},
    {"C-13", {60, 63, 67, 70, 74, 77, 81}},
    {"C-add9", {60, 63, 67, 74}},
    {"C-7b5", {60, 63, 66, 70}},
    {"C-7b9", {60, 63, 67, 70, 73}},
    {"C-#5", {60, 63, 68}},
    {"Cm(b6)", {60, 63, 67, 68}},
    {"C-b6", {60, 63, 67, 68}},
    {"Cm(maj7)", {60, 63, 67, 71}},
    {"CmM7", {60, 63, 67, 71}},
    {"Cm/maj7", {60, 63, 67, 71}},
    {"Cmmaj7", {60, 63, 67, 71}},
    {"C-maj7", {60, 63, 67, 71}},
    {"C-Δ7", {60, 63, 67, 71}},
    {"C°", {60, 63, 66}},
    {"Co", {60, 63, 66}},
    {"C°7", {60, 63, 66, 69}},
    {"Co7", {60, 63, 66, 69}},
    {"Cø", {60, 63, 66, 70}},
    {"Cø7", {60, 63, 66, 70}},
    {"Ch", {60, 63, 66, 70}},
    {"Ch7", {60, 63, 66, 70}},
    {"C+", {60, 64, 68}},
    {"C+7", {60, 64, 68, 70}},
    {"C7+", {60, 64, 68, 70}},
    {"Caug7", {60, 64, 68, 70}},
    {"C7aug", {60, 64, 68, 70}},
    {"C+M7", {60, 64, 68, 71}},
    {"Cmaj7+", {60, 64, 68, 71}},
    {"Csus", {60, 65, 67}},
    {"C7sus", {60, 65, 67, 70}},
    {"C9sus", {60, 65, 70, 74}},
    {"C13sus", {60, 65, 70, 74, 81}},
    {"C7b9sus", {60, 65, 67, 70, 73}},
    {"C7b13sus", {60, 65, 67, 70, 80}},
    {"cΔ7", {60, 64, 67, 71}},
    {"Bbø7", {70, 73, 76, 80}},
    {"f#°7", {66, 69, 72, 75}},
    {"EbΔ", {63, 67, 70, 74}},
    {"C6/9", {60, 64, 67, 69, 74}},
    {"Cm6/9", {60, 63, 67, 69, 74}},
};

// Each spelling is checked separately and the failure message names it. For example, C7alt gives
// 60, 64, 70, 73, 75, 80: root, third and flat seventh, plus 13, 15 and 20 semitones above the
// root, and no 67. C11 also leaves out 64.
TEST(ChordVoicing, EveryNewTypeAndAliasPlaysItsKeys) {
    for (const VoicingCase& c : kTypesAndAliases) {
        EXPECT_EQ(StruckKeys(c.chord), c.keys) << c.chord;
    }
}

// The named note either replaces the same chord tone at the bottom or is added below. C/E moves 64
// down to 52 and keeps 60 and 67, while C/Bb adds 58 under 60, 64 and 67. With TransposeThreshold
// 12, C13 folds to 60 to 70, and C13/E takes 64 out of that and puts 52 below. BassNote adds the
// named note one more octave down (40 under 52), and without a slash it adds the root (48 under
// 60).
TEST(ChordVoicing, SlashChordsPutTheNamedNoteLowest) {
    const struct {
        const char* chord;
        Lines settings;
        std::vector<int> keys;
    } cases[] = {
        // A chord tone leaves its place for the bottom: an inversion.
        {"C/E", {}, {52, 60, 67}},
        {"C/G", {}, {55, 60, 64}},
        {"C/C", {}, {60, 64, 67}},
        {"Am7/G", {}, {67, 69, 72, 76}},
        {"Cm7/Bb", {}, {58, 60, 63, 67}},
        {"D/F#", {}, {54, 62, 69}},
        {"Cm/maj7/Eb", {}, {51, 60, 67, 71}},
        {"C13/Bb", {}, {58, 60, 64, 67, 74, 81}},
        {"C/e", {}, {52, 60, 67}},
        {"CΔ7/B", {}, {59, 60, 64, 67}},
        // Any other note is added below the lowest.
        {"C/Bb", {}, {58, 60, 64, 67}},
        {"C/F#", {}, {54, 60, 64, 67}},
        {"Cø/Ab", {}, {56, 60, 63, 66, 70}},
        // The register folds the chord first; the note goes below what is left.
        {"C13", {"+TransposeThreshold = 12"}, {60, 62, 64, 67, 69, 70}},
        {"C13/E", {"+TransposeThreshold = 12"}, {52, 60, 62, 67, 69, 70}},
        {"C/D", {"+TransposeThreshold = 12"}, {50, 60, 64, 67}},
        // The bass note doubles the named note an octave lower; a root-only chord plays it.
        {"C/E", {"+BassNote = 1"}, {40, 52, 60, 67}},
        {"C/E", {"+RootNoteOnly = 1"}, {52}},
        {"C/E", {"+BassNote = 1", "+RootNoteOnly = 1"}, {40, 52}},
        {"C", {"+BassNote = 1"}, {48, 60, 64, 67}},
    };
    // Settings go in front of the ruler, as in StruckKeys.
    for (const auto& c : cases) {
        EXPECT_EQ(StruckKeys(c.chord, c.settings), c.keys) << c.chord;
    }
}

// These settings may change when and in what order keys are struck, so only the set of keys is
// compared, and repeated strikes of a key collapse into one.
TEST(ChordVoicing, SlashChordsGoThroughArpeggiatorStaggerAndStrum) {
    for (const Lines& settings :
         {Lines{"+Arpeggiator = 1"}, Lines{"+NoteStagger = 4"}, Lines{"+FunkStrum = 1"}}) {
        const std::vector<int> keys = StruckKeys("C/E", settings);
        // The setting's line is printed so a failure shows which mode broke.
        EXPECT_EQ(std::set<int>(keys.begin(), keys.end()), (std::set<int>{52, 60, 67}))
            << settings.front();
    }
}

// Over C/E, "M: 7" plays 67, which is root 60 plus 7, not 71, which would be the bass E (64) plus
// 7; only that single melody note sounds.
TEST(ChordVoicing, MelodyValuesStayRelativeToTheRootOfASlashChord) {
    const Lines lines = {kRulerLine, "+###############################", "C/E", "M: 7"};
    const parsetest::Parsed file = parsetest::Parse(lines);
    // ASSERT is allowed here because a TEST body returns void.
    ASSERT_EQ(file.status, 0) << file.statusText;
    Random random(1);
    std::vector<int> keys;
    for (const NoteEvent& e : RenderEvents(file, random).events) {
        if (e.status == kNoteOn) keys.push_back(e.key);
    }
    // Keys are not sorted here because exactly one key is expected.
    EXPECT_EQ(keys, std::vector<int>{67});
}

TEST(ChordVoicing, RefusesWhatIsNoChord) {
    for (const char* chord : {"C/H", "C/E7", "C/", "C/Cb", "C/Ebb", "CX/E", "/E", "Cmaj7#13", "C°°",
                              "CB/E", "Cblues"}) {
        const parsetest::Parsed file =
            parsetest::Parse({kRulerLine, "+###############################", chord});
        EXPECT_NE(file.status, 0) << chord;
        // The whole status text must match, so any change in wording or line numbering fails all
        // eleven cases.
        EXPECT_EQ(file.statusText, std::string("Line 3: Invalid/blank chord name: ") + chord)
            << chord;
    }
}

}  // namespace

namespace {

// A written "?C/E" is replaced by a chord of the key, never by itself.
TEST(ChordVoicing, AReplacedSlashChordIsReplaced) {
    // With a replacement key set, the chords marked '?' are replaced, while the unmarked F/A and G
    // stay as written.
    const parsetest::Parsed file = parsetest::Parse(
        {"+RandomChordReplacementKey = C", kRulerLine, "+###+###+###+###", "?C/E, ?Am7/G, F/A, G"});
    ASSERT_EQ(file.status, 0) << file.statusText;
    // The comma-separated line gives four chords, one per strike in "+###+###+###+###".
    ASSERT_EQ(file.music.chords.size(), 4u);
    // A replacement never keeps the written name, so the name of chord 0 must differ from "C/E".
    EXPECT_NE(file.music.chords[0].name, "C/E");
    EXPECT_NE(file.music.chords[1].name, "Am7/G");
    EXPECT_EQ(file.music.chords[2].name, "F/A");
    // The bass of F/A is A, pitch class 9 when counting C as 0.
    EXPECT_EQ(file.music.chords[2].chord.bassPitchClass, 9);
}

}  // namespace
