#include "cmdfile/ChordReplacement.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "cmdfile/CommandFile.h"
#include "cmdfile/ReplacementHistory.h"
#include "util/TextUtil.h"

namespace {

std::string InvalidKeyText(std::string_view keyText) {
    std::string text = "Invalid +RandomChordReplacementKey value: ";
    text += keyText;
    return text;
}

}  // namespace

Status BeginChordListReplacement(CommandFile& file, ReplacementState& state,
                                 const ChordListPlace& place) {
    if (!state.started) {
        state.startingHistoryCount = file.params.SYS_RCRHistoryCount;
        state.started = true;
    }
    state.history.clear();
    state.replacedInList = 0;
    file.params.SYS_RCRHistoryCount = state.savedHistoryCount;
    if (file.params.RandomChordReplacementKey.empty()) return kStatusOk;
    // The key was read at its parameter line; this only fails for a key set by hand.
    if (!file.BuildKeyPools(file.params.RandomChordReplacementKey)) {
        return file.Fail(kStatusInvalidReplacementKey,
                         InvalidKeyText(file.params.RandomChordReplacementKey));
    }
    int consulted = state.startingHistoryCount;
    // Once the history could exclude every chord the key offers, it starts again.
    if (consulted >= HistoryLimit(file.keyPools, file.params.ModalInterchangeChancePercentage)) {
        consulted = 0;
    }
    if (consulted > 0) {
        state.history = FindHistoryLines(place.lines, place.LineIndex() + 1, consulted,
                                         file.params.OctaveRegister);
    }
    return kStatusOk;
}

Status ReplaceChordItem(CommandFile& file, ReplacementState& state, const ChordListPlace& place,
                        int position, std::string_view writtenChord, std::string& chord) {
    const std::optional<std::string> drawn = DrawReplacementChord(
        file.keyPools, writtenChord, static_cast<std::size_t>(position), state.history);
    if (!drawn) {
        std::string text = "No replacement chord available for ?";
        text += writtenChord;
        text += " in key ";
        text += file.params.RandomChordReplacementKey;
        text += ".";
        return file.FailAtLine(kStatusNoReplacementChord, place.lineNumber, text);
    }
    chord = *drawn;
    // The list as written becomes the newest history line under the list drawn now.
    const std::size_t at = place.RewriteIndex();
    if (state.replacedInList++ == 0 && at < file.rewriteLines.size()) {
        file.rewriteLines[at].insert(file.rewriteLines[at].begin(), '#');
    }
    return kStatusOk;
}

void FinishChordListReplacement(CommandFile& file, ReplacementState& state,
                                const ChordListPlace& place, const std::string& rebuiltLine) {
    if (state.replacedInList == 0) return;
    const std::size_t at = place.RewriteIndex();
    if (at > file.rewriteLines.size()) return;
    file.rewriteLines.insert(std::next(file.rewriteLines.begin(), static_cast<std::ptrdiff_t>(at)),
                             rebuiltLine);
    ++place.insertedCount;
    const int lines = static_cast<int>(state.history.size()) + 1;
    state.savedHistoryCount = std::max(state.savedHistoryCount, lines);
    file.params.SYS_RCRHistoryCount = state.savedHistoryCount;
}

Status SaveReplacementHistory(CommandFile& file) {
    if (file.params.RandomChordReplacementKey.empty()) return kStatusOk;
    std::vector<std::string> edited = file.rewriteLines;
    const std::string parameter =
        "+SYS_RCRHistoryCount=" + std::to_string(file.params.SYS_RCRHistoryCount);
    const Status status = file.SetParameter(edited, parameter);
    if (status != kStatusOk) return status;
    if (!WriteTextLines(edited, file.fileName)) {
        return file.Fail(kStatusWriteFailed, WriteFailedText(file.fileName));
    }
    return kStatusOk;
}
