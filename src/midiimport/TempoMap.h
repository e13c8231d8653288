#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "cmdfile/Metre.h"

// The tempo and metre changes of a MIDI file, shared by all its tracks. Times are at the
// import's 96 ticks per quarter note. A command file holds one metre and one tempo, so
// the import takes the first of each and tells the user of later changes.

class TempoMap {
public:
    // Microseconds per quarter note from `tick` on; 0 is ignored.
    void AddTempo(std::uint32_t tick, std::uint32_t microsecondsPerQuarter);
    // `denominatorPower` is the file's exponent of two (2 for a quarter note).
    void AddMetre(std::uint32_t tick, int numerator, int denominatorPower);
    // Orders the changes by time; changes at one time keep the last one given.
    void Finish();

    // Seconds from the start to `tick`; 120 beats a minute until the first tempo.
    double SecondsAt(std::uint32_t tick) const;
    // The first metre that is not 4/4, if the file has one. A file may give metres no
    // command file can hold (7/32, 17/4): ReadMetre(MetreText(...)) tells.
    std::optional<Metre> FirstMetreOtherThanFourFour() const;
    // The first metre and tempo the file gives, if any.
    std::optional<Metre> FirstMetre() const;
    std::optional<std::uint32_t> FirstMicrosecondsPerQuarter() const;
    // The first change after them to another value, if any: its tick and value.
    std::optional<std::pair<std::uint32_t, Metre>> LaterMetreChange() const;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> LaterTempoChange() const;

    // The same from where the music starts: a metre or tempo set at the start and
    // replaced before the first note (a setup track's stray signature) is not the
    // music's. The value in force at `tick`, else the first one given after it.
    std::optional<Metre> MetreAt(std::uint32_t tick) const;
    std::optional<std::uint32_t> MicrosecondsPerQuarterAt(std::uint32_t tick) const;
    // Every change after `tick` to another value than the one before it.
    std::vector<std::pair<std::uint32_t, Metre>> MetreChangesAfter(std::uint32_t tick) const;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> TempoChangeAfter(
        std::uint32_t tick) const;

private:
    struct TempoChange {
        std::uint32_t tick = 0;
        std::uint32_t microsecondsPerQuarter = 500000;
    };
    struct MetreChange {
        std::uint32_t tick = 0;
        Metre metre;
    };
    std::vector<TempoChange> tempos_;
    std::vector<MetreChange> metres_;
};
