#include "cmdfile/MusicLines.h"

#include <algorithm>
#include <optional>

#include "cmdfile/ChordReplacement.h"
#include "cmdfile/Hints.h"
#include "cmdfile/MelodyValues.h"
#include "cmdfile/RandomGroove.h"
#include "util/TextUtil.h"

namespace {

constexpr std::size_t kMaxBarsPerLine = 4;
constexpr int kMaxChordCount = 128;

// A repeat count written as "(k)" at the very end of a chord item: after a name without
// parentheses, or after any spelling the vocabulary reads, parentheses and all
// ("Cm(maj7)(8)"). Anything else leaves the item whole, so a malformed count is reported
// as part of the chord name ("Am(2)(s)").
int TakeCount(std::string& item) {
    if (item.empty() || item.back() != ')') return 1;
    const std::size_t open = item.rfind('(');
    if (open == std::string::npos || open == 0 || open + 2 >= item.size()) return 1;
    int count = 0;
    if (!ParseInt(std::string_view(item).substr(open + 1, item.size() - open - 2), 1,
                  kMaxChordCount, count)) {
        return 1;
    }
    std::string_view before = std::string_view(item).substr(0, open);
    const bool plain = before.find_first_of("()") == std::string_view::npos;
    if (!plain) {
        if (before.front() == '?') before.remove_prefix(1);
        if (!IsChordSpelling(before)) return 1;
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

std::string Numbered(std::string_view before, int lineNumber, std::string_view after) {
    std::string text(before);
    text += std::to_string(lineNumber);
    text += after;
    return text;
}

namespace {

// The first bar of a line that starts like a ruler: up to the next bar start of the new
// form, or through the first bar end of the old form; the whole line when it holds one.
std::string_view FirstRulerBar(std::string_view line) {
    if (line.empty()) return line;
    if (line.front() == '[') {
        const std::size_t end = line.find(']');
        return end == std::string_view::npos ? line : line.substr(0, end + 1);
    }
    return line.substr(0, line.find('$', 1));
}

// A ruler of some metre, even one that is not the file's: the bar a line starts with is
// a whole ruler bar, the last blank of a new-form bar being optional on a line of one bar.
std::optional<Metre> MetreOfFirstBar(std::string_view line) {
    const std::string_view bar = FirstRulerBar(line);
    if (bar.empty() || (bar.front() != '$' && bar.front() != '[')) return std::nullopt;
    if (std::optional<Metre> metre = MetreOfRulerBar(bar)) return metre;
    if (bar.size() == line.size() && bar.size() > 1 && bar.front() == '$') {
        return MetreOfRulerBar(std::string(bar) + ' ');
    }
    return std::nullopt;
}

// The two ruler bars of a metre; common time needs no text built. The views may point
// into the object itself, so it is never copied.
struct RulerBars {
    explicit RulerBars(const Metre& metre) {
        if (metre.IsCommonTime()) return;
        newText = RulerBar(metre);
        oldText = RulerBar(metre, true);
        newBar = newText;
        oldBar = oldText;
    }
    RulerBars(const RulerBars&) = delete;
    RulerBars& operator=(const RulerBars&) = delete;

    std::string newText, oldText;
    std::string_view newBar = kRuler;
    std::string_view oldBar = kOldRuler;
};

}  // namespace

bool IsRulerLine(std::string_view line, const Metre& metre) {
    const RulerBars bars(metre);
    const std::string_view oldBar = bars.oldBar;
    if (line.size() >= oldBar.size() && line.substr(0, oldBar.size()) == oldBar) return true;
    const std::string_view bar = bars.newBar;
    const std::size_t written = bar.size() - 1;
    if (line.size() >= written && line.substr(0, written) == bar.substr(0, written)) return true;
    return MetreOfFirstBar(line).has_value();
}

Status ReadRulerLine(ParseRun& run, const std::string& line) {
    const int n = run.lineNumber;
    MusicData& music = run.file.music;
    if (music.firstMusicLine == 0) music.firstMusicLine = n;
    const Metre metre = run.MetreAt(n);
    const std::size_t columns = static_cast<std::size_t>(metre.ColumnsPerBar());
    const RulerBars rulerBars(metre);
    const std::string_view newBar = rulerBars.newBar;
    const std::string_view oldBar = rulerBars.oldBar;
    const bool ownMetre =
        line.starts_with(oldBar) || line.starts_with(newBar.substr(0, newBar.size() - 1));
    const std::size_t firstBar = FirstRulerBar(line).size();
    if (!ownMetre || (firstBar != columns && firstBar != columns - 1)) {
        if (const std::optional<Metre> other = MetreOfFirstBar(line); other && *other != metre) {
            const std::string inForce =
                run.sectionMetre ? "the section's Time = " : "+TimeSignature = ";
            return run.FailAtLine(kStatusRulerContradictsMetre, n,
                                  "Ruler bars of " + MetreText(*other) + " do not fit " + inForce +
                                      MetreText(metre) + ": a bar of it reads \"" +
                                      std::string(newBar) + "\".");
        }
        if (!ownMetre) return run.FailAtLine(kStatusInvalidRuler, n, "Invalid ruler line.");
    }
    std::string ruler = line;
    if (ruler.size() % columns == columns - 1) ruler += ' ';
    if (ruler.size() % columns != 0) {
        return run.FailAtLine(kStatusInvalidRuler, n, "Invalid ruler line.");
    }
    const std::size_t bars = ruler.size() / columns;
    for (std::size_t bar = 1; bar < bars; ++bar) {
        const std::string_view group = std::string_view(ruler).substr(bar * columns, columns);
        if (group != newBar && group != oldBar) {
            return run.FailAtLine(kStatusInvalidRuler, n, "Invalid ruler line.");
        }
    }
    if (bars > kMaxBarsPerLine) {
        return run.FailAtLine(kStatusTooManyBars, n, "Maximum of 4 bars per line.");
    }
    MusicBlock block;
    block.rulerLine = n;
    block.bars = static_cast<int>(bars);
    block.metre = run.sectionMetre;
    music.blocks.push_back(std::move(block));
    run.rulerLength = ruler.size();
    return kStatusOk;
}

Status ReadNotePositionLine(ParseRun& run, const std::string& line) {
    const int n = run.lineNumber;
    std::string notes = NormaliseSpaces(line, kStripTrailing);
    MusicData& music = run.file.music;
    run.randomGrooveLine = notes == "RandomGroove";
    if (run.randomGrooveLine) {
        notes = MakeRandomGrooveLine(music.blocks.empty() ? 1 : music.blocks.back().bars,
                                     run.random, run.MetreAt(n));
    }
    // A loop rather than find_first_not_of, which searches the set anew for every column.
    if (!std::all_of(notes.begin(), notes.end(),
                     [](char c) { return c == ' ' || c == '+' || c == '#'; })) {
        return run.FailNamingLine(kStatusIllegalNoteCharacter,
                                  Numbered("Illegal character in Note Positions line ", n,
                                           ".\nValid characters: +, # and space."));
    }
    const std::size_t first = notes.find_first_not_of(' ');
    if (first == std::string::npos || notes[first] != '+') {
        return run.FailAtLine(kStatusNoteLineMustStartWithPlus, n,
                              "First non-space character must be a plus (+).");
    }
    if (notes.size() > run.rulerLength) {
        return run.FailAtLine(kStatusNoteLineTooLong, n,
                              "Too long - must not exceed length of ruler line.");
    }
    run.noteTotal += static_cast<std::size_t>(std::count(notes.begin(), notes.end(), '+'));
    if (music.blocks.empty()) music.blocks.emplace_back();
    MusicBlock& block = music.blocks.back();
    block.noteLine = n;
    block.strikes = std::move(notes);
    return kStatusOk;
}

Status ReadRestLine(ParseRun& run) {
    MusicData& music = run.file.music;
    if (music.blocks.empty()) music.blocks.emplace_back();
    MusicBlock& block = music.blocks.back();
    block.noteLine = run.lineNumber;
    block.strikes.clear();
    return kStatusOk;
}

Status ReadChordList(ParseRun& run, const std::string& line) {
    const int n = run.lineNumber;
    MusicData& music = run.file.music;
    MusicBlock* block = music.blocks.empty() ? nullptr : &music.blocks.back();
    if (block != nullptr) block->chordLine = n;
    const std::size_t chordsBefore = music.chords.size();
    std::vector<std::string> items = SplitAny(NormaliseSpaces(line, kRemoveAll), ",");
    // The items as written, blanks kept, for what a refusal explains.
    const std::vector<std::string> writtenItems = SplitAny(line, ",");
    if (run.randomGrooveLine && !items.empty() && block != nullptr) {
        const std::string& generated = block->strikes;
        AppendCount(items.front(),
                    static_cast<std::size_t>(std::count(generated.begin(), generated.end(), '+')));
    }

    Status status = BeginChordListReplacement(run, n);
    if (status != kStatusOk) return status;

    const Parameters& params = run.file.params;
    const bool replacing = !params.RandomChordReplacementKey.empty();
    std::string rebuilt;
    int position = 0;
    Status failedItem = kStatusOk;
    // Where the item stands in the line, for the column of a refused chord; searched
    // after the previous one so that "Am, m" finds the second item's own "m".
    std::size_t searchFrom = 0;
    for (std::string& item : items) {
        ++position;
        const int count = TakeCount(item);
        std::string_view marker;
        std::size_t at = item.empty() ? std::string::npos : line.find(item, searchFrom);
        if (at != std::string::npos) searchFrom = at + item.size();
        if (!item.empty() && item.front() == '?') {
            item.erase(0, 1);
            if (at != std::string::npos) ++at;
            if (replacing) {
                std::string chord;
                status = ReplaceChordItem(run, n, position, item, chord);
                if (status != kStatusOk) return status;
                item = std::move(chord);
                marker = "?";
            }
        }
        auto known = run.chordsRead.find(item);
        if (known == run.chordsRead.end()) {
            const std::optional<ParsedChord> chord = ParseChordName(item, params.OctaveRegister);
            if (!chord) {
                if (at != std::string::npos) run.failureColumn = static_cast<int>(at) + 1;
                run.failureHint = ChordHint(item);
                const std::size_t index = static_cast<std::size_t>(position - 1);
                run.failureNotes = ChordNotes(
                    index < writtenItems.size() ? writtenItems[index] : std::string(), item);
                status =
                    run.FailAtLine(kStatusInvalidChordName, n, "Invalid/blank chord name: " + item);
                if (!run.Collecting()) return status;
                failedItem = status;
                continue;
            }
            known = run.chordsRead.emplace(item, *chord).first;
        }
        music.chords.Append(item, known->second, static_cast<std::size_t>(count));
        // The list as drawn is only ever written when a "?" chord was replaced.
        if (!replacing) continue;
        if (position > 1) rebuilt += ", ";
        rebuilt += marker;
        rebuilt += item;
        if (count > 1) AppendCount(rebuilt, static_cast<std::size_t>(count));
    }
    if (failedItem != kStatusOk) return failedItem;
    FinishChordListReplacement(run, n, rebuilt);
    if (block != nullptr) block->chordCount = music.chords.size() - chordsBefore;
    return kStatusOk;
}

Status ReadMelodyLine(ParseRun& run, const std::string& line) {
    const std::string melody = NormaliseSpaces(line, kRemoveAll);
    // The renderer takes the k-th value for the k-th note, so every value must be a plain
    // whole number.
    std::vector<int> values;
    std::string refused;
    if (!ReadMelodyValues(melody, values, &refused)) {
        return run.FailAtLine(kStatusInvalidMelodyValue, run.lineNumber,
                              "Invalid melody value: " + refused);
    }
    MusicData& music = run.file.music;
    if (!music.blocks.empty()) music.blocks.back().melody = std::move(values);
    return kStatusOk;
}
