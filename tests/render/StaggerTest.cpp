/*
 * Tests ApplyStagger on event lists shaped like the render driver's, built by Chords, against
 * expected rows of tick, key, on or off and velocity. The table covers the funk strum's down- and
 * up-strokes, up-stroke scaling, a negative stagger starting from the top, merging of repeated
 * keys, and the velocity floor of 1. ApplyStagger works in place, so each case copies its events
 * first.
 */
#include <gtest/gtest.h>

#include "render/RenderTestSupport.h"
#include "render/Stagger.h"

namespace {

using rendertest::Describe;
using rendertest::Row;
using rendertest::Rows;

// The events of the render driver for one chord struck at each of `strikes` and
// released at the matching tick of `releases`, every note at `velocity`.
EventList Chords(const std::vector<int>& keys, const std::vector<int>& strikes,
                 const std::vector<int>& releases, int velocity = 80) {
    // For each strike, the note-ons of every key come first, then its note-offs, all tagged with
    // the strike's index.
    EventList events;
    for (std::size_t s = 0; s < strikes.size(); ++s) {
        for (const std::uint8_t status : {kNoteOn, kNoteOff}) {
            for (const int key : keys) {
                const int tick = status == kNoteOn ? strikes[s] : releases[s];
                events.push_back(NoteEvent{.tick = tick,
                                           .strikeIndex = static_cast<int>(s),
                                           .key = static_cast<std::uint8_t>(key),
                                           .status = status,
                                           .velocity = static_cast<std::uint8_t>(velocity)});
            }
        }
    }
    return events;
}

// Settings are given by position. In the cases below, the first value is the spread in ticks and
// the second turns on funk strum. The third is the velocity step from note to note, and the fourth
// scales up-stroke velocity, as the expected rows show.
struct StaggerCase {
    const char* what;
    StaggerSettings settings;
    EventList events;
    std::vector<Row> expected;
};

// Names each case by its text in gtest output.
void PrintTo(const StaggerCase& c, std::ostream* os) {
    *os << c.what;
}

class ApplyStaggerTest : public testing::TestWithParam<StaggerCase> {};

TEST_P(ApplyStaggerTest, ProducesTheEventTable) {
    const StaggerCase& c = GetParam();
    // Works on a copy, because ApplyStagger rewrites its argument and the case's events must stay
    // as given.
    EventList events = c.events;
    ApplyStagger(events, c.settings);
    EXPECT_EQ(Rows(events), c.expected) << c.what << "\n" << Describe(Rows(events));
}

// Funk strum 3 at ticks 0 and 24: the down-stroke climbs 60, 64, 67 at 0, 3, 6 with velocities 80,
// 75, 70, and the up-stroke descends 67, 64, 60 at 24, 27, 30. Scale 0.5 starts the up-stroke at
// 40 before the steps of 5. Releases keep their ticks and velocities. Stagger -4 runs from the top
// key, 4 ticks apart. The duplicated 64 is merged, so three notes spread to 0, 10, 20. A step of
// 20 from 10 would drop below 1, so those notes are held at 1.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, ApplyStaggerTest,
    testing::Values(
        StaggerCase{"funk strum 3: down-stroke on the beat, up-stroke on the off-beat",
                    StaggerSettings{3, true, 5, 1.0},
                    Chords({60, 64, 67}, {0, 24}, {21, 45}),
                    {{0, 60, true, 80},
                     {3, 64, true, 75},
                     {6, 67, true, 70},
                     {21, 60, false, 80},
                     {21, 64, false, 80},
                     {21, 67, false, 80},
                     {24, 67, true, 80},
                     {27, 64, true, 75},
                     {30, 60, true, 70},
                     {45, 60, false, 80},
                     {45, 64, false, 80},
                     {45, 67, false, 80}}},
        StaggerCase{"funk strum 3 with up-stroke attenuation 0.5",
                    StaggerSettings{3, true, 5, 0.5},
                    Chords({60, 64, 67}, {0, 24}, {21, 45}),
                    {{0, 60, true, 80},
                     {3, 64, true, 75},
                     {6, 67, true, 70},
                     {21, 60, false, 80},
                     {21, 64, false, 80},
                     {21, 67, false, 80},
                     {24, 67, true, 40},
                     {27, 64, true, 35},
                     {30, 60, true, 30},
                     {45, 60, false, 80},
                     {45, 64, false, 80},
                     {45, 67, false, 80}}},
        StaggerCase{"stagger -4 on four notes at tick 96 starts from the top",
                    StaggerSettings{-4, false, 5, 1.0},
                    Chords({60, 64, 67, 70}, {96}, {192}),
                    {{96, 70, true, 80},
                     {100, 67, true, 80},
                     {104, 64, true, 80},
                     {108, 60, true, 80},
                     {192, 60, false, 80},
                     {192, 64, false, 80},
                     {192, 67, false, 80},
                     {192, 70, false, 80}}},
        StaggerCase{"repeated keys of a strike merge before the spread",
                    StaggerSettings{10, false, 5, 1.0},
                    Chords({64, 60, 64, 67}, {0}, {96}),
                    {{0, 60, true, 80},
                     {10, 64, true, 80},
                     {20, 67, true, 80},
                     {96, 60, false, 80},
                     {96, 64, false, 80},
                     {96, 67, false, 80}}},
        StaggerCase{
            "an odd 16th off the grid is an up-stroke",
            StaggerSettings{2, true, 5, 1.0},
            Chords({60, 64}, {36}, {45}),
            {{36, 64, true, 80}, {38, 60, true, 75}, {45, 60, false, 80}, {45, 64, false, 80}}},
        StaggerCase{"a faint up-stroke never falls below velocity 1",
                    StaggerSettings{1, true, 5, 0.1},
                    Chords({60, 64, 67}, {24}, {45}, 5),
                    {{24, 67, true, 11},
                     {25, 64, true, 6},
                     {26, 60, true, 1},
                     {45, 60, false, 5},
                     {45, 64, false, 5},
                     {45, 67, false, 5}}},
        StaggerCase{"a steep down-stroke is held at velocity 1",
                    StaggerSettings{1, true, 20, 1.0},
                    Chords({60, 64, 67}, {0}, {21}, 10),
                    {{0, 60, true, 10},
                     {1, 64, true, 1},
                     {2, 67, true, 1},
                     {21, 60, false, 10},
                     {21, 64, false, 10},
                     {21, 67, false, 10}}},
        StaggerCase{
            "without funk strum every note takes the lowest note's velocity",
            StaggerSettings{5, false, 5, 1.0},
            EventList{{0, 0, 60, kNoteOn, 90},
                      {0, 0, 64, kNoteOn, 70},
                      {12, 0, 60, kNoteOff, 50},
                      {12, 0, 64, kNoteOff, 60}},
            {{0, 60, true, 90}, {5, 64, true, 90}, {12, 60, false, 50}, {12, 64, false, 60}}}));

}  // namespace
