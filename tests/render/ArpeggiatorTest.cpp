/*
 * Unit tests for ArpIndexList, which gives the order in which chord positions are played for each
 * mode, and for Arpeggiate, which rewrites an event list in place. The On, Off and Strike helpers
 * build event lists in the renderer's layout, and each test compares the rewritten list with an
 * exact expected one.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "render/Arpeggiator.h"

namespace {

struct IndexListCase {
    int mode;
    int noteCount;
    std::vector<int> list;
};

TEST(ArpIndexList, PlaysEachModeInItsOrder) {
    // Each row is the position order for one mode and chord size; for example mode 3 on four notes
    // goes up 0..3 and back without repeating either end.
    const IndexListCase cases[] = {
        {1, 3, {0, 1, 2}},
        {1, 4, {0, 1, 2, 3}},
        {2, 3, {2, 1, 0}},
        {2, 4, {3, 2, 1, 0}},
        {3, 3, {0, 1, 2, 1}},
        {3, 4, {0, 1, 2, 3, 2, 1}},
        {4, 3, {2, 1, 0, 1}},
        {4, 4, {3, 2, 1, 0, 1, 2}},
        {5, 3, {0, 1, 2, 2, 1, 0}},
        {5, 4, {0, 1, 2, 3, 3, 2, 1, 0}},
        {6, 3, {2, 1, 0, 0, 1, 2}},
        {6, 4, {3, 2, 1, 0, 0, 1, 2, 3}},
        {7, 3, {0, 2, 1}},
        {7, 4, {0, 3, 1, 2}},
        {8, 3, {1, 0, 2}},
        {8, 4, {2, 1, 3, 0}},
        {8, 5, {2, 1, 3, 0, 4}},
        {8, 6, {3, 2, 4, 1, 5, 0}},
        {9, 3, {0, 2, 1, 2}},
        {9, 4, {0, 3, 1, 2, 1, 3}},
        {9, 5, {0, 4, 1, 3, 2, 3, 1, 4}},
        {9, 6, {0, 5, 1, 4, 2, 3, 2, 4, 1, 5}},
        {10, 3, {0, 2, 1, 2}},
        {10, 4, {0, 3, 1, 3, 2, 3}},
        {11, 3, {0, 2, 1, 2}},
        {11, 4, {0, 3, 1, 3, 2, 3, 1, 3}},
        {11, 5, {0, 4, 1, 4, 2, 4, 3, 4, 2, 4, 1, 4}},
        {12, 3, {0, 1, 0, 2}},
        {12, 4, {0, 1, 0, 2, 0, 3}},
        {13, 3, {0, 1, 0, 2}},
        {13, 4, {0, 1, 0, 2, 0, 3, 0, 2}},
        {13, 5, {0, 1, 0, 2, 0, 3, 0, 4, 0, 3, 0, 2}},
        // One note: every melodic mode repeats it; the two "and back" modes twice.
        {1, 1, {0}},
        {4, 1, {0}},
        {5, 1, {0, 0}},
        {6, 1, {0, 0}},
        {8, 1, {0}},
        {9, 1, {0}},
        // Pedal modes with nothing to alternate fall back to playing upward.
        {10, 1, {0}},
        {11, 1, {0}},
        {12, 1, {0}},
        {13, 1, {0}},
        {11, 2, {0, 1}},
        {13, 2, {0, 1}},
        {10, 2, {0, 1}},
        {12, 2, {0, 1}},
        {9, 2, {0, 1}},
    };
    // The message names the mode and count, because one EXPECT covers the whole table.
    for (const IndexListCase& c : cases) {
        EXPECT_EQ(ArpIndexList(c.mode, c.noteCount), c.list)
            << "mode " << c.mode << ", " << c.noteCount << " notes";
    }
}

// For modes 1..13 and 1..6 notes, the list must be non-empty, stay within 0..n-1 and use every
// position at least once.
TEST(ArpIndexList, UsesEveryNoteOfTheChordInRange) {
    for (int mode = 1; mode <= 13; ++mode) {
        for (int n = 1; n <= 6; ++n) {
            const std::vector<int> list = ArpIndexList(mode, n);
            ASSERT_FALSE(list.empty()) << "mode " << mode << ", " << n << " notes";
            std::vector<bool> used(static_cast<std::size_t>(n), false);
            for (int position : list) {
                ASSERT_GE(position, 0);
                ASSERT_LT(position, n);
                used[static_cast<std::size_t>(position)] = true;
            }
            for (int p = 0; p < n; ++p) {
                EXPECT_TRUE(used[static_cast<std::size_t>(p)])
                    << "mode " << mode << ", " << n << " notes, position " << p;
            }
        }
    }
}

// Field order is tick, strike index, key, status, velocity, with velocity 80 unless given.
NoteEvent On(int tick, int key, int strike = 0, int velocity = 80) {
    return {tick, strike, static_cast<std::uint8_t>(key), kNoteOn,
            static_cast<std::uint8_t>(velocity)};
}
NoteEvent Off(int tick, int key, int strike = 0, int velocity = 80) {
    return {tick, strike, static_cast<std::uint8_t>(key), kNoteOff,
            static_cast<std::uint8_t>(velocity)};
}

// A strike of the given keys at `from`, released at `to`, as the renderer lists it.
EventList Strike(std::vector<int> keys, int from, int to, int strike = 0) {
    // Lists all note-ons before any note-off, which the arpeggiator must accept as its input.
    EventList events;
    for (int key : keys) events.push_back(On(from, key, strike));
    for (int key : keys) events.push_back(Off(to, key, strike));
    return events;
}

// A 192-tick strike at step 48 gives four steps, and gate 0.5 makes each note 24 ticks; the fourth
// step starts the second octave pass on the root.
TEST(Arpeggiate, PlaysCMajorUpwardWithOctavePasses) {
    const struct {
        int octaveSteps;
        int fourthKey;
    } cases[] = {{0, 60}, {1, 72}, {-1, 36}};
    for (const auto& c : cases) {
        EventList events = Strike({60, 64, 67}, 0, 192);
        Arpeggiate(events, {1, 48, 0.5f, c.octaveSteps});
        const EventList expected = {
            On(0, 60),  Off(24, 60),  On(48, 64),           Off(72, 64),
            On(96, 67), Off(120, 67), On(144, c.fourthKey), Off(168, c.fourthKey)};
        EXPECT_EQ(events, expected) << "octave steps " << c.octaveSteps;
    }
}

// The 12-tick strike is shorter than one 48-tick step, yet it still yields one full 24-tick note,
// which outlasts the strike; mode 2 starts from the top key, 67.
TEST(Arpeggiate, SoundsTheFirstNoteOfAChordShorterThanAStep) {
    EventList events = Strike({60, 64, 67}, 0, 12);
    Arpeggiate(events, {2, 48, 0.5f, 0});
    EXPECT_EQ(events, (EventList{On(0, 67), Off(24, 67)}));
}

// Key 64 is struck twice, but only two notes come out, so the duplicate is merged before the step
// count is worked out; mode 2 then plays 64 before 60.
TEST(Arpeggiate, MergesKeysDoubledByFoldingBeforeCounting) {
    EventList events = {On(0, 64), On(0, 60), On(0, 64), Off(96, 64), Off(96, 60), Off(96, 64)};
    Arpeggiate(events, {2, 48, 0.5f, 0});
    EXPECT_EQ(events, (EventList{On(0, 64), Off(24, 64), On(48, 60), Off(72, 60)}));
}

TEST(Arpeggiate, ClimbsThroughOctavesAndStartsAgain) {
    // Octave steps 2 on three notes: passes at +0, +12, +24, then +0 again.
    EventList events = Strike({60, 64, 67}, 0, 12 * 48);
    // 576 / 48 gives 12 steps: three passes of three notes, then the first pass again.
    Arpeggiate(events, {1, 48, 0.5f, 2});
    std::vector<int> keys;
    for (const NoteEvent& e : events) {
        if (e.status == kNoteOn) keys.push_back(e.key);
    }
    EXPECT_EQ(keys, (std::vector<int>{60, 64, 67, 72, 76, 79, 84, 88, 91, 60, 64, 67}));
}

// Cases: 115 + 12 = 127 stays in range; 120 + 12 = 132 folds back to 120; with -1, 24 drops to 0,
// and 20 would drop to -4, so it folds up to 8.
TEST(Arpeggiate, FoldsKeysCarriedOutOfRangeBackByOctaves) {
    const struct {
        int key;
        int octaveSteps;
        int shiftedKey;
    } cases[] = {{115, 1, 127}, {120, 1, 120}, {125, 1, 125}, {24, -1, 0}, {20, -1, 8}, {5, -1, 5}};
    for (const auto& c : cases) {
        // One note and two steps: the second note is the first one shifted by an octave pass.
        EventList events = Strike({c.key}, 0, 96);
        Arpeggiate(events, {1, 48, 0.5f, c.octaveSteps});
        ASSERT_EQ(events.size(), 4u);
        EXPECT_EQ(events[2], On(48, c.shiftedKey)) << "key " << c.key;
        EXPECT_EQ(events[3], Off(72, c.shiftedKey)) << "key " << c.key;
    }
}

// At step 12 a gate of 0.01 leaves each note zero ticks long, and its note-on must still come
// before its note-off on the same tick.
TEST(Arpeggiate, WritesAZeroLengthNoteOnBeforeItsOff) {
    EventList events = Strike({60}, 0, 24);
    Arpeggiate(events, {1, 12, 0.01f, 0});
    EXPECT_EQ(events, (EventList{On(0, 60), Off(0, 60), On(12, 60), Off(12, 60)}));
}

// Each 96-tick note overlaps the next step at 48, so it is cut by a velocity-0 note-off just
// before the new note-on; the last note keeps its full length, ending at 192, past the strike's
// end at 144.
TEST(Arpeggiate, CutsANoteWhoseKeyReturnsWhileItSounds) {
    // Gate 200 % on one note: each note still sounds when the next one starts.
    EventList events = Strike({60}, 0, 144, 3);
    Arpeggiate(events, {1, 48, 2.0f, 0});
    const EventList expected = {On(0, 60, 3),      Off(48, 60, 3, 0), On(48, 60, 3),
                                Off(96, 60, 3, 0), On(96, 60, 3),     Off(192, 60, 3)};
    EXPECT_EQ(events, expected);
}

// Per-key velocities 70 and 90 survive the rewrite, and the second strike (index 1) steps from its
// own start at 96, fitting one step before its release at 144.
TEST(Arpeggiate, KeepsEachStrikesVelocityAndIndex) {
    EventList events = Strike({60, 64}, 0, 96, 0);
    for (NoteEvent& e : events) e.velocity = e.key == 60 ? 70 : 90;
    EventList second = Strike({62}, 96, 144, 1);
    events.insert(events.end(), second.begin(), second.end());
    Arpeggiate(events, {1, 48, 0.5f, 0});
    const EventList expected = {On(0, 60, 0, 70),   Off(24, 60, 0, 70), On(48, 64, 0, 90),
                                Off(72, 64, 0, 90), On(96, 62, 1),      Off(120, 62, 1)};
    EXPECT_EQ(events, expected);
}

}  // namespace
