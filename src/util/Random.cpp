/*
 * Turns any 64-bit seed into an engine state through SeededEngine, which the constructor and
 * Reseed both use, and Pinned goes through the constructor, so one seed gives one sequence
 * whichever path set it.
 */
#include "util/Random.h"

#include <cassert>
#include <limits>
#include <random>

namespace {

Twister SeededEngine(std::uint64_t seed) {
    constexpr std::uint64_t kLowMask = std::numeric_limits<std::uint32_t>::max();
    // Seeds that fit 32 bits keep the sequences they always gave.
    if (seed <= kLowMask) return Twister(static_cast<std::uint32_t>(seed));
    std::seed_seq halves{static_cast<std::uint32_t>(seed & kLowMask),
                         static_cast<std::uint32_t>(seed >> 32)};
    return Twister(halves);
}

}  // namespace

Random::Random(std::uint64_t seed) : engine_(SeededEngine(seed)) {}

Random Random::Pinned(std::uint64_t seed) {
    Random random(seed);
    // Set after construction, so the seed given here still takes effect; only later Reseed calls
    // are ignored.
    random.pinned_ = true;
    return random;
}

std::uint32_t Random::DeviceSeed() {
    std::random_device device;
    return static_cast<std::uint32_t>(device());
}

void Random::Reseed(std::uint64_t seed) {
    if (!pinned_) engine_ = SeededEngine(seed);
}
