#include "cmdfile/Hints.h"

#include <algorithm>

#include "cmdfile/ParameterTable.h"
#include "harmony/ChordVocabulary.h"
#include "util/TextUtil.h"

std::string ParameterHint(std::string_view name) {
    std::string_view best;
    // Two slips at most; names are compared without case, as a writer sees them.
    std::size_t bestDistance = 3;
    for (const ParameterRow& row : kParameters) {
        if (row.name.starts_with("SYS_")) continue;
        const std::size_t distance = EditDistance(name, row.name, true);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = row.name;
        }
    }
    if (best.empty() || best == name) return {};
    return "did you mean +" + std::string(best) + "?";
}

std::string ChordHint(std::string_view chordName) {
    const std::string closest = ClosestChordName(chordName);
    if (closest.empty()) return {};
    return "did you mean " + closest + "?";
}

std::string ChordCountHint(const MusicData& music, std::size_t strikes) {
    const std::size_t chords = music.chords.size();
    std::string hint = "chords " + std::to_string(chords) + ", strikes " + std::to_string(strikes);
    if (chords == strikes) return {};
    const bool chordsFewer = chords < strikes;
    int lastLine = 0;
    for (const MusicBlock& block : music.blocks) {
        const bool holds = chordsFewer
                               ? block.chordCount > 0
                               : std::count(block.strikes.begin(), block.strikes.end(), '+') > 0;
        if (holds) lastLine = chordsFewer ? block.chordLine : block.noteLine;
    }
    if (lastLine == 0) return hint;
    hint += chordsFewer ? "; the chords run out after line " : "; the strikes run out after line ";
    return hint + std::to_string(lastLine);
}
