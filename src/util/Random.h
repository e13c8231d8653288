#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

// The program's one source of chance: a Mersenne Twister seeded once by the front end
// and passed to everything that draws, so a seed replays a whole run.
class Random {
public:
    explicit Random(std::uint32_t seed) : engine_(seed) {}

    // One 32-bit value from the platform's non-deterministic source, for a fresh seed.
    static std::uint32_t DeviceSeed();

    // Uniform integer in [lo, hi].
    int Int(int lo, int hi);

    // Uniform index into a list of `size` entries (size > 0).
    std::size_t Index(std::size_t size);

    bool operator==(const Random&) const = default;

private:
    std::mt19937 engine_;
};
