#include "util/Random.h"

#include <cassert>

std::mt19937& GlobalRandom() {
    static std::mt19937 engine;
    return engine;
}

std::mt19937& KeyRandom() {
    static std::mt19937 engine;
    return engine;
}

std::mt19937& RhythmRandom() {
    static std::mt19937 engine;
    return engine;
}

void ReseedFromDevice(std::mt19937& engine) {
    std::random_device device;
    engine.seed(static_cast<std::mt19937::result_type>(device()));
}

int DrawInt(std::mt19937& engine, int lo, int hi) {
    assert(lo <= hi);
    return std::uniform_int_distribution<int>(lo, hi)(engine);
}

std::size_t DrawIndex(std::mt19937& engine, std::size_t size) {
    assert(size > 0);
    return std::uniform_int_distribution<std::size_t>(0, size - 1)(engine);
}
