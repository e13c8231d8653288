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

namespace {

std::size_t StrikesOf(const MusicBlock& block) {
    return static_cast<std::size_t>(std::count(block.strikes.begin(), block.strikes.end(), '+'));
}

int FirstColumn(std::span<const std::string> lines, int line) {
    if (line < 1 || static_cast<std::size_t>(line) > lines.size()) return 1;
    const std::string& text = lines[static_cast<std::size_t>(line - 1)];
    const std::size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? 1 : static_cast<int>(first) + 1;
}

}  // namespace

std::vector<ParseProblem> BlockCountWarnings(const MusicData& music,
                                             std::span<const std::string> lines) {
    std::vector<ParseProblem> warnings;
    for (const MusicBlock& block : music.blocks) {
        if (block.chordLine == 0) continue;
        const std::size_t strikes = StrikesOf(block);
        if (block.chordCount == strikes) continue;
        warnings.push_back(ParseProblem{block.chordLine,
                                        FirstColumn(lines, block.chordLine),
                                        std::string(kWarningPrefix) + "the block of line " +
                                            std::to_string(block.rulerLine) + " has " +
                                            std::to_string(block.chordCount) + " chords for its " +
                                            std::to_string(strikes) + " strikes.",
                                        {}});
    }
    return warnings;
}

int FirstPartingLine(const MusicData& music) {
    int last = 0;
    for (const MusicBlock& block : music.blocks) {
        const int line = block.chordLine != 0 ? block.chordLine : block.noteLine;
        if (line == 0) continue;
        last = line;
        if (block.chordCount != StrikesOf(block)) return line;
    }
    return last;
}
