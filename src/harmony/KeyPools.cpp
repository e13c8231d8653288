/*
 * Builds a key's two weighted chord pools and draws chords from them. BuildKeyPools reads the key,
 * makes a home and a parallel pool on the same root with CreateChordPool, then fills each with the
 * major or minor shape. Filling must come after creation, since it needs the root index and counts
 * chord names from the per-quality variety counts. Weighting is by repetition: an entry or suffix
 * listed n times is n times as likely when PickChord draws.
 */
#include "harmony/KeyPools.h"

#include <cassert>
#include <cctype>
#include <set>
#include <utility>

#include "harmony/ChordVocabulary.h"
#include "util/Random.h"

namespace {

// The chords of a key as degrees above its root (semitones) with their qualities.
struct KeyShape {
    // The major shape gives I, IV, V major, ii, iii, vi minor and vii diminished; the minor shape
    // gives i, iv, v minor, bIII, bVI, bVII major and ii diminished.
    ChordQuality tonicQuality;
    std::array<int, 2> fourthAndFifth;  // alternating, same quality as the tonic
    std::array<int, 3> others;          // cycling
    ChordQuality othersQuality;
    int diminishedDegree;  // fills the pool up to 100
};

inline constexpr KeyShape kMajorKey = {
    ChordQuality::Major, {5, 7}, {2, 4, 9}, ChordQuality::Minor, 11};
inline constexpr KeyShape kMinorKey = {
    ChordQuality::Minor, {5, 7}, {3, 8, 10}, ChordQuality::Major, 2};

std::size_t QualityIndex(ChordQuality quality) {
    return static_cast<std::size_t>(quality);
}

void AppendEntry(ChordPool& pool, int degree, ChordQuality quality) {
    const auto index = static_cast<std::size_t>(pool.rootIndex + degree);
    pool.entries.push_back({std::string(NoteNameList[index]), quality});
}

// Counted from the entries themselves, so a step too short to reach all its degrees
// (a bias of 1 for the fourth and fifth) does not count chords the pool cannot give.
int CountDistinctChords(const ChordPool& pool) {
    std::set<std::pair<std::string, ChordQuality>> roots;
    for (const PoolEntry& entry : pool.entries) roots.insert({entry.rootName, entry.quality});
    int count = 0;
    // Each distinct root and quality adds every suffix its quality can take: with the default bias
    // in major, three major suffixes, two minor and one diminished give 3×3 + 3×2 + 1×1 = 16.
    for (const auto& [rootName, quality] : roots)
        count += pool.varietyCounts[QualityIndex(quality)];
    return count;
}

void FillKeyPool(ChordPool& pool, const KeyShape& shape, const BiasTriple& bias) {
    assert(bias.tonic >= 0 && bias.fourthAndFifth >= 0 && bias.others >= 0);
    assert(bias.tonic + bias.fourthAndFifth + bias.others <= static_cast<int>(kPoolSize));
    // Cleared first, so refilling a pool replaces its entries instead of adding to them.
    pool.entries.clear();
    pool.entries.reserve(kPoolSize);
    for (int i = 0; i < bias.tonic; ++i) AppendEntry(pool, 0, shape.tonicQuality);
    for (int i = 0; i < bias.fourthAndFifth; ++i) {
        // Even steps take the fourth and odd steps the fifth, so 42 gives 21 of each, and an odd
        // count gives the fourth one more.
        AppendEntry(pool, shape.fourthAndFifth[static_cast<std::size_t>(i % 2)],
                    shape.tonicQuality);
    }
    for (int i = 0; i < bias.others; ++i) {
        // With 32 the three degrees get 11, 11 and 10 entries, in their order in the shape.
        AppendEntry(pool, shape.others[static_cast<std::size_t>(i % 3)], shape.othersQuality);
    }
    // Whatever the triple leaves goes to the diminished chord: the defaults sum to 96, leaving 4
    // diminished entries, and a triple summing to 100 leaves none.
    while (pool.entries.size() < kPoolSize) {
        AppendEntry(pool, shape.diminishedDegree, ChordQuality::Diminished);
    }
    pool.distinctChordCount = CountDistinctChords(pool);
}

}  // namespace

std::optional<KeyName> ReadKey(std::string_view keyText) {
    if (keyText.empty()) return std::nullopt;
    // Only the first character is upper-cased and a second 'b' is always read as a flat, so "bb"
    // reads as Bb while "bm" is B with rest "m".
    std::string rootText(1,
                         static_cast<char>(std::toupper(static_cast<unsigned char>(keyText[0]))));
    if (keyText.size() >= 2 && (keyText[1] == 'b' || keyText[1] == '#')) rootText += keyText[1];
    const std::optional<int> pitchClass = PitchClassByName(rootText);
    if (!pitchClass) return std::nullopt;
    const std::string_view rest = keyText.substr(rootText.size());
    KeyName key;
    key.rootName = std::string(FlatNameOfPitchClass(*pitchClass));
    key.minor = rest.find('m') != std::string_view::npos && !rest.starts_with("maj");
    return key;
}

ChordPool CreateChordPool(std::string_view rootName, const ChordTypeWeights& weights) {
    ChordPool pool;
    // A name not among the first 12 leaves rootIndex at 0.
    for (std::size_t i = 0; i < 12; ++i) {
        if (NoteNameList[i] == rootName) {
            pool.rootIndex = static_cast<int>(i);
            break;
        }
    }
    // The first row of each quality, which it falls back to when all its weights are 0.
    std::array<const ChordTypeRow*, kDrawnQualityCount> fallback{};
    for (std::size_t i = 0; i < kChordTypeCount; ++i) {
        const ChordTypeRow& row = kChordTypes[i];
        const std::size_t quality = QualityIndex(row.quality);
        if (quality >= kDrawnQualityCount) continue;
        if (fallback[quality] == nullptr) fallback[quality] = &row;
        if (weights[i] <= 0) continue;
        // A weight of w puts w copies of the spelling in the list; varietyCounts counts the types
        // with a positive weight, not their copies.
        pool.suffixLists[quality].insert(pool.suffixLists[quality].end(),
                                         static_cast<std::size_t>(weights[i]),
                                         std::string(row.spelling));
        ++pool.varietyCounts[quality];
    }
    for (std::size_t quality = 0; quality < kDrawnQualityCount; ++quality) {
        if (!pool.suffixLists[quality].empty()) continue;
        // The fallback row gets one copy and one variety, so every drawn quality has a non-empty
        // list to draw from.
        pool.suffixLists[quality].push_back(std::string(fallback[quality]->spelling));
        pool.varietyCounts[quality] = 1;
    }
    return pool;
}

void FillMajorKeyPool(ChordPool& pool, const BiasTriple& bias) {
    FillKeyPool(pool, kMajorKey, bias);
}

void FillMinorKeyPool(ChordPool& pool, const BiasTriple& bias) {
    FillKeyPool(pool, kMinorKey, bias);
}

std::array<std::uint8_t, kPoolSize> MakeSelectionList(int parallelPercent) {
    std::array<std::uint8_t, kPoolSize> selection{};
    for (std::size_t i = 0; i < kPoolSize; ++i) {
        // A value below 0 leaves every slot home and one above 100 makes every slot parallel; 25
        // makes slots 0 to 24 parallel.
        selection[i] = static_cast<std::uint8_t>(
            static_cast<int>(i) < parallelPercent ? kParallelPool : kHomePool);
    }
    return selection;
}

PoolPick PickChord(ChordPool& pool, Random& random) {
    assert(!pool.entries.empty());
    const std::size_t entryIndex = random.Index(pool.entries.size());
    const PoolEntry& entry = pool.entries[entryIndex];
    const std::vector<std::string>& suffixes = pool.suffixLists[QualityIndex(entry.quality)];
    PoolPick pick;
    pick.entryIndex = static_cast<std::uint8_t>(entryIndex);
    pick.rootName = entry.rootName;
    pick.quality = entry.quality;
    pick.suffix = suffixes[random.Index(suffixes.size())];
    pool.lastPick = pick;
    return pick;
}

BiasTriple BiasTripleOf(const std::vector<std::uint8_t>& values) {
    // Any other count, an empty list included, gives the defaults whole instead of mixing given
    // and default values.
    if (values.size() != 3) return BiasTriple{};
    return BiasTriple{values[0], values[1], values[2]};
}

std::optional<KeyPools> BuildKeyPools(std::string_view keyText, const KeyPoolSettings& settings) {
    const std::optional<KeyName> key = ReadKey(keyText);
    if (!key) return std::nullopt;
    KeyPools keyPools;
    keyPools.keyText = std::string(keyText);
    keyPools.minor = key->minor;
    ChordPool& home = keyPools.pools[kHomePool];
    ChordPool& parallel = keyPools.pools[kParallelPool];
    home = CreateChordPool(key->rootName, settings.weights);
    parallel = CreateChordPool(key->rootName, settings.weights);
    // Each pool is filled with the bias of the mode it is filled as, so a minor key's parallel
    // major pool uses majorBias.
    if (key->minor) {
        FillMinorKeyPool(home, settings.minorBias);
        FillMajorKeyPool(parallel, settings.majorBias);
    } else {
        FillMajorKeyPool(home, settings.majorBias);
        FillMinorKeyPool(parallel, settings.minorBias);
    }
    keyPools.selection = MakeSelectionList(settings.parallelPercent);
    return keyPools;
}
