#pragma once

#include <cstdint>

// Bounded draws from a 32-bit engine, written out here so that a seed gives the same
// numbers with every standard library: the standard leaves the algorithm of
// std::uniform_int_distribution to each library, and they differ. These give exactly
// what GNU libstdc++ gives, which is what every take and golden file was made with.

// The rare redraws of DrawUpTo32, out of line.
template <typename Engine>
[[gnu::noinline]] std::uint64_t RedrawBelow(Engine& engine, std::uint32_t range,
                                            std::uint64_t product) {
    const std::uint32_t threshold = (0u - range) % range;
    while (static_cast<std::uint32_t>(product) < threshold) {
        product = std::uint64_t{engine()} * range;
    }
    return product;
}

// Uniform in [0, span], for an engine whose every call gives 32 random bits. Always
// inline: a humanised render draws a few times a note, and the call cost as much as
// the draw.
template <typename Engine>
[[gnu::always_inline]] inline std::uint32_t DrawUpTo32(Engine& engine, std::uint32_t span) {
    if (span == 0xFFFFFFFFu) return engine();
    // Lemire's nearly divisionless method: the high word of word * range, redrawn only
    // when the low word falls in the small biased stretch below the threshold.
    const std::uint32_t range = span + 1;
    std::uint64_t product = std::uint64_t{engine()} * range;
    if (static_cast<std::uint32_t>(product) < range) [[unlikely]] {
        product = RedrawBelow(engine, range, product);
    }
    return static_cast<std::uint32_t>(product >> 32);
}

// Uniform in [0, span] for a 64-bit span: a span wider than one word takes its high part
// from a draw of its own and its low part from one more word, redrawing both when the
// sum falls outside.
template <typename Engine>
std::uint64_t DrawUpTo64(Engine& engine, std::uint64_t span) {
    constexpr std::uint64_t kWord = std::uint64_t{1} << 32;
    if (span < kWord) return DrawUpTo32(engine, static_cast<std::uint32_t>(span));
    std::uint64_t result = 0;
    std::uint64_t high = 0;
    do {
        high = kWord * DrawUpTo64(engine, span / kWord);
        result = high + engine();
    } while (result > span || result < high);
    return result;
}
