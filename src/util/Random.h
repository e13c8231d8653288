#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "util/Draw.h"
#include "util/Twister.h"

// The program's one source of chance: a Mersenne Twister seeded once by the front end
// and passed to everything that draws, so a seed replays a whole run.
class Random {
public:
    // Seeds up to 2^32-1 seed the engine directly; larger ones through both halves, so
    // every 64-bit seed has its own sequence.
    explicit Random(std::uint64_t seed);

    // An engine whose seed a later Reseed leaves alone: a seed given on the command line
    // wins over the one a command file names.
    static Random Pinned(std::uint64_t seed);

    // One 32-bit value from the platform's non-deterministic source, for a fresh seed.
    static std::uint32_t DeviceSeed();

    // Starts over from `seed`, unless the engine is pinned.
    void Reseed(std::uint64_t seed);

    // Uniform integer in [lo, hi]. Inline: a humanised render draws twice per note.
    int Int(int lo, int hi) {
        assert(lo <= hi);
        const auto base = static_cast<std::uint32_t>(lo);
        return static_cast<int>(base + DrawUpTo32(engine_, static_cast<std::uint32_t>(hi) - base));
    }

    // Uniform index into a list of `size` entries (size > 0).
    std::size_t Index(std::size_t size) {
        assert(size > 0);
        return static_cast<std::size_t>(DrawUpTo64(engine_, std::uint64_t{size - 1}));
    }

    bool operator==(const Random&) const = default;

private:
    Twister engine_;
    bool pinned_ = false;
};
