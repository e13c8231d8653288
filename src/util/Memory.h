#pragma once

#include <cstddef>
#include <vector>

// Asks the kernel to back the whole 2 MB pages inside [data, data + bytes) with huge
// pages when they are first touched. A long render fills lists of tens of megabytes
// once, front to back: one fault per 2 MB instead of one per 4 KB is most of the time
// such a list costs. A hint only: where huge pages are off or missing nothing changes.
void PreferHugePages(const void* data, std::size_t bytes);

// Reserves room for `count` entries and, for a list large enough to hold huge pages,
// asks for them (PreferHugePages).
template <typename T>
void ReserveLarge(std::vector<T>& list, std::size_t count) {
    list.reserve(count);
    PreferHugePages(list.data(), list.capacity() * sizeof(T));
}

// Says that the program is about to fill about `bytes` of fresh heap memory: the heap
// grows once by that much, backed by huge pages where the system offers them, instead
// of taking page after page as it fills (each page a fault of its own). Memory is only
// claimed as it is touched; small amounts change nothing. Does nothing unless
// UseProgramHeapSettings ran: the warmed room stays only because that keeps the heap
// from being trimmed.
void ExpectHeapUse(std::size_t bytes);

// What the program builds from an input file (lines, chords, events, the bytes it
// writes) comes to about this many times the input's size: the file layer warms the
// heap by that much as it reads an input (ExpectHeapUse).
inline constexpr std::size_t kHeapBytesPerInputByte = 12;

// The start-up call for the program's speed work, made once, first thing in main() (the
// benchmarks make it too, so that they time what users get). Its whole contract:
//   - freed memory stays in the heap for the next list instead of going back to the
//     system page by page, which makes long pieces markedly faster;
//   - from then on each input read warms the heap (ExpectHeapUse) for what will be built
//     from it; before the call, and in processes that never make it (the unit tests, the
//     fuzzers), nothing is warmed and the heap is the C library's default.
// Every part is a hint: where the system lacks a feature the output is the same, only
// the run is slower.
void UseProgramHeapSettings();
