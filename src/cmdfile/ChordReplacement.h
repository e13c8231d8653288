#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "util/Status.h"

class CommandFile;

// The steps of the random chord replacement that the parser calls: when the key is
// given, and from the chord-list reader once before the first item of every chord
// list, once for every "?" item while replacement is active, and once after the list
// has been read.

// Where the chord list being read stands. The chord list's own line sits in
// rewriteLines at RewriteIndex(): earlier replacements have inserted lines above it.
struct ChordListPlace {
    const std::vector<std::string>& lines;  // the list of lines being parsed
    int lineNumber;                         // of the chord list, 1-based in `lines`
    int& insertedCount;                     // lines inserted into rewriteLines so far

    std::size_t LineIndex() const { return static_cast<std::size_t>(lineNumber - 1); }
    std::size_t RewriteIndex() const {
        return LineIndex() + static_cast<std::size_t>(insertedCount);
    }
};

// Replacement data that lives for one parse.
struct ReplacementState {
    // SYS_RCRHistoryCount as the file gave it, taken at the first chord list (parameter
    // lines never follow music). Every chord list consults up to this many history
    // lines, whatever an earlier list did to the count.
    int startingHistoryCount = 0;
    bool started = false;
    // History lines consulted by the current chord list, nearest first.
    std::vector<std::string> history;
    // Items of the current chord list that were replaced.
    int replacedInList = 0;
    // The count a render saves: the largest "history lines found + 1" among the chord
    // lists that had replacements, so a later list without "?" items cannot shorten the
    // history of an earlier one.
    int savedHistoryCount = 0;
};

// Before the first item of every chord list: builds the key pools and gathers the
// list's history lines, up to the count the file held, none when that count has reached
// the number of chords the key can offer.
Status BeginChordListReplacement(CommandFile& file, ReplacementState& state,
                                 const ChordListPlace& place);

// The chord that takes the place of the "?" item at `position` (1 from the left) whose
// written chord, without "?" and count, is `writtenChord`. Only called while replacement
// is active. The chord differs from the written one and from the chord of the same item
// in every history line consulted; when no draw in 10,000 is accepted the parse fails
// with status 20.
Status ReplaceChordItem(CommandFile& file, ReplacementState& state, const ChordListPlace& place,
                        int position, std::string_view writtenChord, std::string& chord);

// After the chord list has been read: when an item was replaced, `rebuiltLine` (the
// items as used, replaced ones marked "?") goes into rewriteLines above the list's own
// line, which has become the newest history line. SYS_RCRHistoryCount then holds the
// count a render would save so far.
void FinishChordListReplacement(CommandFile& file, ReplacementState& state,
                                const ChordListPlace& place, const std::string& rebuiltLine);

// After a render of a file with a replacement key: the edited lines, with
// +SYS_RCRHistoryCount set, replace the command file. Status 72 when the file cannot be
// written; it then keeps its previous content.
Status SaveReplacementHistory(CommandFile& file);
