#include "midiimport/TempoMap.h"

#include <algorithm>

namespace {

constexpr double kTicksPerQuarter = 96.0;
constexpr std::uint32_t kDefaultMicrosecondsPerQuarter = 500000;

// The change in force at `tick`, else the first after it.
template <typename Change>
const Change* InForce(const std::vector<Change>& changes, std::uint32_t tick) {
    if (changes.empty()) return nullptr;
    auto after = std::upper_bound(changes.begin(), changes.end(), tick,
                                  [](std::uint32_t t, const Change& c) { return t < c.tick; });
    return after == changes.begin() ? &changes.front() : &*std::prev(after);
}

// Sorts by tick and keeps, of changes at one tick, the one given last.
template <typename Change>
void OrderKeepingLast(std::vector<Change>& changes) {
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

void TempoMap::AddMeter(std::uint32_t tick, int numerator, int denominatorPower) {
    // A denominator beyond a 1/64 note or a zero numerator is no metre a player reads.
    if (numerator <= 0 || denominatorPower < 0 || denominatorPower > 6) return;
    meters_.push_back({tick, {numerator, 1 << denominatorPower}});
}

void TempoMap::Finish() {
    OrderKeepingLast(tempos_);
    OrderKeepingLast(meters_);
}

double TempoMap::SecondsAt(std::uint32_t tick) const {
    double seconds = 0;
    std::uint32_t from = 0;
    std::uint32_t microseconds = kDefaultMicrosecondsPerQuarter;
    for (const TempoChange& change : tempos_) {
        if (change.tick >= tick) break;
        seconds += (change.tick - from) / kTicksPerQuarter * microseconds / 1e6;
        from = change.tick;
        microseconds = change.microsecondsPerQuarter;
    }
    return seconds + (tick - from) / kTicksPerQuarter * microseconds / 1e6;
}

std::optional<Meter> TempoMap::FirstMeterOtherThanFourFour() const {
    for (const MeterChange& change : meters_) {
        if (change.meter != Meter{}) return change.meter;
    }
    return std::nullopt;
}

std::optional<Meter> TempoMap::FirstMeter() const {
    if (meters_.empty()) return std::nullopt;
    return meters_.front().meter;
}

std::optional<std::uint32_t> TempoMap::FirstMicrosecondsPerQuarter() const {
    if (tempos_.empty()) return std::nullopt;
    return tempos_.front().microsecondsPerQuarter;
}

std::optional<std::pair<std::uint32_t, Meter>> TempoMap::LaterMeterChange() const {
    for (const MeterChange& change : meters_) {
        if (change.meter != meters_.front().meter) return std::pair{change.tick, change.meter};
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

std::optional<Meter> TempoMap::MeterAt(std::uint32_t tick) const {
    const MeterChange* change = InForce(meters_, tick);
    if (!change) return std::nullopt;
    return change->meter;
}

std::optional<std::uint32_t> TempoMap::MicrosecondsPerQuarterAt(std::uint32_t tick) const {
    const TempoChange* change = InForce(tempos_, tick);
    if (!change) return std::nullopt;
    return change->microsecondsPerQuarter;
}

std::vector<std::pair<std::uint32_t, Meter>> TempoMap::MeterChangesAfter(std::uint32_t tick) const {
    std::vector<std::pair<std::uint32_t, Meter>> changes;
    const MeterChange* current = InForce(meters_, tick);
    if (!current) return changes;
    Meter meter = current->meter;
    for (const MeterChange& change : meters_) {
        if (change.tick <= tick || change.tick <= current->tick || change.meter == meter) continue;
        meter = change.meter;
        changes.emplace_back(change.tick, change.meter);
    }
    return changes;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> TempoMap::TempoChangeAfter(
    std::uint32_t tick) const {
    const TempoChange* current = InForce(tempos_, tick);
    if (!current) return std::nullopt;
    for (const TempoChange& change : tempos_) {
        if (change.tick > tick && change.tick > current->tick &&
            change.microsecondsPerQuarter != current->microsecondsPerQuarter) {
            return std::pair{change.tick, change.microsecondsPerQuarter};
        }
    }
    return std::nullopt;
}
