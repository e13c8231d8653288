#pragma once

#include <cstdint>
#include <vector>

#include "cmdfile/Metre.h"
#include "cmdfile/Parse.h"

// The metre in force at each tick of a piece whose sections change it. A run of bars
// in one metre starts at `start`; the first starts at tick 0, in +TimeSignature.
struct MetreRun {
    std::int64_t start = 0;
    Metre metre;
};

class MetreMap {
public:
    // One metre throughout.
    explicit MetreMap(const Metre& metre) : runs_{{0, metre}} {}
    // The file's metre from tick 0, then its song's changes from the bar each starts on,
    // counted from `firstBar` (the piece's start bar, in the file's metre).
    MetreMap(const ParsedFile& file, int firstBar);

    const std::vector<MetreRun>& Runs() const { return runs_; }
    bool Single() const { return runs_.size() == 1; }
    // The run that holds `tick`.
    const MetreRun& RunAt(std::int64_t tick) const;
    const Metre& At(std::int64_t tick) const { return RunAt(tick).metre; }
    // The tick of bar `bar` counted from tick 0 (the start bar included).
    std::int64_t BarTick(std::int64_t bar) const;

private:
    std::vector<MetreRun> runs_;
};
