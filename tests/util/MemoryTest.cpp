#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "util/Memory.h"

// The sanitizers replace the C library's heap, whose figures these tests read.
#if defined(__SANITIZE_ADDRESS__)
#define VORLAX_OWN_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORLAX_OWN_HEAP 0
#endif
#endif
#ifndef VORLAX_OWN_HEAP
#define VORLAX_OWN_HEAP 1
#endif

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Heap the C library holds from the system, free or in use.
std::size_t HeapHeld() {
    return mallinfo2().arena;
}

}  // namespace

// Hints only: whatever the range, the memory stays as it was and usable.
TEST(Memory, HugePageHintsLeaveAnyRangeUsable) {
    PreferHugePages(nullptr, 0);
    PreferHugePages(nullptr, 64 * kMiB);
    std::vector<char> small(100, 'x');
    PreferHugePages(small.data() + 1, small.size() - 1);
    EXPECT_EQ(small, std::vector<char>(100, 'x'));

    std::vector<std::uint32_t> large;
    ReserveLarge(large, 3 * kMiB);
    EXPECT_GE(large.capacity(), 3 * kMiB);
    EXPECT_TRUE(large.empty());
    large.assign(3 * kMiB, 7u);
    EXPECT_EQ(large.back(), 7u);
}

// The start-up call's contract: before it, warming the heap does nothing; after it, the
// heap grows once by the amount asked (up to its cap) and keeps that room once freed.
// Run in a child process, since the settings last for the rest of the process.
TEST(MemoryDeathTest, TheHeapIsWarmedOnlyAfterTheProgramSettings) {
    if (!VORLAX_OWN_HEAP) GTEST_SKIP() << "the sanitizers' heap";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::size_t before = HeapHeld();
            ExpectHeapUse(64 * kMiB);
            if (HeapHeld() >= before + 32 * kMiB) std::_Exit(1);  // warmed too early
            UseProgramHeapSettings();
            ExpectHeapUse(std::size_t{100} * kHeapBytesPerInputByte);  // too small to matter
            if (HeapHeld() >= before + 32 * kMiB) std::_Exit(2);
            ExpectHeapUse(64 * kMiB);
            if (HeapHeld() < before + 64 * kMiB) std::_Exit(3);  // not warmed, or trimmed
            // A block below the raised mmap threshold now comes from the warmed heap.
            void* block = std::malloc(48 * kMiB);
            const bool fromHeap = HeapHeld() < before + 128 * kMiB;
            std::free(block);
            std::_Exit(fromHeap ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}
