#include "cmdfile/MusicLines.h"

#include <algorithm>

#include "cmdfile/CommandFile.h"
#include "generators/RandomGroove.h"
#include "render/Melody.h"
#include "util/TextUtil.h"

namespace {

constexpr std::size_t kMaxBarsPerLine = 4;
constexpr int kMaxChordCount = 128;

std::string Numbered(std::string_view before, int lineNumber, std::string_view after) {
    std::string text(before);
    text += std::to_string(lineNumber);
    text += after;
    return text;
}

// A repeat count written as "(k)" at the very end of a chord item. Anything else
// leaves the item whole, so a malformed count is reported as part of the chord name.
int TakeCount(std::string& item) {
    const std::size_t close = item.find(')');
    if (close == std::string::npos || close + 1 != item.size()) return 1;
    if (item.find(')', close + 1) != std::string::npos) return 1;
    const std::size_t open = item.find('(');
    if (open == std::string::npos || open == 0 || open + 1 >= close) return 1;
    int count = 0;
    if (!ParseInt(std::string_view(item).substr(open + 1, close - open - 1), 1, kMaxChordCount,
                  count)) {
        return 1;
    }
    item.erase(open);
    return count;
}

void AppendCount(std::string& text, std::size_t count) {
    text += '(';
    text += std::to_string(count);
    text += ')';
}

}  // namespace

bool IsRulerLine(std::string_view line) {
    if (line.size() >= kOldRuler.size() && line.substr(0, kOldRuler.size()) == kOldRuler)
        return true;
    const std::size_t written = kRuler.size() - 1;
    return line.size() >= written && line.substr(0, written) == kRuler.substr(0, written);
}

Status ReadRulerLine(CommandFile& file, ParseState& state, const std::string& line) {
    const int n = state.lineNumber;
    if (file.music.firstMusicLine == 0) file.music.firstMusicLine = n;
    std::string ruler = line;
    if (ruler.size() % kColumnsPerBar == kColumnsPerBar - 1) ruler += ' ';
    if (ruler.size() % kColumnsPerBar != 0) {
        return file.FailAtLine(kStatusInvalidRuler, n, "Invalid ruler line.");
    }
    const std::size_t bars = ruler.size() / kColumnsPerBar;
    for (std::size_t bar = 1; bar < bars; ++bar) {
        const std::string_view group =
            std::string_view(ruler).substr(bar * kColumnsPerBar, kColumnsPerBar);
        if (group != kRuler && group != kOldRuler) {
            return file.FailAtLine(kStatusInvalidRuler, n, "Invalid ruler line.");
        }
    }
    if (bars > kMaxBarsPerLine) {
        return file.FailAtLine(kStatusTooManyBars, n, "Maximum of 4 bars per line.");
    }
    file.music.barsPerRulerLine.push_back(static_cast<int>(bars));
    file.music.rulerLineNumbers.push_back(n);
    state.rulerLength = ruler.size();
    return kStatusOk;
}

Status ReadNotePositionLine(CommandFile& file, ParseState& state, const std::string& line) {
    const int n = state.lineNumber;
    std::string notes = NormaliseSpaces(line, kStripTrailing);
    state.randomGrooveLine = false;
    if (notes == "RandomGroove") notes = MakeRandomGrooveLine(file, state.randomGrooveLine);
    if (notes.find_first_not_of(" +#") != std::string::npos) {
        return file.Fail(kStatusIllegalNoteCharacter,
                         Numbered("Illegal character in Note Positions line ", n,
                                  ".\nValid characters: +, # and space."));
    }
    const std::size_t first = notes.find_first_not_of(' ');
    if (first == std::string::npos || notes[first] != '+') {
        return file.FailAtLine(kStatusNoteLineMustStartWithPlus, n,
                               "First non-space character must be a plus (+).");
    }
    if (notes.size() > state.rulerLength) {
        return file.FailAtLine(kStatusNoteLineTooLong, n,
                               "Too long - must not exceed length of ruler line.");
    }
    state.noteTotal += static_cast<std::size_t>(std::count(notes.begin(), notes.end(), '+'));
    file.music.noteLines.push_back(std::move(notes));
    file.music.noteLineNumbers.push_back(n);
    file.music.chordLineNumbers.push_back(0);
    file.music.chordsPerList.push_back(0);
    file.music.melodyLines.emplace_back();
    return kStatusOk;
}

Status ReadChordList(CommandFile& file, ParseState& state, const std::string& line) {
    const int n = state.lineNumber;
    if (!file.music.chordLineNumbers.empty()) file.music.chordLineNumbers.back() = n;
    const std::size_t chordsBefore = file.music.chords.size();
    std::vector<std::string> items = SplitAny(NormaliseSpaces(line, kRemoveAll), ",");
    if (state.randomGrooveLine && !items.empty()) {
        const std::string& generated = file.music.noteLines.back();
        AppendCount(items.front(),
                    static_cast<std::size_t>(std::count(generated.begin(), generated.end(), '+')));
    }

    const ChordListPlace place{state.lines, n, state.insertedCount};
    Status status = BeginChordListReplacement(file, state.replacement, place);
    if (status != kStatusOk) return status;

    std::string rebuilt;
    int position = 0;
    for (std::string& item : items) {
        ++position;
        const int count = TakeCount(item);
        std::string_view marker;
        if (!item.empty() && item.front() == '?') {
            item.erase(0, 1);
            if (!file.params.RandomChordReplacementKey.empty()) {
                std::string chord;
                status = ReplaceChordItem(file, state.replacement, place, position, item, chord);
                if (status != kStatusOk) return status;
                item = std::move(chord);
                marker = "?";
            }
        }
        if (!file.ParseChord(item)) {
            return file.FailAtLine(kStatusInvalidChordName, n, "Invalid/blank chord name: " + item);
        }
        file.music.chords.insert(file.music.chords.end(), static_cast<std::size_t>(count), item);
        if (position > 1) rebuilt += ", ";
        rebuilt += marker;
        rebuilt += item;
        if (count > 1) AppendCount(rebuilt, static_cast<std::size_t>(count));
    }
    FinishChordListReplacement(file, state.replacement, place, rebuilt);
    if (!file.music.chordsPerList.empty()) {
        file.music.chordsPerList.back() = static_cast<int>(file.music.chords.size() - chordsBefore);
    }
    return kStatusOk;
}

Status ReadMelodyLine(CommandFile& file, ParseState& state, const std::string& line) {
    std::string melody = NormaliseSpaces(line, kRemoveAll);
    // The renderer takes the k-th value for the k-th note unchecked, so every value must
    // be a plain whole number; a missing value is read as -1 there.
    std::vector<int> values;
    std::string refused;
    if (!ReadMelodyValues(melody, values, &refused)) {
        return file.FailAtLine(kStatusInvalidMelodyValue, state.lineNumber,
                               "Invalid melody value: " + refused);
    }
    if (!file.music.melodyLines.empty()) file.music.melodyLines.back() = std::move(melody);
    return kStatusOk;
}
