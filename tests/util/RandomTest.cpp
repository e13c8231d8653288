#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "util/Draw.h"
#include "util/Random.h"
#include "util/Twister.h"

// Every take, golden file and seed a user wrote down depends on these numbers: the
// engine must give exactly what the standard Mersenne Twister gives, across several
// regenerations of its state, for 32-bit seeds and for seeds given as a sequence.
TEST(Twister, GivesTheStandardMersenneTwisterNumbers) {
    for (const std::uint32_t seed : {0u, 1u, 5489u, 123456789u, 0xFFFFFFFFu}) {
        Twister ours(seed);
        std::mt19937 standard(seed);
        for (int i = 0; i < 3000; ++i) ASSERT_EQ(ours(), standard()) << seed << " draw " << i;
    }
    std::seed_seq ourSequence{0xDEADBEEFu, 7u};
    std::seed_seq standardSequence{0xDEADBEEFu, 7u};
    Twister ours(ourSequence);
    std::mt19937 standard(standardSequence);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(ours(), standard()) << "sequence draw " << i;
}

namespace {

constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();

// The first words of the standard engine for three seeds either side of the boundary
// where a seed stops fitting 32 bits: 4294967295 seeds the engine directly, 4294967296
// through the sequence {0, 1}.
struct SeedWords {
    std::uint64_t seed;
    std::array<std::uint32_t, 8> words;
    // Int(-2, 8) from those words: (word * 11) >> 32, less 2 (no word falls in the
    // redrawn stretch, whose threshold for 11 values is 4).
    std::array<int, 8> minus2To8;
};

const SeedWords kSeedWords[] = {
    {42,
     {0x5FE1DC66u, 0xCBEA3DB3u, 0xF362035Cu, 0x2EF5950Eu, 0xBB63F46Au, 0xC799D447u, 0x9941AEBCu,
      0x98CB2C14u},
     {2, 6, 8, 0, 6, 6, 4, 4}},
    {4294967295u,
     {0x18FE69A3u, 0x1C924122u, 0xE991EC0Cu, 0x900CAC47u, 0xC9FE37B4u, 0x86BCFE40u, 0xC7AE50D6u,
      0xC54701FAu},
     {-1, -1, 8, 4, 6, 3, 6, 6}},
    {4294967296u,
     {0xE66CA497u, 0x49CE2F2Du, 0xF19BC2A7u, 0x99E4FA08u, 0x30DB9AD0u, 0x0D673B9Bu, 0x8147B157u,
      0xD2ED2C94u},
     {7, 1, 8, 4, 0, -2, 3, 7}},
};

// An engine that gives the words it is handed, and counts them.
struct ScriptedWords {
    using result_type = std::uint32_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0xFFFFFFFFu; }
    std::vector<std::uint32_t> words;
    std::size_t used = 0;
    result_type operator()() { return words.at(used++); }
};

}  // namespace

// A full-width draw is the engine's word itself, moved to start at the lowest int, so
// these pin how each seed is turned into an engine, on both sides of the 32-bit boundary.
TEST(Random, SeedsOnEitherSideOfThe32BitBoundaryGiveTheirOwnWords) {
    for (const SeedWords& row : kSeedWords) {
        Random random(row.seed);
        for (const std::uint32_t word : row.words) {
            EXPECT_EQ(random.Int(kIntMin, kIntMax), static_cast<int>(word + 0x80000000u))
                << row.seed;
        }
    }
}

TEST(Random, DrawsInARangeFromTheWordsWrittenDown) {
    for (const SeedWords& row : kSeedWords) {
        Random random(row.seed);
        for (const int expected : row.minus2To8) EXPECT_EQ(random.Int(-2, 8), expected) << row.seed;
    }
    // Index(7) from the words of seed 42: (word * 7) >> 32.
    Random random(42);
    for (const std::size_t expected : {2u, 5u, 6u, 1u, 5u, 5u, 4u, 4u}) {
        EXPECT_EQ(random.Index(7), expected);
    }
}

// The redraws, hand-worked, where a word falls in the biased stretch or a 64-bit range
// takes more than one word.
TEST(Draw, RedrawsExactlyWhereTheWordsFallOutside) {
    struct Case {
        const char* what;
        std::uint64_t span;
        std::vector<std::uint32_t> words;
        std::uint64_t expected;
        std::size_t used;
    };
    const Case cases[] = {
        {"full width: the word", 0xFFFFFFFFu, {0xDEADBEEFu}, 0xDEADBEEFu, 1},
        {"one value", 0, {0x12345678u}, 0, 1},
        {"ten values: high word of word*10", 9, {0x80000001u}, 5, 1},
        // 0x80000000 * 10 leaves a low word of 0, below the threshold 6: drawn again.
        {"ten values, redrawn", 9, {0x80000000u, 0x80000001u}, 5, 2},
        // Three values: threshold (2^32 - 3) % 3 = 1, so a low word of 0 is redrawn.
        {"low word in the biased stretch", 2, {0u, 0x80000000u}, 1, 2},
        {"low word below the range but not the threshold", 2, {0x55555556u}, 1, 1},
        // 2^33 + 1 values: a high part from {0, 1, 2} (0xC0000000 * 3 >> 32 = 2), then a
        // word; 2^33 + 1 is past the span and both are drawn again.
        {"two words", std::uint64_t{1} << 33, {0xC0000000u, 0u}, std::uint64_t{1} << 33, 2},
        {"two words, redrawn", std::uint64_t{1} << 33, {0xC0000000u, 1u, 1u, 7u}, 7, 4},
        {"widest span", 0xFFFFFFFFFFFFFFFFu, {0xFFFFFFFFu, 0xFFFFFFFFu}, 0xFFFFFFFFFFFFFFFFu, 2},
    };
    for (const Case& c : cases) {
        ScriptedWords engine{c.words};
        EXPECT_EQ(DrawUpTo64(engine, c.span), c.expected) << c.what;
        EXPECT_EQ(engine.used, c.used) << c.what;
        if (c.span <= 0xFFFFFFFFu) {
            ScriptedWords again{c.words};
            EXPECT_EQ(DrawUpTo32(again, static_cast<std::uint32_t>(c.span)), c.expected) << c.what;
        }
    }
}

#if defined(__GLIBCXX__)
// With GNU's library the draws are, word for word, its own distribution's: what every
// take made before the draws were written out here was made with.
TEST(Random, DrawsWhatGnuLibstdcxxDrawsFromTheSameEngine) {
    Random random(42);
    std::mt19937 standard(42);
    for (int i = 0; i < 20000; ++i) {
        const int lo = -(i % 9) - (i % 5 == 0 ? 1000000 : 0);
        const int hi = i % 23 + (i % 7 == 0 ? 2000000000 : 0);
        ASSERT_EQ(random.Int(lo, hi), std::uniform_int_distribution<int>(lo, hi)(standard));
        const std::size_t size = static_cast<std::size_t>(i % 7) + 1 +
                                 (i % 11 == 0 ? std::size_t{3} << 32 : std::size_t{0});
        ASSERT_EQ(random.Index(size),
                  std::uniform_int_distribution<std::size_t>(0, size - 1)(standard));
    }
    EXPECT_EQ(random.Int(kIntMin, kIntMax),
              std::uniform_int_distribution<int>(kIntMin, kIntMax)(standard));
}
#endif
