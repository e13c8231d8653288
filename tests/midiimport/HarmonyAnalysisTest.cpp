/*
 * Checks the harmony analysis that turns heard notes into timed chord spans, and the chord
 * template table it names them from. Small helpers build the note lists: Chord gives one note per
 * key over a shared span, Join concatenates such lists, and Notes fills in the fixed fields of
 * each HeardNote. Describe prints the spans as one string, so that each case is a single
 * comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdfile/Grid.h"
#include "harmony/ChordVocabulary.h"
#include "midiimport/ChordTemplates.h"
#include "midiimport/HarmonyAnalysis.h"

namespace {

// One note as a case writes it: start and end ticks, the key, and the part it is played in.
struct Heard {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint8_t key = 0;
    std::uint16_t part = 0;  // a track of its own
};

// The release and end fields both take the heard end, so no note is held past it. Velocity is 80,
// the channel 0, and the part goes in the last field.
std::vector<HeardNote> Notes(const std::vector<Heard>& heard) {
    std::vector<HeardNote> notes;
    for (const Heard& h : heard) notes.push_back({h.start, h.end, h.end, h.key, 80, 0, h.part});
    return notes;
}

// Every key in the list becomes one note with the same span and part; for example Chord(0, 384,
// {60, 64, 67}) is a C major triad from tick 0 to 384.
std::vector<Heard> Chord(std::uint32_t start, std::uint32_t end, std::vector<std::uint8_t> keys,
                         std::uint16_t part = 0) {
    std::vector<Heard> notes;
    for (const std::uint8_t key : keys) notes.push_back({start, end, key, part});
    return notes;
}

std::vector<Heard> Join(std::initializer_list<std::vector<Heard>> parts) {
    std::vector<Heard> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// "C@0-384" per span, "rest@..." for a rest.
std::string Describe(const std::vector<ChordSpan>& spans) {
    std::string text;
    for (const ChordSpan& span : spans) {
        if (!text.empty()) text += " ";
        text += (span.chord ? ChordName(*span.chord) : "rest") + "@" + std::to_string(span.start) +
                "-" + std::to_string(span.end);
    }
    return text;
}

}  // namespace

// Each template is tried at each of the 12 roots, with the bass a major third above the root. The
// printed name must parse back to the same root and to exactly the template's pitch classes, so
// every name the analysis can write is one the command file accepts.
TEST(ChordTemplates, EveryNameIsOneTheCommandFileReads) {
    for (int templ = 0; templ < kChordTemplateCount; ++templ) {
        for (int root = 0; root < 12; ++root) {
            const ChordLabel chord{root, templ, (root + 4) % 12};
            const std::string name = ChordName(chord);
            const std::optional<ParsedChord> parsed = ParseChordName(name, "3");
            ASSERT_TRUE(parsed.has_value()) << name;
            EXPECT_EQ(parsed->rootNote % 12, root) << name;
            // Rebuilds the parsed chord as a 12-bit mask of pitch classes. For root 9 and interval
            // 3, bit (9 + 3) % 12 = 0 is set.
            auto tones = static_cast<ToneSet>(1u << root);
            for (const int interval : parsed->Intervals()) {
                tones = static_cast<ToneSet>(tones | (1u << ((root + interval) % 12)));
            }
            EXPECT_EQ(tones, PitchClassesOf(chord)) << name;
        }
    }
}

// Each case lists notes and the spans expected, written as chord@start-end. The two silence cases
// set the line: a gap from 192 to 384 becomes a rest span, while a gap from 300 to 384 is absorbed
// and C runs on to 384. In the legato case C is held to 420, yet its span ends where F starts at
// 384.
TEST(AnalyseHarmony, FindsTheChordsOfEveryTexture) {
    const struct {
        const char* what;
        std::vector<Heard> notes;
        std::string chords;
    } cases[] = {
        {"a triad", Chord(0, 384, {60, 64, 67}), "C@0-384"},
        {"changes where the notes change, not on a grid",
         Join({Chord(101, 485, {57, 60, 64}), Chord(485, 869, {53, 57, 60})}),
         "Am@101-485 F@485-869"},
        {"root and fifth alone", Chord(0, 384, {48, 55, 60}), "C5@0-384"},
        {"root and fifth under a melody with the third",
         Join({Chord(0, 384, {48, 55}), Chord(0, 384, {76}, 1)}), "C@0-384"},
        {"a melody of passing tones over the chord",
         Join({Chord(0, 384, {48, 60, 64, 67}), Chord(0, 96, {74}, 1), Chord(96, 192, {77}, 1),
               Chord(192, 288, {81}, 1), Chord(288, 384, {83}, 1)}),
         "C@0-384"},
        {"a sustained ninth in the melody stays out of the name",
         Join({Chord(0, 768, {48, 55, 64}), Chord(0, 768, {74}, 1)}), "C@0-768"},
        {"a new bass note under held chord tones",
         Join({Chord(0, 768, {60, 64}), Chord(0, 384, {48}, 1), Chord(384, 768, {45}, 1)}),
         "C@0-384 Am@384-768"},
        {"a silence of a beat or more is a rest",
         Join({Chord(0, 192, {60, 64, 67}), Chord(384, 768, {53, 57, 60})}),
         "C@0-192 rest@192-384 F@384-768"},
        {"shorter silence is articulation",
         Join({Chord(0, 300, {60, 64, 67}), Chord(384, 768, {53, 57, 60})}), "C@0-384 F@384-768"},
        {"legato chords stay apart",
         Join({Chord(0, 420, {48, 60, 64, 67}), Chord(384, 768, {53, 57, 60, 65})}),
         "C@0-384 F@384-768"},
        {"sevenths are named", Chord(0, 384, {43, 59, 62, 65}), "G7@0-384"},
        {"a bass that is not the root is named after a slash",
         Join({Chord(0, 384, {52, 60, 67}), Chord(384, 768, {43, 59, 62, 67})}),
         "C/E@0-384 G@384-768"},
        {"a pedal point held under a change",
         Join({Chord(0, 768, {36}), Chord(0, 384, {60, 64, 67}), Chord(384, 768, {60, 65, 69})}),
         "C@0-384 F/C@384-768"},
        {"a passing bass note late in the bar is not the bass",
         Join({Chord(0, 384, {48, 60, 64, 67}), Chord(288, 384, {47})}), "C@0-384"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Describe(AnalyseHarmony(Notes(c.notes))), c.chords) << c.what;
    }
}

// C major with an added 61 fits no template, so the single span is flagged approximated. Its key
// set still keeps all five keys, the stray 61 included. An empty note list gives no spans.
TEST(AnalyseHarmony, KeepsEveryKeyOfASpanForTheReport) {
    const std::vector<ChordSpan> spans = AnalyseHarmony(Notes(Chord(0, 384, {48, 60, 61, 64, 67})));
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_TRUE(spans[0].approximated);
    EXPECT_EQ(spans[0].keys.count(), 5u);
    EXPECT_TRUE(spans[0].keys[61]);
    EXPECT_TRUE(AnalyseHarmony({}).empty());
}

// The analysis names what it always named, in the same order of preference: the rows it
// takes from the chord table, pinned.
TEST(ChordTemplates, AreTheRankedRowsOfTheChordTable) {
    // One expected row: the suffix written after the root, the tones and defining tones as
    // semitones above the root, and the plainness.
    const struct {
        std::string_view suffix;
        ToneSet tones;
        ToneSet defining;
        float plainness;
    } expected[] = {
        {"", Tones({0, 4, 7}), Tones({4}), 0.00f},
        {"m", Tones({0, 3, 7}), Tones({3}), 0.00f},
        {"7", Tones({0, 4, 7, 10}), Tones({4, 10}), 0.04f},
        {"m7", Tones({0, 3, 7, 10}), Tones({3, 10}), 0.04f},
        {"maj7", Tones({0, 4, 7, 11}), Tones({4, 11}), 0.05f},
        {"dim", Tones({0, 3, 6}), Tones({3, 6}), 0.06f},
        {"m7b5", Tones({0, 3, 6, 10}), Tones({3, 6, 10}), 0.07f},
        {"dim7", Tones({0, 3, 6, 9}), Tones({3, 6, 9}), 0.08f},
        {"9", Tones({0, 2, 4, 7, 10}), Tones({2, 4, 10}), 0.08f},
        {"m9", Tones({0, 2, 3, 7, 10}), Tones({2, 3, 10}), 0.09f},
        {"maj9", Tones({0, 2, 4, 7, 11}), Tones({2, 4, 11}), 0.09f},
        {"sus4", Tones({0, 5, 7}), Tones({5}), 0.08f},
        {"7sus4", Tones({0, 5, 7, 10}), Tones({5, 10}), 0.10f},
        {"sus2", Tones({0, 2, 7}), Tones({2}), 0.10f},
        {"7sus2", Tones({0, 2, 7, 10}), Tones({2, 10}), 0.12f},
        {"add9", Tones({0, 2, 4, 7}), Tones({2, 4}), 0.10f},
        {"madd9", Tones({0, 2, 3, 7}), Tones({2, 3}), 0.10f},
        {"5", Tones({0, 7}), Tones({7}), 0.00f},
    };
    // The counts must match before any row is checked, so adding or removing a table row fails
    // here. The rows are then compared in order, with exact float equality on plainness.
    ASSERT_EQ(std::size(expected), kChordTemplates.size());
    for (std::size_t i = 0; i < kChordTemplates.size(); ++i) {
        EXPECT_EQ(kChordTemplates[i].suffix, expected[i].suffix) << i;
        EXPECT_EQ(kChordTemplates[i].tones, expected[i].tones) << expected[i].suffix;
        EXPECT_EQ(kChordTemplates[i].defining, expected[i].defining) << expected[i].suffix;
        EXPECT_EQ(kChordTemplates[i].plainness, expected[i].plainness) << expected[i].suffix;
    }
}
