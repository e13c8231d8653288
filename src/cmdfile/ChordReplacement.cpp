#include "cmdfile/ChordReplacement.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "cmdfile/ReplacementHistory.h"

namespace {

std::size_t RewriteIndex(const ParseRun& run, int listLine) {
    return static_cast<std::size_t>(listLine - 1 + run.insertedCount);
}

KeyPoolSettings PoolSettingsOf(const Parameters& params) {
    KeyPoolSettings settings;
    settings.weights = params.chordTypeWeights;
    settings.majorBias = BiasTripleOf(params.majorChordBiasValues);
    settings.minorBias = BiasTripleOf(params.minorChordBiasValues);
    settings.parallelPercent = params.ModalInterchangeChancePercentage;
    return settings;
}

}  // namespace

Status BeginChordListReplacement(ParseRun& run, int listLine) {
    ReplacementState& state = run.replacement;
    Parameters& params = run.file.params;
    if (!state.started) {
        state.startingHistoryCount = params.SYS_RCRHistoryCount;
        state.started = true;
    }
    state.history.clear();
    state.historySlots.clear();
    state.replacedInList = 0;
    params.SYS_RCRHistoryCount = state.savedHistoryCount;
    if (params.RandomChordReplacementKey.empty()) return kStatusOk;
    if (!state.keyPools) {
        // The key was read at its parameter line, so its root always reads.
        state.keyPools = BuildKeyPools(params.RandomChordReplacementKey, PoolSettingsOf(params));
        if (!state.keyPools) {
            return run.Fail(
                kStatusInvalidReplacementKey,
                "Invalid +RandomChordReplacementKey value: " + params.RandomChordReplacementKey);
        }
    }
    int consulted = state.startingHistoryCount;
    // Once the history could exclude every chord the key offers, it starts again.
    if (consulted >= HistoryLimit(*state.keyPools, params.ModalInterchangeChancePercentage)) {
        consulted = 0;
    }
    if (consulted > 0) {
        state.history = FindHistoryLines(run.lines, static_cast<std::size_t>(listLine), consulted,
                                         params.OctaveRegister);
        for (const std::string& line : state.history) {
            state.historySlots.push_back(HistorySlotChords(line));
        }
    }
    return kStatusOk;
}

Status ReplaceChordItem(ParseRun& run, int listLine, int position, std::string_view writtenChord,
                        std::string& chord) {
    ReplacementState& state = run.replacement;
    const std::optional<std::string> drawn = DrawReplacementChord(
        *state.keyPools, writtenChord, static_cast<std::size_t>(position),
        std::span<const std::vector<std::string>>(state.historySlots), run.random);
    if (!drawn) {
        std::string text = "No replacement chord available for ?";
        text += writtenChord;
        text += " in key ";
        text += run.file.params.RandomChordReplacementKey;
        text += ".";
        return run.FailAtLine(kStatusNoReplacementChord, listLine, text);
    }
    chord = *drawn;
    run.file.chordsReplaced = true;
    // The list as written becomes the newest history line under the list drawn now.
    run.EditLines();
    std::vector<std::string>& lines = run.file.lines;
    const std::size_t at = RewriteIndex(run, listLine);
    if (state.replacedInList++ == 0 && at < lines.size()) {
        lines[at].insert(lines[at].begin(), '#');
    }
    return kStatusOk;
}

void FinishChordListReplacement(ParseRun& run, int listLine, const std::string& rebuiltLine) {
    ReplacementState& state = run.replacement;
    if (state.replacedInList == 0) return;
    run.EditLines();
    std::vector<std::string>& lines = run.file.lines;
    const std::size_t at = RewriteIndex(run, listLine);
    if (at > lines.size()) return;
    lines.insert(std::next(lines.begin(), static_cast<std::ptrdiff_t>(at)), rebuiltLine);
    ++run.insertedCount;
    const int consulted = static_cast<int>(state.history.size()) + 1;
    state.savedHistoryCount = std::max(state.savedHistoryCount, consulted);
    run.file.params.SYS_RCRHistoryCount = state.savedHistoryCount;
}
