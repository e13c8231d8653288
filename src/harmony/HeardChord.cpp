#include "harmony/HeardChord.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "harmony/ChordTypes.h"
#include "harmony/ChordVocabulary.h"

namespace {

constexpr int kMaxNamingAttempts = 10;
constexpr int kPerfectFifth = 7;

// The pitch classes of a type above its root once a chord of four tones or more drops
// its perfect fifth, the tone pianists leave out first (a 3rd and 7th over the root still
// say which chord it is); nothing for any other type.
PitchClassList ThinnedPattern(const ChordTypeRow& type) {
    const PitchClassList pattern = PitchClassPattern(type);
    PitchClassList kept;
    bool hasFifth = false;
    for (const int pc : pattern.View()) {
        if (pc == kPerfectFifth) {
            hasFifth = true;
        } else {
            kept.Push(pc);
        }
    }
    if (!hasFifth || pattern.count + 1 < 4) return {};
    return kept;
}

// The notes, one per pitch class and ascending, are matched against every chord type
// with its intervals inside one octave: a ninth is found as a second above the root.
std::optional<std::string_view> WrittenSuffixOf(const std::vector<int>& ascending,
                                                std::span<const ChordTypeRow> types) {
    for (const ChordTypeRow& type : types) {
        const PitchClassList pattern = PitchClassPattern(type);
        if (pattern.count + 1 != ascending.size()) continue;
        bool same = true;
        for (std::size_t i = 1; i < ascending.size() && same; ++i) {
            same = ascending[i] - ascending[0] == pattern.values[i - 1];
        }
        if (same) return type.spelling;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> HeardChordName(std::vector<int> keys) {
    if (keys.empty()) return std::nullopt;
    const int lowest = *std::min_element(keys.begin(), keys.end());
    // One note per pitch class, the highest of each.
    std::array<std::optional<int>, 12> highest{};
    for (int key : keys) {
        std::optional<int>& kept = highest[static_cast<std::size_t>(key % 12)];
        kept = std::max(kept.value_or(key), key);
    }
    keys.clear();
    for (const std::optional<int>& key : highest) {
        if (key) keys.push_back(*key);
    }
    std::sort(keys.begin(), keys.end());

    // The first types are tried on every inversion before the later ones, so notes that
    // had a name before the vocabulary grew keep it (A C E G stays Am7, not C6).
    const std::span<const ChordTypeRow> all(kChordTypes);
    const std::span<const ChordTypeRow> groups[] = {all.first(kFirstChordTypeCount),
                                                    all.subspan(kFirstChordTypeCount)};
    for (const std::span<const ChordTypeRow> types : groups) {
        std::vector<int> voiced = keys;
        for (int attempt = 0; attempt < kMaxNamingAttempts; ++attempt) {
            if (const std::optional<std::string_view> suffix = WrittenSuffixOf(voiced, types)) {
                return std::string(FlatNameOfPitchClass(voiced.front() % 12)) +
                       std::string(*suffix);
            }
            // The next inversion: the lowest note goes up an octave.
            voiced.front() += 12;
            std::sort(voiced.begin(), voiced.end());
        }
    }

    // Only where no chord sounds whole: a thinned chord, its roots tried from the lowest
    // key up, since a chord with a tone left out can read as another from another root.
    std::vector<int> roots;
    for (const int key : keys) roots.push_back(key % 12);
    std::rotate(roots.begin(), std::find(roots.begin(), roots.end(), lowest % 12), roots.end());
    for (const std::span<const ChordTypeRow> types : groups) {
        for (const int root : roots) {
            std::vector<int> above;
            for (const int pc : roots) {
                if (pc != root) above.push_back((pc - root + 12) % 12);
            }
            std::sort(above.begin(), above.end());
            for (const ChordTypeRow& type : types) {
                const PitchClassList pattern = ThinnedPattern(type);
                if (pattern.count > 0 &&
                    std::equal(above.begin(), above.end(), pattern.values.begin(),
                               pattern.values.begin() + pattern.count) &&
                    above.size() == pattern.count) {
                    return std::string(FlatNameOfPitchClass(root)) + std::string(type.spelling);
                }
            }
        }
    }
    return std::nullopt;
}
