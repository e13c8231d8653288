/*
 * Rebuilds the list into a fresh buffer one run at a time: each run of equal tick and status is
 * copied over, ordered by key and cut to distinct keys, then the next run starts where the last
 * one ended.
 */
#include "render/SimultaneousEvents.h"

#include <algorithm>
#include <cstddef>

void MergeSimultaneousEvents(EventList& events) {
    EventList merged;
    merged.reserve(events.size());
    std::size_t runStart = 0;
    while (runStart < events.size()) {
        std::size_t runEnd = runStart + 1;
        while (runEnd < events.size() && events[runEnd].tick == events[runStart].tick &&
               events[runEnd].status == events[runStart].status) {
            ++runEnd;
        }
        const std::size_t mergedStart = merged.size();
        merged.insert(merged.end(), events.begin() + static_cast<std::ptrdiff_t>(runStart),
                      events.begin() + static_cast<std::ptrdiff_t>(runEnd));
        auto first = merged.begin() + static_cast<std::ptrdiff_t>(mergedStart);
        // The sort is stable, so among equal keys the event that came first in the list stays
        // first, and that is the one std::unique keeps: keys 64, 60, 64 become 60, 64, with the
        // first 64's velocity.
        std::stable_sort(first, merged.end(),
                         [](const NoteEvent& a, const NoteEvent& b) { return a.key < b.key; });
        merged.erase(
            std::unique(first, merged.end(),
                        [](const NoteEvent& a, const NoteEvent& b) { return a.key == b.key; }),
            merged.end());
        runStart = runEnd;
    }
    events = std::move(merged);
}
