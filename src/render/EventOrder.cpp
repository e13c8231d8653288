#include "render/EventOrder.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

// Moves past neighbours an insertion may make per event before the list counts as far
// out of order.
constexpr std::size_t kMovesPerEvent = 8;

// Ticks as unsigned numbers of the same order, negative ones first.
std::uint32_t TickKey(const NoteEvent& event) {
    return static_cast<std::uint32_t>(event.tick) ^ 0x80000000u;
}

// A stable sort by the bytes of the tick, least significant first; a byte that every
// event shares takes no pass.
void RadixSortByTick(EventList& events) {
    EventList spare(events.size());
    for (unsigned shift = 0; shift < 32; shift += 8) {
        std::array<std::size_t, 257> start{};
        for (const NoteEvent& event : events) ++start[((TickKey(event) >> shift) & 0xFF) + 1];
        bool shared = false;
        for (std::size_t digit = 1; digit <= 256; ++digit) {
            if (start[digit] == events.size()) shared = true;
        }
        if (shared) continue;
        for (std::size_t digit = 1; digit <= 256; ++digit) start[digit] += start[digit - 1];
        for (const NoteEvent& event : events)
            spare[start[(TickKey(event) >> shift) & 0xFF]++] = event;
        events.swap(spare);
    }
}

}  // namespace

void SortByTick(EventList& events) {
    const std::size_t budget = kMovesPerEvent * events.size();
    std::size_t moves = 0;
    for (std::size_t i = 1; i < events.size(); ++i) {
        if (events[i].tick >= events[i - 1].tick) continue;
        const NoteEvent moving = events[i];
        std::size_t to = i;
        while (to > 0 && events[to - 1].tick > moving.tick) {
            events[to] = events[to - 1];
            --to;
        }
        events[to] = moving;
        moves += i - to;
        // What is sorted so far keeps its ties in list order, so the byte sort may
        // take over from here.
        if (moves > budget) {
            RadixSortByTick(events);
            return;
        }
    }
}
