#include "util/Memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "util/Platform.h"

#if defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace {

constexpr std::uintptr_t kHugePageBytes = std::uintptr_t{2} << 20;

// Larger blocks come from mmap instead of the heap; freed memory stays in the heap up to
// the trim threshold.
constexpr int kMmapThresholdBytes = 256 * 1024 * 1024;
constexpr int kTrimThresholdBytes = 512 * 1024 * 1024;

// Below this a run is short anyway, and a few hundred faults cost less than the call.
constexpr std::size_t kMinExpectedHeapBytes = std::size_t{1} << 20;
// Below the mmap threshold: a block that large would be returned to the system, advice
// and all, the moment it is freed.
constexpr std::size_t kMaxExpectedHeapBytes = std::size_t{192} << 20;
static_assert(kMaxExpectedHeapBytes < static_cast<std::size_t>(kMmapThresholdBytes));

// The heap is handed out from the block's start, and the part before its first 2 MB
// boundary cannot take a huge page (a small block may have none): its pages are made
// present in one call instead of one fault each.
void PopulateHead(const void* block, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t page = start & ~std::uintptr_t{4095};
    const std::uintptr_t boundary =
        std::min((start + kHugePageBytes - 1) & ~(kHugePageBytes - 1), start + bytes);
    // Linux 5.14 and later; older kernels refuse it and the pages fault in one by one.
    if (boundary > page) {
        madvise(reinterpret_cast<void*>(page), boundary - page, MADV_POPULATE_WRITE);
    }
#else
    (void)block;
    (void)bytes;
#endif
}

// Set by UseProgramHeapSettings: only then is the heap left untrimmed, so that room
// made ready ahead is still there when the lists are built.
bool programHeap = false;

}  // namespace

void PreferHugePages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const std::uintptr_t end = (start + bytes) & ~(kHugePageBytes - 1);
    if (data == nullptr || end <= first) return;
    // Failure only means ordinary pages, which is what the memory had anyway.
    madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void ExpectHeapUse(std::size_t bytes) {
    if (!programHeap || bytes < kMinExpectedHeapBytes) return;
    bytes = std::min(bytes, kMaxExpectedHeapBytes);
    // Freed at once: the heap keeps the room (the program does not trim it) and the
    // advice stays with the pages, so the allocations that follow land in them.
    void* block = std::malloc(bytes);
    if (block == nullptr) return;
    PreferHugePages(block, bytes);
    PopulateHead(block, bytes);
    std::free(block);
}

void UseProgramHeapSettings() {
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
    mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes);
    mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
    programHeap = true;
#endif
}
