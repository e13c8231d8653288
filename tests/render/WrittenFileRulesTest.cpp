/*
 * Checks EnforceWrittenFileRules against a table of small note lists written as Rows. It also
 * checks that RepairPairingAndWrittenFileRules gives the same list as RepairPairing followed by
 * EnforceWrittenFileRules, on 200 random lists full of faults. Events turns rows into NoteEvents,
 * and Rows turns the result back for comparison.
 */
#include <gtest/gtest.h>

#include <random>

#include "render/Humanisation.h"
#include "render/RenderTestSupport.h"
#include "render/WrittenFileRules.h"
#include "util/Random.h"

namespace {

using rendertest::Describe;
using rendertest::Row;
using rendertest::Rows;

// Fields a row does not carry keep their defaults. Key and velocity are narrowed to 8 bits, so
// table values must stay below 256, as 130 and 200 do.
EventList Events(const std::vector<Row>& rows) {
    EventList events;
    for (const Row& row : rows) {
        events.push_back(NoteEvent{.tick = row.tick,
                                   .key = static_cast<std::uint8_t>(row.key),
                                   .status = row.on ? kNoteOn : kNoteOff,
                                   .velocity = static_cast<std::uint8_t>(row.velocity)});
    }
    return events;
}

TEST(EnforceWrittenFileRules, MendsEveryBrokenRule) {
    // Worked cases: key 130 drops one octave to 118. A note-on velocity of 0 becomes 1 and 200
    // becomes 127, while note-off velocities are clamped only from above. A re-strike at tick 10
    // inserts a velocity-0 note-off before it, the note-off at 20 is dropped and the one at 30 is
    // kept. An unreleased key gets a velocity-0 note-off at the last tick, 40.
    const struct {
        const char* what;
        std::vector<Row> in;
        std::vector<Row> out;
    } cases[] = {
        {"a list that obeys every rule stays as it is, zero-length notes included",
         {{0, 60, true, 80}, {0, 60, false, 80}, {0, 60, true, 80}, {12, 60, false, 0}},
         {{0, 60, true, 80}, {0, 60, false, 80}, {0, 60, true, 80}, {12, 60, false, 0}}},
        {"negative ticks move to 0",
         {{-20, 60, true, 80}, {-5, 60, false, 80}, {10, 64, true, 80}, {20, 64, false, 80}},
         {{0, 60, true, 80}, {0, 60, false, 80}, {10, 64, true, 80}, {20, 64, false, 80}}},
        {"ticks come out sorted",
         {{10, 64, true, 80}, {0, 60, true, 80}, {20, 64, false, 80}, {15, 60, false, 80}},
         {{0, 60, true, 80}, {10, 64, true, 80}, {15, 60, false, 80}, {20, 64, false, 80}}},
        {"note-on velocities stay within 1..127",
         {{0, 60, true, 0}, {0, 64, true, 200}, {12, 60, false, 0}, {12, 64, false, 200}},
         {{0, 60, true, 1}, {0, 64, true, 127}, {12, 60, false, 0}, {12, 64, false, 127}}},
        {"keys above 127 fall by octaves",
         {{0, 130, true, 80}, {12, 130, false, 80}},
         {{0, 118, true, 80}, {12, 118, false, 80}}},
        {"a note struck after its own release is dropped",
         {{0, 60, true, 80}, {48, 60, false, 80}, {48, 67, false, 80}, {64, 67, true, 80}},
         {{0, 60, true, 80}, {48, 60, false, 80}}},
        {"a note struck at the tick of its own release sounds for length 0, on first",
         {{48, 67, false, 80}, {48, 67, true, 80}},
         {{48, 67, true, 80}, {48, 67, false, 0}}},
        {"a re-strike ends the sounding note, and the extra note-off goes",
         {{0, 60, true, 80}, {10, 60, true, 90}, {20, 60, false, 80}, {30, 60, false, 80}},
         {{0, 60, true, 80}, {10, 60, false, 0}, {10, 60, true, 90}, {30, 60, false, 80}}},
        {"a note never released ends at the last tick",
         {{0, 60, true, 80}, {5, 64, true, 80}, {40, 64, false, 80}},
         {{0, 60, true, 80}, {5, 64, true, 80}, {40, 64, false, 80}, {40, 60, false, 0}}},
    };
    for (const auto& c : cases) {
        EventList events = Events(c.in);
        EnforceWrittenFileRules(events);
        // Describe shows the whole list actually produced for the failing case.
        EXPECT_EQ(Rows(events), c.out) << c.what << "\n" << Describe(Rows(events));
    }
}

// Random lists with every fault the passes before can leave: ticks out of order and
// below 0, keys above 127, two notes of one key overlapping, releases before strikes.
EventList RandomFaultyList(unsigned seed) {
    // Seeded engine, so a seed gives the same list with a given standard library. Ticks reach
    // below 0, and keys and velocities go above 127. Each event gets strikeIndex i.
    std::mt19937 engine(seed);
    std::uniform_int_distribution<int> tick(-30, 400), key(58, 140), velocity(0, 200), coin(0, 1);
    EventList events;
    for (int i = 0; i < 300; ++i) {
        events.push_back(NoteEvent{.tick = tick(engine),
                                   .strikeIndex = i,
                                   .key = static_cast<std::uint8_t>(key(engine)),
                                   .status = coin(engine) != 0 ? kNoteOn : kNoteOff,
                                   .velocity = static_cast<std::uint8_t>(velocity(engine))});
    }
    return events;
}

TEST(RepairPairingAndWrittenFileRules, EqualsTheTwoPassesOneAfterTheOther) {
    // ASSERT stops at the first seed whose lists differ and names it.
    for (unsigned seed = 1; seed <= 200; ++seed) {
        EventList events = RandomFaultyList(seed);
        EventList expected = events;
        RepairPairing(expected);
        EnforceWrittenFileRules(expected);
        RepairPairingAndWrittenFileRules(events);
        ASSERT_EQ(events, expected) << "seed " << seed;
    }
}

}  // namespace
