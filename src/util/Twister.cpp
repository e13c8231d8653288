#include "util/Twister.h"

namespace {

constexpr std::uint32_t kMatrix = 0x9908B0DFu;

}  // namespace

Twister::Twister(std::uint32_t seed) {
    state_[0] = seed;
    for (std::size_t i = 1; i < kSize; ++i) {
        const std::uint32_t previous = state_[i - 1];
        state_[i] = 1812433253u * (previous ^ (previous >> 30)) + static_cast<std::uint32_t>(i);
    }
    next_ = kSize;
}

void Twister::Regenerate() {
    std::uint32_t* x = state_.data();
    // Branch-free and split where the word kShift ahead wraps around, so each loop reads
    // only words it does not write at the same distance: both vectorise.
    auto mix = [](std::uint32_t upper, std::uint32_t lower, std::uint32_t ahead) {
        const std::uint32_t y = (upper & kUpperMask) | (lower & kLowerMask);
        return ahead ^ (y >> 1) ^ (kMatrix & (0u - (y & 1u)));
    };
    std::size_t k = 0;
    for (; k < kSize - kShift; ++k) x[k] = mix(x[k], x[k + 1], x[k + kShift]);
    for (; k < kSize - 1; ++k) x[k] = mix(x[k], x[k + 1], x[k + kShift - kSize]);
    x[kSize - 1] = mix(x[kSize - 1], x[0], x[kShift - 1]);
    next_ = 0;
}
