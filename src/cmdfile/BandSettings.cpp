/*
 * Looks words up in the band parameter tables and fits drum patterns to metres. FindWord
 * lowercases only the word, so a name matches only as written in lowercase in its table.
 * PatternInMetre keeps a pattern whose own metre fits and otherwise falls back by metre.
 */
#include "cmdfile/BandSettings.h"

#include <cctype>

// Example: FindWord(kBassModeNames, "Walking") gives 3.
std::optional<int> FindWord(std::span<const std::string_view> names, std::string_view word) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string_view name = names[i];
        if (name.size() != word.size()) continue;
        bool same = true;
        for (std::size_t c = 0; c < name.size() && same; ++c) {
            same = std::tolower(static_cast<unsigned char>(word[c])) == name[c];
        }
        if (same) return static_cast<int>(i);
    }
    return std::nullopt;
}

Metre PatternMetre(DrumPattern pattern) {
    switch (pattern) {
        case DrumPattern::Waltz:
            return Metre{3, 4};
        case DrumPattern::Ballad68:
            return Metre{6, 8};
        // Every other pattern, None included, counts as 4/4.
        default:
            return Metre{4, 4};
    }
}

std::optional<DrumPattern> PatternInMetre(DrumPattern pattern, const Metre& metre) {
    // None fits any metre. For example, Swing in 3/4 gives Waltz, and any pattern in 5/4 gives
    // none.
    if (pattern == DrumPattern::None || PatternMetre(pattern) == metre) return pattern;
    if (metre == Metre{3, 4}) return DrumPattern::Waltz;
    if (metre == Metre{6, 8}) return DrumPattern::Ballad68;
    if (metre == Metre{4, 4}) return DrumPattern::Pop;
    return std::nullopt;
}
