#include "cmdfile/ChordReplacement.h"

#include <iterator>

#include "cmdfile/CommandFile.h"

Status AcceptReplacementKey(CommandFile& file, const std::string& key) {
    // The key's root check goes here: a root that cannot be read refuses the
    // parameter line with kStatusInvalidReplacementKey (39).
    file.replacementKey = key;
    file.replacementActive = true;
    return kStatusOk;
}

Status BeginChordListReplacement(CommandFile& file, ReplacementState& state,
                                 const ChordListPlace& place) {
    (void)place;
    if (!state.started) {
        state.startingHistoryCount = file.params.SYS_RCRHistoryCount;
        state.started = true;
    }
    state.history.clear();
    state.replacedInList = 0;
    // The history lines are gathered only while replacement is active; the drawing of
    // chords is not built yet, so no history is consulted.
    file.params.SYS_RCRHistoryCount = static_cast<int>(state.history.size());
    return kStatusOk;
}

Status ReplaceChordItem(CommandFile& file, ReplacementState& state, const ChordListPlace& place,
                        int position, std::string_view writtenChord, std::string& chord) {
    (void)file;
    (void)state;
    (void)place;
    (void)position;
    // Until chords are drawn from the key, the written chord stands and nothing counts
    // as replaced.
    chord = std::string(writtenChord);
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
    ++file.params.SYS_RCRHistoryCount;
}
