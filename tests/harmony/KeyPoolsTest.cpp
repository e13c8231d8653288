/*
 * Tests the chord-pool layer of the harmony code. ReadKey turns key text into a root spelled with
 * flats and a minor flag. CreateChordPool builds weighted suffix lists from a ChordTypeWeights
 * array, FillMajorKeyPool or FillMinorKeyPool then lays out 100 degree entries by a BiasTriple,
 * and PickChord draws an entry and a suffix and records both in lastPick. BuildKeyPools joins
 * these for a home key and its parallel key, with a selection list naming which of the two pools
 * each slot draws from. The helpers in the anonymous namespace reduce a pool to chord-symbol
 * names, so the expectations read as plain sets and counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "harmony/KeyPools.h"
#include "util/Random.h"

namespace {

// Seventeen type weights used by most tests. The first ten sum to 1260, the length of the major
// suffix list checked below. The single zero weight leaves the other two qualities with 4 + 2
// varieties rather than seven.
constexpr ChordTypeWeights kDefaultWeights = {1000, 100,  10,  10, 10, 80, 15, 15, 10,
                                              10,   1000, 100, 10, 10, 0,  1,  1};

// A pool entry as a chord symbol of its quality: "C", "Dm", "Bdim".
std::string EntryName(const PoolEntry& entry) {
    // Power has no name here and falls through to the empty string, so any Power entry would be
    // counted under "".
    switch (entry.quality) {
        case ChordQuality::Major:
            return entry.rootName;
        case ChordQuality::Minor:
            return entry.rootName + "m";
        case ChordQuality::Diminished:
            return entry.rootName + "dim";
        case ChordQuality::Power:
            break;
    }
    return "";
}

// Multiset view of a pool: how many of its entries carry each chord name, whatever their order.
std::map<std::string, int> EntryCounts(const ChordPool& pool) {
    std::map<std::string, int> counts;
    for (const PoolEntry& entry : pool.entries) ++counts[EntryName(entry)];
    return counts;
}

// Set view of a pool: only which chord names occur, not how often.
std::set<std::string> EntryNames(const ChordPool& pool) {
    std::set<std::string> names;
    for (const PoolEntry& entry : pool.entries) names.insert(EntryName(entry));
    return names;
}

// Creates the pool with its suffix lists first and fills the degree entries after, the two steps
// every direct pool test here goes through.
ChordPool MajorPool(std::string_view root, const ChordTypeWeights& weights, BiasTriple bias) {
    ChordPool pool = CreateChordPool(root, weights);
    FillMajorKeyPool(pool, bias);
    return pool;
}

ChordPool MinorPool(std::string_view root, const ChordTypeWeights& weights, BiasTriple bias) {
    ChordPool pool = CreateChordPool(root, weights);
    FillMinorKeyPool(pool, bias);
    return pool;
}

}  // namespace

// Sharp roots come back as flat equivalents (F# as Gb, A# as Bb). The text after the root decides
// minor, so m, m7, dim and m7b5 mark minor while maj, maj7 and add9 do not. H, Cb, E#, empty and
// punctuation are refused.
TEST(ReadKey, ReadsRootLikeAChordRootAndMinorFromTheRest) {
    const struct {
        const char* text;
        bool valid;
        const char* rootName;
        bool minor;
    } cases[] = {
        {"C", true, "C", false},     {"c", true, "C", false},    {"Am", true, "A", true},
        {"am7", true, "A", true},    {"Bdim", true, "B", true},  {"Bm7b5", true, "B", true},
        {"Cmaj7", true, "C", false}, {"Gmaj", true, "G", false}, {"Cadd9", true, "C", false},
        {"Gm", true, "G", true},     {"F#", true, "Gb", false},  {"C#m", true, "Db", true},
        {"f#m7", true, "Gb", true},  {"bb", true, "Bb", false},  {"Ebm", true, "Eb", true},
        {"A#", true, "Bb", false},   {"H", false, "", false},    {"Cb", false, "", false},
        {"E#m", false, "", false},   {"", false, "", false},     {"?", false, "", false},
    };
    for (const auto& c : cases) {
        const std::optional<KeyName> key = ReadKey(c.text);
        // ASSERT ends the loop at the first validity mismatch, because the fields of a missing key
        // cannot be compared.
        ASSERT_EQ(key.has_value(), c.valid) << c.text;
        if (key) {
            EXPECT_EQ(key->rootName, c.rootName) << c.text;
            EXPECT_EQ(key->minor, c.minor) << c.text;
        }
    }
}

TEST(ChordPool, MajorKeyWithDefaultTripleHoldsWeightedDegrees) {
    // Bias {22, 42, 32} gives 22 tonic entries, 42 split 21/21 between IV and V, and 32 split
    // 11/11/10 over ii, iii and vi. The 4 left over from 100 go to the diminished vii.
    const ChordPool pool = MajorPool("C", kDefaultWeights, {22, 42, 32});
    ASSERT_EQ(pool.entries.size(), 100u);
    const std::map<std::string, int> expected = {{"C", 22},  {"F", 21},  {"G", 21},  {"Dm", 11},
                                                 {"Em", 11}, {"Am", 10}, {"Bdim", 4}};
    EXPECT_EQ(EntryCounts(pool), expected);
    // Entries are laid out by group: the tonic at 0-21, then IV and V alternating from 22, then
    // ii, iii and vi alternating from 64 (22 + 42).
    EXPECT_EQ(pool.entries[0].rootName, "C");
    EXPECT_EQ(pool.entries[22].rootName, "F");
    EXPECT_EQ(pool.entries[23].rootName, "G");
    EXPECT_EQ(pool.entries[64].rootName, "D");
    EXPECT_EQ(pool.entries[65].rootName, "E");
    EXPECT_EQ(pool.entries[66].rootName, "A");
    // Varieties per quality count the distinct suffixes with non-zero weight: 10 major, 4 minor
    // and 2 diminished with the default weights.
    EXPECT_EQ(pool.varietyCounts, (std::array<int, 3>{10, 4, 2}));
    // 44 = 3 major degrees x 10 + 3 minor degrees x 4 + 1 diminished x 2: each degree present adds
    // its quality's variety count.
    EXPECT_EQ(pool.distinctChordCount, 44);
    // 1260 is the sum of the first ten default weights, one list item per unit of weight.
    EXPECT_EQ(pool.suffixLists[0].size(), 1260u);
}

TEST(ChordPool, MinorKeyWithDefaultTripleHoldsWeightedDegrees) {
    // The same triple in A minor: the tonic, iv and v are minor, the relative C, F and G take
    // 11/11/10, and the 4 leftover entries are again Bdim.
    const ChordPool pool = MinorPool("A", kDefaultWeights, {22, 42, 32});
    const std::map<std::string, int> expected = {{"Am", 22}, {"Dm", 21}, {"Em", 21}, {"C", 11},
                                                 {"F", 11},  {"G", 10},  {"Bdim", 4}};
    EXPECT_EQ(EntryCounts(pool), expected);
    EXPECT_EQ(pool.distinctChordCount, 44);
}

TEST(ChordPool, RootsNearTheOctaveEndWrapIntoFlatNames) {
    // B major's sharp degrees come out under flat names, so F# reads Gb and C#m reads Dbm.
    const ChordPool pool = MajorPool("B", kDefaultWeights, {22, 42, 32});
    const std::set<std::string> expected = {"B", "E", "Gb", "Dbm", "Ebm", "Abm", "Bbdim"};
    EXPECT_EQ(EntryNames(pool), expected);
}

// Each count follows from which degrees get entries. {0, 1, 0} gives one F (10 varieties) plus 99
// Bdim (2), so 12. In C minor, {0, 0, 2} gives two major others (2 x 10) plus the diminished (2),
// so 22. {60, 40, 0} leaves Cm, Fm and Gm at 4 each, so 12.
TEST(ChordPool, DistinctChordCountFollowsTheEntriesPresent) {
    const struct {
        BiasTriple bias;
        bool minorKey;
        int distinct;
    } cases[] = {
        {{22, 42, 32}, false, 44}, {{34, 33, 33}, false, 42},  // sums to 100: no diminished entries
        {{100, 0, 0}, false, 10},  {{0, 0, 0}, false, 2},      // all diminished
        {{0, 1, 0}, false, 12},  // one fourth, no fifth; 99 diminished
        {{0, 0, 2}, true, 22},   // two of the three others
        {{60, 40, 0}, true, 12},
    };
    for (const auto& c : cases) {
        const ChordPool pool = c.minorKey ? MinorPool("C", kDefaultWeights, c.bias)
                                          : MajorPool("C", kDefaultWeights, c.bias);
        // For every case the pool holds 100 entries; whatever the triple leaves of 100 is what the
        // diminished degree receives.
        EXPECT_EQ(pool.entries.size(), 100u);
        EXPECT_EQ(pool.distinctChordCount, c.distinct)
            << c.bias.tonic << ", " << c.bias.fourthAndFifth << ", " << c.bias.others;
    }
}

TEST(ChordPool, BiasSummingToHundredLeavesNoDiminishedEntries) {
    // 60 + 40 + 0 leaves no remainder, so not a single diminished entry may appear.
    const ChordPool pool = MajorPool("C", kDefaultWeights, {60, 40, 0});
    for (const PoolEntry& entry : pool.entries) EXPECT_NE(entry.quality, ChordQuality::Diminished);
}

TEST(ChordPool, SuffixListsRepeatEachSuffixByItsWeight) {
    // All weights are zero except three, so every list item can be predicted: weight 2 repeats "7"
    // twice, weight 3 repeats "m7" three times.
    ChordTypeWeights weights{};
    weights[1] = 2;   // 7
    weights[5] = 1;   // add9
    weights[11] = 3;  // m7
    const ChordPool pool = CreateChordPool("C", weights);
    EXPECT_EQ(pool.suffixLists[0], (std::vector<std::string>{"7", "7", "add9"}));
    EXPECT_EQ(pool.suffixLists[1], (std::vector<std::string>{"m7", "m7", "m7"}));
    // A quality whose weights are all zero still gets one bare suffix to draw.
    EXPECT_EQ(pool.suffixLists[2], (std::vector<std::string>{"dim"}));  // all weights 0
    // The fallback suffix counts as one variety, so the all-zero diminished list reports 1.
    EXPECT_EQ(pool.varietyCounts, (std::array<int, 3>{2, 1, 1}));
}

TEST(PickChord, AllMajorWeightsZeroGiveOnlyPlainMajors) {
    ChordTypeWeights weights = kDefaultWeights;
    // Zeroing the first ten weights removes every weighted major suffix, leaving the major list
    // with only the plain one.
    for (std::size_t i = 0; i < 10; ++i) weights[i] = 0;
    ChordPool pool = MajorPool("C", weights, {22, 42, 32});
    EXPECT_EQ(pool.suffixLists[0], (std::vector<std::string>{""}));
    // A fixed seed keeps this draw-based test repeatable.
    Random random(7);
    int majors = 0;
    for (int i = 0; i < 500; ++i) {
        const PoolPick pick = PickChord(pool, random);
        if (pick.quality != ChordQuality::Major) continue;
        ++majors;
        EXPECT_EQ(pick.suffix, "");
    }
    // Guards against a run with no major draws at all, which would check nothing.
    EXPECT_GT(majors, 0);
}

TEST(PickChord, RemembersTheEntryAndSuffixDrawn) {
    // Not const: PickChord writes into pool.lastPick as well as returning the pick.
    ChordPool pool = MinorPool("G", kDefaultWeights, {22, 42, 32});
    Random random(11);
    std::set<std::string> suffixesSeen;
    for (int i = 0; i < 2000; ++i) {
        const PoolPick pick = PickChord(pool, random);
        EXPECT_EQ(pool.lastPick.entryIndex, pick.entryIndex);
        EXPECT_EQ(pool.lastPick.suffix, pick.suffix);
        const PoolEntry& entry = pool.entries.at(pick.entryIndex);
        EXPECT_EQ(pick.rootName, entry.rootName);
        EXPECT_EQ(pick.quality, entry.quality);
        // The quality's numeric value indexes suffixLists, so a drawn suffix must come from its
        // own quality's list.
        const auto& list = pool.suffixLists[static_cast<std::size_t>(pick.quality)];
        EXPECT_NE(std::find(list.begin(), list.end(), pick.suffix), list.end());
        suffixesSeen.insert(pick.suffix);
    }
    // Weighted, not uniform over distinct suffixes, but every default suffix of a minor
    // key's qualities turns up in 2000 draws except the rare ones.
    EXPECT_TRUE(suffixesSeen.count("m") && suffixesSeen.count("") && suffixesSeen.count("m7"));
}

TEST(BuildKeyPools, MinorKeyWithoutInterchangeDrawsFromTheHomePool) {
    // Default settings give no interchange, so every selection slot names the home pool, yet the
    // parallel major pool is still built.
    const std::optional<KeyPools> pools = BuildKeyPools("Gm", KeyPoolSettings{});
    ASSERT_TRUE(pools.has_value());
    EXPECT_TRUE(pools->minor);
    const std::set<std::string> home = {"Gm", "Cm", "Dm", "Bb", "Eb", "F", "Adim"};
    EXPECT_EQ(EntryNames(pools->pools[kHomePool]), home);
    const std::set<std::string> parallel = {"G", "C", "D", "Am", "Bm", "Em", "Gbdim"};
    EXPECT_EQ(EntryNames(pools->pools[kParallelPool]), parallel);
    for (std::uint8_t pool : pools->selection) EXPECT_EQ(pool, kHomePool);
}

TEST(BuildKeyPools, FullInterchangeSelectsOnlyTheParallelMinorPool) {
    KeyPoolSettings settings;
    // parallelPercent 100 sends every slot to the parallel pool; from a major key that pool is the
    // parallel minor.
    settings.parallelPercent = 100;
    const std::optional<KeyPools> pools = BuildKeyPools("C", settings);
    ASSERT_TRUE(pools.has_value());
    EXPECT_FALSE(pools->minor);
    for (std::uint8_t pool : pools->selection) EXPECT_EQ(pool, kParallelPool);
    const std::set<std::string> cMinor = {"Cm", "Fm", "Gm", "Eb", "Ab", "Bb", "Ddim"};
    EXPECT_EQ(EntryNames(pools->pools[kParallelPool]), cMinor);
}

TEST(BuildKeyPools, SelectionListStartsWithTheParallelShare) {
    KeyPoolSettings settings;
    settings.parallelPercent = 30;
    const std::optional<KeyPools> pools = BuildKeyPools("C", settings);
    ASSERT_TRUE(pools.has_value());
    // The parallel share comes first: with 30 percent, slots below 30 name the parallel pool and
    // all later slots the home pool.
    for (std::size_t i = 0; i < kPoolSize; ++i) {
        EXPECT_EQ(pools->selection[i], i < 30 ? kParallelPool : kHomePool) << i;
    }
}

TEST(BuildKeyPools, UsesEachKeysOwnBiasTriple) {
    KeyPoolSettings settings;
    // The home major uses majorBias and the parallel minor uses minorBias. {100, 0, 0} puts all
    // 100 entries on D, and {0, 100, 0} splits 50/50 between D minor's iv and v, Gm and Am.
    settings.majorBias = BiasTripleOf({100, 0, 0});
    settings.minorBias = BiasTripleOf({0, 100, 0});
    const std::optional<KeyPools> pools = BuildKeyPools("D", settings);
    ASSERT_TRUE(pools.has_value());
    EXPECT_EQ(EntryCounts(pools->pools[kHomePool]), (std::map<std::string, int>{{"D", 100}}));
    EXPECT_EQ(EntryCounts(pools->pools[kParallelPool]),
              (std::map<std::string, int>{{"Gm", 50}, {"Am", 50}}));
}

TEST(BuildKeyPools, SharpKeyUsesTheFlatSpelling) {
    // C# minor is built on its flat spelling Db, so every degree name, including the diminished
    // Ebdim, uses flats.
    const std::optional<KeyPools> pools = BuildKeyPools("C#m", KeyPoolSettings{});
    ASSERT_TRUE(pools.has_value());
    const std::set<std::string> home = {"Dbm", "Gbm", "Abm", "E", "A", "B", "Ebdim"};
    EXPECT_EQ(EntryNames(pools->pools[kHomePool]), home);
}

// Every call builds the pools of the key it is given.
TEST(BuildKeyPools, RefusesAnUnreadableRootAndBuildsTheKeyGiven) {
    // An unreadable root gives no pools at all, not a default key.
    for (const char* key : {"H", "Cb", ""}) {
        EXPECT_FALSE(BuildKeyPools(key, KeyPoolSettings{}).has_value()) << key;
    }
    const std::optional<KeyPools> am = BuildKeyPools("Am", KeyPoolSettings{});
    ASSERT_TRUE(am.has_value());
    // keyText keeps the text as given, not a respelled form.
    EXPECT_EQ(am->keyText, "Am");
    EXPECT_TRUE(am->minor);
    const std::optional<KeyPools> e = BuildKeyPools("E", KeyPoolSettings{});
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->keyText, "E");
    EXPECT_FALSE(e->minor);
}
