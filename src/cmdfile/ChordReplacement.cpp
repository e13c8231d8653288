/*
 * Replaces a chord list's "?" chords with chords drawn from the key's pools and writes the result
 * into the file's lines. Calls go in order for each list: BeginChordListReplacement, then
 * ReplaceChordItem for each item, then FinishChordListReplacement. Begin resets the per-list
 * state, applies key changes, builds the pools and collects the history of earlier lists.
 * ReplacementState keeps across lists the history count read at the first list and the largest
 * count saved so far. run.insertedCount maps list line numbers to indices in the edited lines.
 */
#include "cmdfile/ChordReplacement.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "cmdfile/ReplacementHistory.h"
#include "harmony/ChordVocabulary.h"
#include "harmony/Spelling.h"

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

// A chord name with its root flat-spelled, as the key's pools name chords: a history
// written in a key's own spelling ("C#m7b5") still excludes the chord drawn as "Dbm7b5".
std::string FlatSpelled(std::string_view name) {
    // The root is a letter, optionally followed by '#' or 'b'; a name whose root does not read is
    // returned unchanged.
    const std::size_t rootLength = name.size() >= 2 && (name[1] == '#' || name[1] == 'b') ? 2 : 1;
    const std::optional<int> root = PitchClassByName(name.substr(0, rootLength));
    if (!root) return std::string(name);
    std::string flat(FlatNameOfPitchClass(*root));
    flat += name.substr(rootLength);
    return flat;
}

}  // namespace

Status BeginChordListReplacement(ParseRun& run, int listLine) {
    ReplacementState& state = run.replacement;
    Parameters& params = run.file.params;
    if (!state.started) {
        // Captured only at the first list, before the parameter below is overwritten with the
        // saved count.
        state.startingHistoryCount = params.SYS_RCRHistoryCount;
        state.started = true;
    }
    state.history.clear();
    state.historySlots.clear();
    state.replacedInList = 0;
    // From the second list on, the parameter shows the largest history any earlier list consulted.
    params.SYS_RCRHistoryCount = state.savedHistoryCount;
    // A section's key takes over from its first chord list on.
    const LineKeys keys = run.keyChanges;
    // Applies every key change at or before this list in order, so the last one wins; the pools
    // are dropped only when the key actually changes.
    while (run.nextKeyChange < keys.size() && keys[run.nextKeyChange].first <= listLine) {
        const std::string& key = keys[run.nextKeyChange++].second;
        if (key != params.RandomChordReplacementKey) {
            params.RandomChordReplacementKey = key;
            state.keyPools.reset();
        }
    }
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
    // Each list consults the count taken at the first list, not the count saved since then.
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
            // With key spelling, the history chords are rewritten flat-spelled so they compare
            // equal to the pool names.
            if (params.spelling != Spelling::Key) continue;
            for (std::string& chord : state.historySlots.back()) chord = FlatSpelled(chord);
        }
    }
    return kStatusOk;
}

Status ReplaceChordItem(ParseRun& run, int listLine, int position, std::string_view writtenChord,
                        std::string& chord) {
    ReplacementState& state = run.replacement;
    const Parameters& params = run.file.params;
    const bool keySpelling = params.spelling == Spelling::Key;
    // The pools name chords with flat roots, so a written chord is looked up flat-spelled when key
    // spelling is on.
    const std::string flatWritten = keySpelling ? FlatSpelled(writtenChord) : std::string();
    const std::optional<std::string> drawn = DrawReplacementChord(
        *state.keyPools, keySpelling ? std::string_view(flatWritten) : writtenChord,
        static_cast<std::size_t>(position),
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
    // The drawn name is flat-spelled; it is respelled in the key. If the key does not read as a
    // spelling key, a null key is passed.
    if (keySpelling) {
        const std::optional<SpellingKey> key = ReadSpellingKey(params.RandomChordReplacementKey);
        chord = RespellChordName(chord, Spelling::Key, key ? &*key : nullptr);
    }
    run.file.chordsReplaced = true;
    // The list as written becomes the newest history line under the list drawn now.
    run.EditLines();
    std::vector<std::string>& lines = run.file.lines;
    const std::size_t at = RewriteIndex(run, listLine);
    // Only the first replacement in a list comments out the written line with '#'; later ones
    // leave it alone.
    if (state.replacedInList++ == 0 && at < lines.size()) {
        lines[at].insert(lines[at].begin(), '#');
    }
    return kStatusOk;
}

void FinishChordListReplacement(ParseRun& run, int listLine, const std::string& rebuiltLine) {
    ReplacementState& state = run.replacement;
    // A list with no replaced chords leaves the lines and the saved count untouched.
    if (state.replacedInList == 0) return;
    run.file.drawnLists.emplace_back(listLine, rebuiltLine);
    run.EditLines();
    std::vector<std::string>& lines = run.file.lines;
    const std::size_t at = RewriteIndex(run, listLine);
    // An index equal to the size still inserts, appending at the end.
    if (at > lines.size()) return;
    // Inserted at the written line's index, the rebuilt line pushes the commented line below it.
    // The count then shifts the index of every later list by one.
    lines.insert(std::next(lines.begin(), static_cast<std::ptrdiff_t>(at)), rebuiltLine);
    ++run.insertedCount;
    // The earlier lists consulted plus this one: with two history lines, 3. The parameter keeps
    // the largest value over all lists.
    const int consulted = static_cast<int>(state.history.size()) + 1;
    state.savedHistoryCount = std::max(state.savedHistoryCount, consulted);
    run.file.params.SYS_RCRHistoryCount = state.savedHistoryCount;
}
