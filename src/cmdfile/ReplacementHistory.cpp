#include "cmdfile/ReplacementHistory.h"

#include "cmdfile/MusicLines.h"
#include "harmony/ChordVocabulary.h"
#include "util/Random.h"
#include "util/TextUtil.h"

bool IsHistoryLine(std::string_view line, std::string_view octaveRegister) {
    if (line.empty() || line.front() != '#') return false;
    // The first piece loses its "#", the others the blank the replacement writes after
    // each comma; a list written without those blanks is not a history line.
    for (const std::string& piece : SplitAny(line, ",")) {
        std::string_view chord(piece);
        if (!chord.empty()) chord.remove_prefix(1);
        if (!chord.empty() && chord.front() == '?') chord.remove_prefix(1);
        if (!ParseChordName(chord, octaveRegister)) return false;
    }
    return true;
}

std::vector<std::string> FindHistoryLines(std::span<const std::string> lines, std::size_t first,
                                          int maxCount, std::string_view octaveRegister) {
    std::vector<std::string> history;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (static_cast<int>(history.size()) >= maxCount) break;
        if (IsRulerLine(lines[i])) break;
        if (IsHistoryLine(lines[i], octaveRegister)) history.push_back(lines[i]);
    }
    return history;
}

std::vector<std::string> HistorySlotChords(std::string_view historyLine) {
    if (historyLine.empty()) return {};
    std::vector<std::string> chords = SplitAny(historyLine.substr(1), ",");
    for (std::string& chord : chords) {
        chord = NormaliseSpaces(chord, kRemoveAll);
        // The mark "?" stands first; an item the replacement did not choose leaves an empty
        // text or a fragment that no drawn chord can equal.
        if (!chord.empty()) chord.erase(0, 1);
    }
    return chords;
}

std::string HistorySlotChord(std::string_view historyLine, std::size_t slot) {
    if (slot == 0) return "";
    std::vector<std::string> chords = HistorySlotChords(historyLine);
    return slot > chords.size() ? "" : std::move(chords[slot - 1]);
}

int HistoryLimit(const KeyPools& pools, int modalInterchangePercent) {
    int chords = 0;
    if (modalInterchangePercent < 100) chords += pools.pools[kHomePool].distinctChordCount;
    if (modalInterchangePercent > 0) chords += pools.pools[kParallelPool].distinctChordCount;
    return chords - 1;
}

std::optional<std::string> DrawReplacementChord(KeyPools& pools, std::string_view written,
                                                std::size_t slot,
                                                const std::vector<std::string>& history,
                                                Random& random) {
    std::vector<std::vector<std::string>> historySlots;
    historySlots.reserve(history.size());
    for (const std::string& line : history) historySlots.push_back(HistorySlotChords(line));
    return DrawReplacementChord(pools, written, slot, historySlots, random);
}

std::optional<std::string> DrawReplacementChord(
    KeyPools& pools, std::string_view written, std::size_t slot,
    std::span<const std::vector<std::string>> historySlots, Random& random) {
    std::vector<std::string_view> excluded;
    excluded.push_back(written);
    for (const std::vector<std::string>& chords : historySlots) {
        if (slot == 0 || slot > chords.size() || chords[slot - 1].empty()) continue;
        excluded.push_back(chords[slot - 1]);
    }
    // The history may hold every chord the pools can give (the two pools share chords, so
    // the history limit can exceed what they offer): its oldest entries are then let go
    // for this draw, one at a time, down to the written chord alone.
    for (;;) {
        for (int draw = 0; draw < kMaxRejectedDraws; ++draw) {
            const int entry = random.Int(0, static_cast<int>(kPoolSize) - 1);
            ChordPool& pool = pools.pools[pools.selection[static_cast<std::size_t>(entry)]];
            const PoolPick pick = PickChord(pool, random);
            std::string candidate = pick.rootName + pick.suffix;
            bool rejected = false;
            for (std::string_view chord : excluded) rejected = rejected || chord == candidate;
            if (!rejected) return candidate;
        }
        if (excluded.size() == 1) return std::nullopt;
        excluded.pop_back();
    }
}
