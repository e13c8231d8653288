#include <gtest/gtest.h>

#include <cstdint>
#include <random>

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

TEST(Random, DrawsWhatTheStandardDistributionsDrawFromTheStandardEngine) {
    for (const std::uint64_t seed : {std::uint64_t{42}, std::uint64_t{1} << 40}) {
        Random random(seed);
        std::mt19937 standard = [&] {
            if (seed <= 0xFFFFFFFFu) return std::mt19937(static_cast<std::uint32_t>(seed));
            std::seed_seq halves{static_cast<std::uint32_t>(seed & 0xFFFFFFFFu),
                                 static_cast<std::uint32_t>(seed >> 32)};
            return std::mt19937(halves);
        }();
        for (int i = 0; i < 2000; ++i) {
            const int lo = -(i % 9);
            const int hi = i % 23;
            ASSERT_EQ(random.Int(lo, hi), std::uniform_int_distribution<int>(lo, hi)(standard));
            const std::size_t size = static_cast<std::size_t>(i % 7) + 1;
            ASSERT_EQ(random.Index(size),
                      std::uniform_int_distribution<std::size_t>(0, size - 1)(standard));
        }
        EXPECT_EQ(random.Int(-2147483647 - 1, 2147483647),
                  std::uniform_int_distribution<int>(-2147483647 - 1, 2147483647)(standard));
    }
}
