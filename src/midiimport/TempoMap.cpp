/*
 * Collects the tempo and metre changes as they are read, then Finish sorts each list by tick and
 * keeps only the last change given at any one tick. Every query below relies on that order, so
 * Finish must run before them. SecondsAt adds up time stretch by stretch across the tempo changes.
 * The At and After queries find the change in force with a binary search and then scan on from it.
 * Empty lists give nothing from the queries and the default tempo from SecondsAt.
 */
#include "midiimport/TempoMap.h"

#include <algorithm>

namespace {

constexpr double kQuarterTicks = kTicksPerQuarter;
constexpr std::uint32_t kDefaultMicrosecondsPerQuarter = 500000;

// The change in force at `tick`, else the first after it.
template <typename Change>
const Change* InForce(const std::vector<Change>& changes, std::uint32_t tick) {
    if (changes.empty()) return nullptr;
    // upper_bound finds the first change later than tick, so the one before it is the last at or
    // before tick: with changes at 0 and 384, tick 200 gives the change at 0; with a first change
    // at 96, tick 0 gives that one.
    auto after = std::upper_bound(changes.begin(), changes.end(), tick,
                                  [](std::uint32_t t, const Change& c) { return t < c.tick; });
    return after == changes.begin() ? &changes.front() : &*std::prev(after);
}

// Sorts by tick and keeps, of changes at one tick, the one given last.
template <typename Change>
void OrderKeepingLast(std::vector<Change>& changes) {
    // Stable, so changes at one tick keep the order they were given in and the overwrite below
    // leaves the last: tempos of 500000 then 600000 at tick 0 keep 600000.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const Change& a, const Change& b) { return a.tick < b.tick; });
    std::vector<Change> kept;
    kept.reserve(changes.size());
    for (const Change& change : changes) {
        if (!kept.empty() && kept.back().tick == change.tick) {
            kept.back() = change;
        } else {
            kept.push_back(change);
        }
    }
    changes = std::move(kept);
}

}  // namespace

void TempoMap::AddTempo(std::uint32_t tick, std::uint32_t microsecondsPerQuarter) {
    if (microsecondsPerQuarter == 0) return;
    tempos_.push_back({tick, microsecondsPerQuarter});
}

void TempoMap::AddMetre(std::uint32_t tick, int numerator, int denominatorPower) {
    // A denominator beyond a 1/64 note or a zero numerator is no metre a player reads.
    if (numerator <= 0 || denominatorPower < 0 || denominatorPower > 6) return;
    // denominatorPower is 0 to 6 here, so the denominator is 1 to 64 and the shift cannot
    // overflow.
    metres_.push_back({tick, {numerator, 1 << denominatorPower}});
}

void TempoMap::Finish() {
    OrderKeepingLast(tempos_);
    OrderKeepingLast(metres_);
}

double TempoMap::SecondsAt(std::uint32_t tick) const {
    double seconds = 0;
    std::uint32_t from = 0;
    std::uint32_t microseconds = kDefaultMicrosecondsPerQuarter;
    for (const TempoChange& change : tempos_) {
        // A change at or after tick adds no time before tick, so the walk stops there.
        if (change.tick >= tick) break;
        // Each stretch adds its quarter notes times the microseconds per quarter in force: one
        // quarter at 500000 adds 0.5 seconds.
        seconds += (change.tick - from) / kQuarterTicks * microseconds / 1e6;
        from = change.tick;
        microseconds = change.microsecondsPerQuarter;
    }
    return seconds + (tick - from) / kQuarterTicks * microseconds / 1e6;
}

std::optional<Metre> TempoMap::FirstMetreOtherThanFourFour() const {
    for (const MetreChange& change : metres_) {
        if (change.metre != Metre{}) return change.metre;
    }
    return std::nullopt;
}

std::optional<Metre> TempoMap::FirstMetre() const {
    if (metres_.empty()) return std::nullopt;
    return metres_.front().metre;
}

std::optional<std::uint32_t> TempoMap::FirstMicrosecondsPerQuarter() const {
    if (tempos_.empty()) return std::nullopt;
    return tempos_.front().microsecondsPerQuarter;
}

std::optional<std::pair<std::uint32_t, Metre>> TempoMap::LaterMetreChange() const {
    for (const MetreChange& change : metres_) {
        // Compared with the first metre, so a repeat of the first value is not reported as a
        // change.
        if (change.metre != metres_.front().metre) return std::pair{change.tick, change.metre};
    }
    return std::nullopt;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> TempoMap::LaterTempoChange() const {
    for (const TempoChange& change : tempos_) {
        if (change.microsecondsPerQuarter != tempos_.front().microsecondsPerQuarter) {
            return std::pair{change.tick, change.microsecondsPerQuarter};
        }
    }
    return std::nullopt;
}

std::optional<Metre> TempoMap::MetreAt(std::uint32_t tick) const {
    const MetreChange* change = InForce(metres_, tick);
    if (!change) return std::nullopt;
    return change->metre;
}

std::optional<std::uint32_t> TempoMap::MicrosecondsPerQuarterAt(std::uint32_t tick) const {
    const TempoChange* change = InForce(tempos_, tick);
    if (!change) return std::nullopt;
    return change->microsecondsPerQuarter;
}

std::vector<std::pair<std::uint32_t, Metre>> TempoMap::MetreChangesAfter(std::uint32_t tick) const {
    std::vector<std::pair<std::uint32_t, Metre>> changes;
    const MetreChange* current = InForce(metres_, tick);
    if (!current) return changes;
    Metre metre = current->metre;
    for (const MetreChange& change : metres_) {
        // Skips changes not after both tick and the change in force, and repeats of the running
        // metre: with 4/4 at 0, 3/4 at 384, 3/4 at 768 and 4/4 at 1152, tick 100 gives 3/4 at 384
        // and 4/4 at 1152.
        if (change.tick <= tick || change.tick <= current->tick || change.metre == metre) continue;
        metre = change.metre;
        changes.emplace_back(change.tick, change.metre);
    }
    return changes;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> TempoMap::TempoChangeAfter(
    std::uint32_t tick) const {
    const TempoChange* current = InForce(tempos_, tick);
    if (!current) return std::nullopt;
    for (const TempoChange& change : tempos_) {
        // A later change that repeats the tempo in force is passed over; only the first that
        // differs is returned.
        if (change.tick > tick && change.tick > current->tick &&
            change.microsecondsPerQuarter != current->microsecondsPerQuarter) {
            return std::pair{change.tick, change.microsecondsPerQuarter};
        }
    }
    return std::nullopt;
}
