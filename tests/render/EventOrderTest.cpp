/*
 * Checks SortByTick against std::stable_sort by tick. Each event records its list position in
 * strikeIndex and is otherwise identical to the rest, so the result shows both a wrong tick order
 * and ties put out of list order. The inputs cover empty and single lists, ties, clustered and
 * overlapping jitter, extreme int32 ticks and reversed order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "render/EventOrder.h"

namespace {

// Events whose strike index records their place in the list, so a tie out of list order
// shows.
EventList Numbered(const std::vector<std::int32_t>& ticks) {
    // All fields except tick and strikeIndex are the same, so two lists are equal only when their
    // order matches.
    EventList events;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        events.push_back(NoteEvent{.tick = ticks[i],
                                   .strikeIndex = static_cast<std::int32_t>(i),
                                   .key = 60,
                                   .status = kNoteOn,
                                   .velocity = 80});
    }
    return events;
}

// The reference order is a stable sort on tick alone.
EventList StableSorted(EventList events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const NoteEvent& a, const NoteEvent& b) { return a.tick < b.tick; });
    return events;
}

std::vector<std::int32_t> Ticks(std::size_t count, std::int32_t spread, std::int32_t jitter,
                                unsigned seed) {
    // A fixed seed per case keeps the inputs repeatable.
    std::mt19937 engine(seed);
    std::uniform_int_distribution<std::int32_t> shift(-jitter, jitter);
    std::vector<std::int32_t> ticks;
    for (std::size_t i = 0; i < count; ++i) {
        // Groups of eight share the base tick (i / 8) * spread, plus a shift in [-jitter, jitter].
        // With spread 96 and jitter 8, event 10 lies between 88 and 104. A negative spread gives
        // descending ticks, and spread 0 with a jitter of 2000000000 spreads ticks over most of
        // the int32 range.
        ticks.push_back(static_cast<std::int32_t>(i / 8) * spread + shift(engine));
    }
    return ticks;
}

TEST(SortByTick, OrdersByTickAndKeepsTiesInListOrder) {
    const struct {
        const char* what;
        std::vector<std::int32_t> ticks;
    } cases[] = {
        {"empty", {}},
        {"one event", {5}},
        {"in order with ties", {0, 0, 12, 12, 12, 24}},
        {"offsets of a few ticks", Ticks(2000, 96, 8, 1)},
        {"offsets wider than the strikes", Ticks(2000, 12, 40, 2)},
        {"negative and large ticks", {7, -3, 0, 268435455, -2147483647 - 1, 2147483647, -3, 7}},
        {"backwards, far out of order", Ticks(3000, -5, 0, 3)},
        {"random over the whole range", Ticks(3000, 0, 2000000000, 4)},
    };
    for (const auto& c : cases) {
        EventList events = Numbered(c.ticks);
        // The expected order is taken from a copy before SortByTick reorders events in place.
        const EventList expected = StableSorted(events);
        SortByTick(events);
        EXPECT_EQ(events, expected) << c.what;
    }
}

}  // namespace
