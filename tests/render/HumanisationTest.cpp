/*
 * Tests the random humanisation of velocity and timing, and RepairPairing of note-on and note-off
 * events. Settings fills Parameters and runs DeriveSettings, and a Humaniser is built from the
 * result with a seeded Random. Range tests draw 4000 values and compare the smallest and largest
 * seen with the expected bounds.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "render/Humanisation.h"
#include "render/RenderTestSupport.h"
#include "util/Random.h"

namespace {

using rendertest::Describe;
using rendertest::Row;
using rendertest::Rows;

// Values are narrowed to the uint8_t fields, and DeriveSettings runs only after all five fields
// are set.
Parameters Settings(int velocity, int variation, int start, int end, bool trim) {
    Parameters params;
    params.Velocity = static_cast<std::uint8_t>(velocity);
    params.RandVelVariation = static_cast<std::uint8_t>(variation);
    params.RandNoteStartOffset = static_cast<std::uint8_t>(start);
    params.RandNoteEndOffset = static_cast<std::uint8_t>(end);
    params.RandNoteOffsetTrim = trim;
    DeriveSettings(params);
    return params;
}

// lo and hi are the expected extremes. For example, 80 with variation 20 gives 70 to 90, and 127
// with variation 127 tops out at 127 and starts at 64.
TEST(NoteVelocity, StaysInTheWindowAboveTheLoweredBase) {
    const struct {
        int velocity, variation, lo, hi;
    } cases[] = {{80, 0, 80, 80},
                 {80, 20, 70, 90},
                 {127, 127, 64, 127},
                 {10, 100, 5, 105},
                 {50, 100, 0, 100}};
    for (const auto& c : cases) {
        Random random(3);
        const Humaniser humaniser(Settings(c.velocity, c.variation, 0, 0, false), 0, random);
        int lo = 999;
        int hi = -1;
        // Many draws from a fixed seed make the result repeatable and let both ends of the window
        // appear.
        for (int i = 0; i < 4000; ++i) {
            const int v = humaniser.NoteVelocity();
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        EXPECT_EQ(lo, c.lo) << c.velocity << "/" << c.variation;
        EXPECT_EQ(hi, c.hi) << c.velocity << "/" << c.variation;
    }
}

// With trim on, the StartOffset of strike 0 stays between 0 and 32, so it is never early, and the
// checked EndOffset stays between -32 and 0. Without trim, both range over -32 to 32.
TEST(Offsets, TrimKeepsTheFirstStrikeLateAndTheLastReleaseEarly) {
    const struct {
        bool trim;
        bool start;  // StartOffset of strike 0, else EndOffset of the last strike
        int lo, hi;
    } cases[] = {{true, true, 0, 32},
                 {false, true, -32, 32},
                 {true, false, -32, 0},
                 {false, false, -32, 32}};
    for (const auto& c : cases) {
        Random random(11);
        const Humaniser humaniser(Settings(80, 0, 32, 32, c.trim), 5, random);
        int lo = 999;
        int hi = -999;
        for (int i = 0; i < 4000; ++i) {
            const int offset = c.start ? humaniser.StartOffset(0) : humaniser.EndOffset(5);
            lo = std::min(lo, offset);
            hi = std::max(hi, offset);
        }
        EXPECT_EQ(lo, c.lo) << "trim " << c.trim << " start " << c.start;
        EXPECT_EQ(hi, c.hi) << "trim " << c.trim << " start " << c.start;
    }
}

// With zero variation and zero offsets, the draws return 0 offsets and the base velocity 80. The
// Random still equals a fresh Random(5), so no number was taken from it.
TEST(Offsets, InactiveOffsetsDrawNothing) {
    Random random(5);
    const Humaniser humaniser(Settings(80, 0, 0, 0, false), 0, random);
    EXPECT_EQ(humaniser.StartOffset(0), 0);
    EXPECT_EQ(humaniser.EndOffset(0), 0);
    EXPECT_EQ(humaniser.NoteVelocity(), 80);
    EXPECT_EQ(random, Random(5));
}

// Events are {tick, strikeIndex, key, status, velocity}. For key 60, the off at -8 comes first in
// time, so it becomes the note-on, keeps its velocity 70, and the on at 12 becomes its off. Key 64
// is set to on, off, on, off at ticks 20, 30, 40, 50.
TEST(RepairPairing, AlternatesEveryKeyStartingWithANoteOn) {
    EventList events = {{12, 0, 60, kNoteOn, 80},  {-8, 0, 60, kNoteOff, 70},
                        {30, 1, 64, kNoteOn, 80},  {20, 0, 64, kNoteOn, 80},
                        {40, 0, 64, kNoteOff, 70}, {50, 1, 64, kNoteOff, 70}};
    RepairPairing(events);
    const std::vector<Row> expected = {{-8, 60, true, 70}, {12, 60, false, 80},
                                       {20, 64, true, 80}, {30, 64, false, 80},
                                       {40, 64, true, 70}, {50, 64, false, 70}};
    // Describe prints all rows, so a failure shows the whole repaired list.
    EXPECT_EQ(Rows(events), expected) << Describe(Rows(events));
}

}  // namespace
