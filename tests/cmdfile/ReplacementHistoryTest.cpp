/*
 * Unit tests for the history behind random chord replacement. They cover which lines count as
 * history lines, how they are collected below a chord list, the chord each one holds at a slot,
 * and how many may be kept for a key's pools. They also check how DrawReplacementChord avoids the
 * written chord and the history, and which history it gives up when nothing else is left.
 * ThreeChordKey builds a pool small enough that the allowed draws of each case can be listed.
 */
#include <gtest/gtest.h>

#include <set>

#include "cmdfile/Grid.h"
#include "cmdfile/ReplacementHistory.h"
#include "harmony/KeyPools.h"
#include "util/Random.h"

namespace {

// A key whose pool yields only F, G and Bdim: plain majors, 1 F, 1 G, 98 Bdim.
KeyPools ThreeChordKey() {
    KeyPoolSettings settings;
    for (std::size_t i = 0; i < 17; ++i) settings.weights[i] = 0;
    settings.weights[0] = 1;
    settings.majorBias = {0, 2, 0};
    const std::optional<KeyPools> pools = BuildKeyPools("C", settings);
    EXPECT_TRUE(pools.has_value());
    // A failed build is recorded by the EXPECT and an empty KeyPools is returned, so the test goes
    // on and fails later instead of throwing.
    return pools.value_or(KeyPools{});
}

}  // namespace

// A history line is '#' followed by chord items separated by exactly ", ". A missing space, a
// trailing space, an empty item between commas or an unknown root fails. A bare trailing comma
// after the last item still passes.
TEST(IsHistoryLine, NeedsTheWrittenFormAndChordNames) {
    const struct {
        const char* line;
        bool history;
    } cases[] = {
        {"#?Am, F, ?C", true}, {"#C", true},          {"#?Bbm7b5, ?Db", true},
        {"#?Am,F,?C", false},  {"#?Dm(2), F", false}, {"# a comment", false},
        {"#", false},          {"?Am, F, ?C", false}, {"#?Am, F, ?C ", false},
        {"#?Am, F,", true},    {"#?Am, , ?C", false}, {"#?H, F", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsHistoryLine(c.line, "3"), c.history) << c.line;
}

// From index 1: "#?Dm" is taken, the blank, "M:1,2" and "# a note" are skipped without stopping,
// the two lines after them are taken, and the ruler at index 7 ends the search. A count of 2 stops
// early, 0 gives nothing, and starting at 8 finds only the line below that ruler.
TEST(FindHistoryLines, TakesHistoryLinesNearestFirstUpToTheCountOrTheNextRuler) {
    const std::vector<std::string> lines = {
        "?Am, F, ?C", "#?Dm, F, ?G",       "",           "M:1,2", "# a note", "#?Em, F, ?Am",
        "#?G, F, ?C", std::string(kRuler), "#?C, F, ?G",
    };
    EXPECT_EQ(FindHistoryLines(lines, 1, 10, "3"),
              (std::vector<std::string>{"#?Dm, F, ?G", "#?Em, F, ?Am", "#?G, F, ?C"}));
    EXPECT_EQ(FindHistoryLines(lines, 1, 2, "3"),
              (std::vector<std::string>{"#?Dm, F, ?G", "#?Em, F, ?Am"}));
    EXPECT_TRUE(FindHistoryLines(lines, 1, 0, "3").empty());
    EXPECT_EQ(FindHistoryLines(lines, 8, 10, "3"), (std::vector<std::string>{"#?C, F, ?G"}));
}

TEST(FindHistoryLines, StopsAtEitherRulerForm) {
    const std::string oneBarWithoutFinalBlank(kRuler.substr(0, 31));
    for (const std::string& ruler : {oneBarWithoutFinalBlank, std::string(kOldRuler) + "x"}) {
        const std::vector<std::string> lines = {"#?Dm", ruler, "#?Em"};
        EXPECT_EQ(FindHistoryLines(lines, 0, 10, "3"), (std::vector<std::string>{"#?Dm"}));
    }
}

// Slots count from 1. A slot holding a chord without '?' gives "", and so does a slot past the
// last item.
TEST(HistorySlotChord, GivesTheChordOfOneItem) {
    const struct {
        const char* line;
        std::size_t slot;
        const char* chord;
    } cases[] = {
        {"#?Am, F, ?C", 1, "Am"}, {"#?Am, F, ?C", 2, ""},   {"#?Am, F, ?C", 3, "C"},
        {"#?Am, F, ?C", 4, ""},   {"#?Bbm7, ?Db", 2, "Db"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HistorySlotChord(c.line, c.slot), c.chord) << c.line << " " << c.slot;
    }
}

TEST(HistoryLimit, CountsOnlyThePoolsThatCanBeDrawnFrom) {
    const struct {
        int percent;
        int limit;
    } cases[] = {{0, 43}, {1, 87}, {99, 87}, {100, 43}};
    for (const auto& c : cases) {
        KeyPoolSettings settings;
        settings.parallelPercent = c.percent;
        const std::optional<KeyPools> pools = BuildKeyPools("C", settings);
        ASSERT_TRUE(pools.has_value());
        EXPECT_EQ(HistoryLimit(*pools, c.percent), c.limit) << c.percent;
    }
}

// Each case is drawn 50 times. Written F with slot 1 history G leaves only Bdim. Written Bdim with
// ?F in slot 2 leaves G. No written chord with Am and G in slot 1 leaves F or Bdim.
TEST(DrawReplacementChord, AvoidsTheWrittenChordAndTheHistoryOfItsSlot) {
    KeyPools pools = ThreeChordKey();
    Random random(3);
    const struct {
        const char* written;
        std::vector<std::string> history;
        std::size_t slot;
        std::set<std::string> allowed;
    } cases[] = {
        {"F", {"#?G"}, 1, {"Bdim"}},
        {"Bdim", {"#?Am, ?F"}, 2, {"G"}},
        {"", {"#?Am, ?F", "#?G, ?Bdim"}, 1, {"F", "Bdim"}},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 50; ++i) {
            const std::optional<std::string> chord =
                DrawReplacementChord(pools, c.written, c.slot, c.history, random);
            ASSERT_TRUE(chord.has_value()) << c.written;
            EXPECT_TRUE(c.allowed.count(*chord)) << c.written << " gave " << *chord;
        }
    }
}

// A history that leaves nothing to draw lets its oldest entries go for the draw: the
// written chord is always refused, the newest history entries as long as any chord is left.
TEST(DrawReplacementChord, LetsTheOldestHistoryGoWhenEveryChordIsExcluded) {
    KeyPools pools = ThreeChordKey();
    Random random(5);
    // F, G and Bdim are all excluded, so the oldest entry Bdim is let go; with the history
    // reversed the oldest is G.
    EXPECT_EQ(DrawReplacementChord(pools, "F", 1, {"#?G", "#?Bdim"}, random), "Bdim");
    EXPECT_EQ(DrawReplacementChord(pools, "F", 1, {"#?Bdim", "#?G"}, random), "G");
    // Letting the oldest G go frees nothing, as the written G is always refused, so the next
    // oldest Bdim is let go.
    EXPECT_EQ(DrawReplacementChord(pools, "G", 1, {"#?F", "#?Bdim", "#?G"}, random), "Bdim");
}
