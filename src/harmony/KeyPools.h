#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Weighted random chords of a key: a home pool and a parallel (modal interchange)
// pool of 100 chord roots with their qualities, per-quality suffix lists weighted by
// the 17 chord-type variation parameters, and a 100-entry pool selection list.

enum class ChordQuality : std::uint8_t { Major = 0, Minor = 1, Diminished = 2 };

struct PoolEntry {
    std::string rootName;  // a NoteNameList text
    ChordQuality quality = ChordQuality::Major;
};

struct PoolPick {
    std::uint8_t entryIndex = 0;
    std::string rootName;
    ChordQuality quality = ChordQuality::Major;
    std::string suffix;
};

struct ChordPool {
    int rootIndex = 0;  // position of the root name in NoteNameList, 0..11
    std::vector<PoolEntry> entries;
    std::array<std::vector<std::string>, 3> suffixLists;  // by quality
    std::array<int, 3> varietyCounts{};                   // by quality
    int distinctChordCount = 0;
    PoolPick lastPick;
};

struct KeyPools {
    bool built = false;
    std::string keyText;
    bool minor = false;
    std::array<ChordPool, 2> pools;       // 0 home, 1 parallel
    std::array<std::uint8_t, 100> selection{};  // pool index per entry
};
