/*
 * Builds the extra lines that may follow a parse message: near-miss suggestions for parameter and
 * chord names, and notes on chord items written with blanks or with a strike count out of range.
 * It also names the chord meant when "(#" sits inside a chord list, and compares chords with
 * strikes block by block. The block helpers walk the MusicData blocks and count a block's strikes
 * as the '+' characters of its note line. The chord helpers rely on the vocabulary's own spelling
 * check and closest-name search.
 */
#include "cmdfile/Hints.h"

#include <algorithm>
#include <optional>

#include "cmdfile/ParameterTable.h"
#include "harmony/ChordVocabulary.h"
#include "util/TextUtil.h"

std::string ParameterHint(std::string_view name) {
    std::string_view best;
    // Two slips at most; names are compared without case, as a writer sees them.
    std::size_t bestDistance = 3;
    for (const ParameterRow& row : kParameters) {
        // SYS_ rows are never offered, so a near miss of one gets no hint.
        if (row.name.starts_with("SYS_")) continue;
        const std::size_t distance = EditDistance(name, row.name, true);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = row.name;
        }
    }
    // A name equal to a row, case and all, needs no hint, but one differing only in case does:
    // "velocity" gives "did you mean +Velocity?".
    if (best.empty() || best == name) return {};
    return "did you mean +" + std::string(best) + "?";
}

std::string ChordHint(std::string_view chordName) {
    // An out-of-range count is explained by ChordNotes instead, so no chord is offered for it.
    if (HasCountOutOfRange(chordName)) return {};
    const std::string closest = ClosestChordName(chordName);
    if (closest.empty()) return {};
    return "did you mean " + closest + "?";
}

std::string ChordCountHint(const MusicData& music, std::size_t strikes) {
    const std::size_t chords = music.chords.size();
    std::string hint = "chords " + std::to_string(chords) + ", strikes " + std::to_string(strikes);
    if (chords == strikes) return {};
    const bool chordsFewer = chords < strikes;
    // Example: 17 chords for 16 strikes makes chordsFewer false, so lastLine ends as the note line
    // of the last block holding any '+'. With fewer chords it is the chord line of the last block
    // whose list gave chords.
    int lastLine = 0;
    for (const MusicBlock& block : music.blocks) {
        const bool holds = chordsFewer
                               ? block.chordCount > 0
                               : std::count(block.strikes.begin(), block.strikes.end(), '+') > 0;
        if (holds) lastLine = chordsFewer ? block.chordLine : block.noteLine;
    }
    // When no block qualified, only the two counts are given.
    if (lastLine == 0) return hint;
    hint += chordsFewer ? "; the chords run out after line " : "; the strikes run out after line ";
    return hint + std::to_string(lastLine);
}

namespace {

constexpr int kMaxChordCount = 128;

// The whole number in parentheses that ends an item, when there is one.
std::optional<long long> TrailingNumber(std::string_view item) {
    if (item.empty() || item.back() != ')') return std::nullopt;
    const std::size_t open = item.rfind('(');
    // An opening parenthesis at index 0 leaves nothing before the count, so "(5)" gives none, and
    // "C()" fails the empty check below.
    if (open == std::string_view::npos || open == 0) return std::nullopt;
    std::string_view inside = item.substr(open + 1, item.size() - open - 2);
    const bool negative = inside.starts_with('-');
    if (negative) inside.remove_prefix(1);
    // At most 12 digits keeps stoll within long long, and digits only means it is never handed a
    // non-number; "C(-1)" yields -1.
    if (inside.empty() || inside.size() > 12 ||
        inside.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    const long long value = std::stoll(std::string(inside));
    return negative ? -value : value;
}

std::size_t StrikesOf(const MusicBlock& block) {
    return static_cast<std::size_t>(std::count(block.strikes.begin(), block.strikes.end(), '+'));
}

// Gives the 1-based column of the first character that is neither blank nor tab, and 1 when the
// line number is outside the lines or the line is blank.
int FirstColumn(std::span<const std::string> lines, int line) {
    if (line < 1 || static_cast<std::size_t>(line) > lines.size()) return 1;
    const std::string& text = lines[static_cast<std::size_t>(line - 1)];
    const std::size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? 1 : static_cast<int>(first) + 1;
}

}  // namespace

bool HasCountOutOfRange(std::string_view item) {
    const std::optional<long long> number = TrailingNumber(item);
    // With kMaxChordCount at 128, "C(0)" and "C(129)" are out of range, "C(8)" is not, and an item
    // with no trailing number never is.
    return number && (*number < 1 || *number > kMaxChordCount);
}

std::vector<std::string> ChordNotes(std::string_view written, std::string_view item) {
    std::vector<std::string> notes;
    // Collapsing and then splitting on blanks, with empty words dropped, turns "C Am F G" into
    // four words and the note ending "C, Am, F, G".
    const std::vector<std::string> words = SplitAny(NormaliseSpaces(written, kCollapse), " ");
    std::vector<std::string> chords;
    for (const std::string& word : words) {
        if (!word.empty()) chords.push_back(word);
    }
    if (chords.size() > 1) {
        std::string list;
        for (const std::string& chord : chords) {
            if (!list.empty()) list += ", ";
            list += chord;
        }
        notes.push_back("chords in a list are separated by commas: " + list);
    }
    if (const std::optional<long long> number = TrailingNumber(item)) {
        if (*number < 1) {
            notes.emplace_back("a count of strikes in parentheses must be 1 or more");
        } else if (*number > kMaxChordCount) {
            notes.push_back("a count of strikes in parentheses is at most " +
                            std::to_string(kMaxChordCount));
        }
    }
    return notes;
}

std::vector<std::string> CommentMarkNotes(std::string_view compactLine, std::size_t open,
                                          bool chordList) {
    std::string note = "\"(#\" opens a comment block only at the start of a line";
    if (chordList) {
        // The item holding `open` runs from just after the previous comma to the next comma, or to
        // the line's ends.
        const std::size_t begin = compactLine.rfind(',', open);
        const std::size_t from = begin == std::string_view::npos ? 0 : begin + 1;
        const std::size_t end = compactLine.find(',', open);
        std::string item(compactLine.substr(
            from, end == std::string_view::npos ? std::string_view::npos : end - from));
        const std::size_t at = open - from;
        const std::size_t close = item.find(')', at);
        if (close != std::string::npos) {
            // The ')' is erased first so that `at` still points at the '(' when that is erased.
            // For "C,Am(#5),F" with open 4 this gives item "Am(#5)", at 2 and close 5, and then
            // "Am#5", which is named only if IsChordSpelling accepts it.
            item.erase(close, 1);
            item.erase(at, 1);
            if (IsChordSpelling(item)) note += "; write the chord as " + item;
        }
    }
    return {note};
}

std::vector<Failure> BlockCountWarnings(const MusicData& music,
                                        std::span<const std::string> lines) {
    std::vector<Failure> warnings;
    for (const MusicBlock& block : music.blocks) {
        // Blocks whose chord list was never read get no warning.
        if (block.chordLine == 0) continue;
        const std::size_t strikes = StrikesOf(block);
        if (block.chordCount == strikes) continue;
        Failure warning{kStatusOk, std::string(kWarningPrefix) + "the block of line " +
                                       std::to_string(block.rulerLine) + " has " +
                                       std::to_string(block.chordCount) + " chords for its " +
                                       std::to_string(strikes) + " strikes."};
        warning.place = {{}, block.chordLine, FirstColumn(lines, block.chordLine)};
        warnings.push_back(std::move(warning));
    }
    return warnings;
}

int FirstPartingLine(const MusicData& music) {
    int last = 0;
    for (const MusicBlock& block : music.blocks) {
        // A block without a chord list is located by its note line, and one with neither line is
        // skipped.
        const int line = block.chordLine != 0 ? block.chordLine : block.noteLine;
        if (line == 0) continue;
        last = line;
        if (block.chordCount != StrikesOf(block)) return line;
    }
    return last;
}
