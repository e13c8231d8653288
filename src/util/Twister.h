#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The 32-bit Mersenne Twister (MT19937) with its state in 32-bit words, giving exactly
// the numbers std::mt19937 gives for the same seed. The standard engine keeps its state
// in 64-bit words on this platform and regenerates it one word at a time; here the
// regeneration runs over plain 32-bit arrays the compiler can vectorise, which matters
// when a long piece draws millions of times.
class Twister {
public:
    using result_type = std::uint32_t;

    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0xFFFFFFFFu; }

    explicit Twister(std::uint32_t seed = 5489u);

    // Seeds as std::mt19937 does from a seed sequence (anything with generate()).
    template <typename SeedSequence>
    explicit Twister(SeedSequence& sequence) {
        sequence.generate(state_.begin(), state_.end());
        // A state of zeros (the first word's top bit aside) would never leave zero.
        bool zero = (state_[0] & kUpperMask) == 0;
        for (std::size_t i = 1; zero && i < kSize; ++i) zero = state_[i] == 0;
        if (zero) state_[0] = kUpperMask;
        next_ = kSize;
    }

    result_type operator()() {
        if (next_ >= kSize) Regenerate();
        result_type z = state_[next_++];
        z ^= z >> 11;
        z ^= (z << 7) & 0x9D2C5680u;
        z ^= (z << 15) & 0xEFC60000u;
        z ^= z >> 18;
        return z;
    }

    bool operator==(const Twister&) const = default;

private:
    static constexpr std::size_t kSize = 624;
    static constexpr std::size_t kShift = 397;
    static constexpr std::uint32_t kUpperMask = 0x80000000u;
    static constexpr std::uint32_t kLowerMask = 0x7FFFFFFFu;

    void Regenerate();

    std::array<std::uint32_t, kSize> state_{};
    std::size_t next_ = kSize;
};
