#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harmony/ChordTypes.h"

class Random;

// Weighted random chords of a key: a home pool and a parallel (modal interchange)
// pool of 100 chord roots with their qualities, per-quality suffix lists weighted by
// the chord-type weights, and a 100-entry pool selection list.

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
    std::array<std::vector<std::string>, kDrawnQualityCount> suffixLists;  // by quality
    std::array<int, kDrawnQualityCount> varietyCounts{};                   // by quality
    int distinctChordCount = 0;
    PoolPick lastPick;
};

inline constexpr std::size_t kPoolSize = 100;

struct KeyPools {
    std::string keyText;
    bool minor = false;
    std::array<ChordPool, 2> pools;                   // 0 home, 1 parallel
    std::array<std::uint8_t, kPoolSize> selection{};  // pool index per entry
};

inline constexpr std::size_t kHomePool = 0;
inline constexpr std::size_t kParallelPool = 1;

// Entries of the first three filling steps: tonic, subdominant/dominant alternating,
// and the three remaining chords of the key cycling. The rest up to 100 is diminished.
struct BiasTriple {
    int tonic = 22;
    int fourthAndFifth = 42;
    int others = 32;
};

// A key as written in +RandomChordReplacementKey, or the first chord that -ac uses as
// its key.
struct KeyName {
    std::string rootName;  // flat spelling, upper case: a NoteNameList text
    bool minor = false;
};

// The root is read like a chord root: a letter of either case with an optional "#" or
// "b"; a sharp root is named by its flat spelling, so the pools of F# are those of Gb.
// The key is minor when the text after the root contains "m" and does not begin with
// "maj" (Am, Am7, Bdim, Bm7b5 minor; C, Cmaj7, Gmaj, Cadd9 major). Nothing when the
// root cannot be read (H, Cb, an empty text).
std::optional<KeyName> ReadKey(std::string_view keyText);

// An empty pool on the root with its three weighted suffix lists and variety counts.
ChordPool CreateChordPool(std::string_view rootName, const ChordTypeWeights& weights);

// Fill a pool created by CreateChordPool with the 100 weighted roots of a major or a
// minor key, and count the chord names it can yield. The triple sums to at most 100.
void FillMajorKeyPool(ChordPool& pool, const BiasTriple& bias);
void FillMinorKeyPool(ChordPool& pool, const BiasTriple& bias);

// The first `parallelPercent` (0..100) entries select the parallel pool.
std::array<std::uint8_t, kPoolSize> MakeSelectionList(int parallelPercent);

// One weighted draw: an entry, then a suffix of its quality. Remembered as the pool's
// last pick; the chord name is rootName + suffix.
PoolPick PickChord(ChordPool& pool, Random& random);

// What a key's pools are built from.
struct KeyPoolSettings {
    ChordTypeWeights weights = DefaultChordTypeWeights();
    BiasTriple majorBias;
    BiasTriple minorBias;
    int parallelPercent = 0;  // modal interchange chance, 0..100
};

// The three values of a chord-bias parameter as a triple; the defaults unless there are
// exactly three.
BiasTriple BiasTripleOf(const std::vector<std::uint8_t>& values);

// The home pool of the key and its parallel pool, each filled by the bias of its own
// mode, and the selection list. Nothing when the key's root cannot be read.
std::optional<KeyPools> BuildKeyPools(std::string_view keyText, const KeyPoolSettings& settings);
