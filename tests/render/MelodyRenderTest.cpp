#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cmdfile/Parse.h"
#include "cmdfile/ParseSupport.h"
#include "render/Melody.h"
#include "render/RenderDriver.h"
#include "util/Random.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kRulerLine(kRuler);

// The note-ons of a parsed and rendered command file, as (tick, key) pairs.
struct Strike {
    int tick;
    int key;
    bool operator==(const Strike&) const = default;
};

std::vector<Strike> RenderedStrikes(const Lines& lines, unsigned seed = 1) {
    const parsetest::Parsed file = parsetest::Parse(lines);
    EXPECT_EQ(file.status, 0) << file.statusText;
    Random random(seed);
    std::vector<Strike> strikes;
    for (const NoteEvent& e : RenderEvents(file, random).events) {
        if (e.status == kNoteOn) strikes.push_back({e.tick, e.key});
    }
    return strikes;
}

TEST(ExplicitMelody, PlaysWrittenValuesAdaptedToTheThird) {
    const struct {
        const char* chord;
        const char* melody;
        std::vector<Strike> strikes;
    } cases[] = {
        // Roots up to F3 (65) stay where they are, so C7 and Cm7 have their root at 60.
        {"C7", "M: 10", {{0, 69}}},
        {"Cm7", "M: 10", {{0, 70}}},
        {"Cm", "M: 4", {{0, 65}}},
        {"C", "M: 3", {{0, 62}}},
        {"C", "M: 12", {{0, 72}}},
        // The root of B folds down to 59; the value on top of it does not fold, but a key
        // beyond the MIDI range falls back by octaves.
        {"B", "M: 24", {{0, 83}}},
        {"B", "M: 70", {{0, 117}}},
        // No value plays the chord, whose tones do fold.
        {"C", "M: -1", {{0, 60}, {0, 64}, {0, 55}}},
        {"C", "M:", {{0, 60}, {0, 64}, {0, 55}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            RenderedStrikes({"+TransposeThreshold = 5", kRulerLine, "+#######", c.chord, c.melody}),
            c.strikes)
            << c.melody << " over " << c.chord;
    }
}

TEST(ExplicitMelody, TakesTheKthValueForTheKthNoteOfTheLine) {
    // The third note is a "#" after a rest: it repeats Am and takes the third value (4,
    // a minor third's neighbour, plays 5 over Am). The fourth has no value left and plays
    // its chord. Written notes ignore random offsets; the chord's do not.
    const std::vector<Strike> strikes =
        RenderedStrikes({"+RandNoteStartOffset = 20", "+RandNoteOffsetTrim = 1", kRulerLine,
                         "+###+###  ##+###", "C, Am, G", "M: 0, 7, 4"});
    ASSERT_EQ(strikes.size(), 6u);
    EXPECT_EQ(std::vector<Strike>(strikes.begin(), strikes.begin() + 3),
              (std::vector<Strike>{{0, 60}, {48, 76}, {120, 74}}));
    std::multiset<int> chordKeys;
    for (std::size_t i = 3; i < 6; ++i) {
        chordKeys.insert(strikes[i].key);
        EXPECT_GE(strikes[i].tick, 144 - 20);
        EXPECT_LE(strikes[i].tick, 144 + 20);
    }
    EXPECT_EQ(chordKeys, (std::multiset<int>{67, 71, 74}));
}

TEST(AutoMelody, DrawsOnlyFromTheChordsPool) {
    const struct {
        bool pentatonic;
        const char* chord;
        int root;
        std::set<int> offsets;
    } cases[] = {
        {false, "C", 60, {0, 4, 7}},
        {true, "C", 60, {0, 2, 4, 7, 9}},
        {true, "Am7", 69, {0, 3, 5, 7, 10}},
        {true, "Gsus4", 67, {0, 5, 7}},
    };
    const std::string thirtyTwoStrikes(32, '+');
    for (const auto& c : cases) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            std::set<int> heard;
            for (const Strike& s : RenderedStrikes(
                     {"+AutoMelody = 1",
                      std::string("+AutoMelodyDontUsePentatonic = ") + (c.pentatonic ? "0" : "1"),
                      kRulerLine + kRulerLine, thirtyTwoStrikes + thirtyTwoStrikes,
                      std::string(c.chord) + "(64)"},
                     seed)) {
                heard.insert(s.key - c.root);
            }
            EXPECT_EQ(heard, c.offsets) << c.chord << ", seed " << seed;
        }
    }
}

TEST(AllMelodyNotes, SoundsEveryToneOfThePoolOnce) {
    const struct {
        bool pentatonic;
        const char* chord;
        std::vector<int> offsets;
    } cases[] = {
        {true, "C7", {0, 4, 7, 10, 2, 9}},
        {false, "C7", {0, 4, 7, 10}},
        {true, "Cm9", {0, 3, 7, 14, 5, 10}},
        {true, "Cdim7", {0, 3, 6, 9}},
    };
    for (const auto& c : cases) {
        std::vector<Strike> expected;
        for (int offset : c.offsets) expected.push_back({0, 60 + offset});
        EXPECT_EQ(RenderedStrikes(
                      {"+AllMelodyNotes = 1",
                       std::string("+AutoMelodyDontUsePentatonic = ") + (c.pentatonic ? "0" : "1"),
                       kRulerLine, "+###", c.chord}),
                  expected)
            << c.chord;
    }
}

TEST(AutoMelody, RecordsEachLineForTheMelodyFile) {
    const parsetest::Parsed file =
        parsetest::Parse({"+AutoMelody = 1", kRulerLine, "+###+###", "C, Am", "M: -1, 9",
                          kRulerLine + kRulerLine, "+###", "G7"});
    ASSERT_EQ(file.status, 0);
    Random random(7);
    const RenderedEvents rendered = BuildEvents(file, random);
    std::vector<int> keys;
    for (const NoteEvent& e : rendered.events) {
        if (e.status == kNoteOn) keys.push_back(e.key);
    }
    ASSERT_EQ(keys.size(), 3u);
    // Drawn notes record the offset their key sounds; the written 9 over Am plays and
    // records 10.
    EXPECT_EQ(keys[1], 69 + 10);
    EXPECT_EQ(rendered.melodyFileText,
              kRulerLine + "\n+###+###\nC, Am\nM: " + std::to_string(keys[0] - 60) + ", 10\n\n" +
                  kRulerLine + kRulerLine + "\n+###\nG7\nM: " + std::to_string(keys[2] - 67) +
                  "\n\n");
}

}  // namespace
