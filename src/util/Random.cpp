#include "util/Random.h"

#include <cassert>

std::uint32_t Random::DeviceSeed() {
    std::random_device device;
    return static_cast<std::uint32_t>(device());
}

int Random::Int(int lo, int hi) {
    assert(lo <= hi);
    return std::uniform_int_distribution<int>(lo, hi)(engine_);
}

std::size_t Random::Index(std::size_t size) {
    assert(size > 0);
    return std::uniform_int_distribution<std::size_t>(0, size - 1)(engine_);
}
