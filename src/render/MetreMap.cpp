/*
 * Maps ticks and bar numbers to metre runs. The constructor turns the file's metre changes, given
 * in bars, into runs that each start at a tick, and the lookups search those runs.
 */
#include "render/MetreMap.h"

#include <algorithm>

MetreMap::MetreMap(const ParsedFile& file, int firstBar) : runs_{{0, file.params.TimeSignature}} {
    std::int64_t bar = 0;  // of the run that last started, counted from tick 0
    for (const MetreChange& change : file.music.metreChanges) {
        // Changes are shifted by firstBar. The new run starts at the last run's start plus the
        // bars since it began times that run's bar length: two bars after a run starting at S with
        // T ticks a bar gives S + 2T.
        const std::int64_t at = change.bar + firstBar;
        const MetreRun& last = runs_.back();
        const std::int64_t tick = last.start + (at - bar) * last.metre.TicksPerBar();
        // A change at the tick where a run starts replaces that run's metre instead of adding an
        // empty run.
        if (tick == last.start) {
            runs_.back().metre = change.metre;
        } else {
            runs_.push_back({tick, change.metre});
        }
        bar = at;
    }
}

const MetreRun& MetreMap::RunAt(std::int64_t tick) const {
    const auto after =
        std::upper_bound(runs_.begin(), runs_.end(), tick,
                         [](std::int64_t value, const MetreRun& run) { return value < run.start; });
    // A tick before the first run's start counts as in the first run.
    return after == runs_.begin() ? runs_.front() : *std::prev(after);
}

std::int64_t MetreMap::BarTick(std::int64_t bar) const {
    std::int64_t runBar = 0;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        const std::int64_t ticksPerBar = runs_[i].metre.TicksPerBar();
        const bool last = i + 1 == runs_.size();
        const std::int64_t bars =
            last ? bar - runBar : (runs_[i + 1].start - runs_[i].start) / ticksPerBar;
        // The last run takes every remaining bar. A bar exactly at a run's end gives the next
        // run's start tick either way.
        if (bar - runBar <= bars || last) return runs_[i].start + (bar - runBar) * ticksPerBar;
        runBar += bars;
    }
    return 0;
}
