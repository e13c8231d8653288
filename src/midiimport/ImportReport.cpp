/*
 * Turns what the import left out and what it could only approximate into lines for the user. Each
 * count is written with thousands separators by GroupedCount, and Skipped picks the singular or
 * plural words from the count. LeftOutLines reads the LeftOut tallies; ApproximationLines walks
 * the analysed spans and, when verbose, lists each approximated one by bar:beat, its sounding keys
 * and the chord taken.
 */
#include "midiimport/ImportReport.h"

#include <string_view>

#include "harmony/ChordVocabulary.h"

namespace {

struct KindWords {
    std::string_view one;
    std::string_view many;
};

// In the order of SkippedKind.
constexpr KindWords kKindWords[] = {
    {"key pressure message", "key pressure messages"},
    {"control change", "control changes"},
    {"program change", "program changes"},
    {"channel pressure message", "channel pressure messages"},
    {"pitch bend", "pitch bends"},
    {"system exclusive message", "system exclusive messages"},
};
// Keeps the table and SkippedKind the same length, so a new kind without its words fails to
// compile.
static_assert(std::size(kKindWords) == kSkippedKindCount);

// Positions assume four beats of 96 ticks to the bar, whatever metre the file is in.
constexpr std::uint32_t kTicksPerBeat = 96;
constexpr std::uint32_t kBeatsPerBar = 4;

// `note` is appended directly after the noun, so it carries its own leading space.
std::string Skipped(std::size_t count, const KindWords& words, std::string_view note = "") {
    return "Skipped " + GroupedCount(count) + " " +
           std::string(count == 1 ? words.one : words.many) + std::string(note);
}

}  // namespace

std::string GroupedCount(std::size_t count) {
    const std::string digits = std::to_string(count);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit followed by a multiple of three digits: "1204" gets one
        // at i = 1, giving "1,204".
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::vector<std::string> LeftOutLines(const LeftOut& leftOut) {
    std::vector<std::string> lines;
    if (leftOut.drumNotes > 0) {
        lines.push_back(Skipped(leftOut.drumNotes, {"drum note", "drum notes"}, " (channel 10)"));
    }
    if (leftOut.notesNotChosen > 0) {
        lines.push_back(
            Skipped(leftOut.notesNotChosen, {"note of the tracks and channels not chosen",
                                             "notes of the tracks and channels not chosen"}));
    }
    for (std::size_t kind = 0; kind < kSkippedKindCount; ++kind) {
        if (leftOut.messages[kind] == 0) continue;
        // Only the control-change line says that the pedal was used, and only when it was.
        const bool pedal = leftOut.sustainPedalUsed &&
                           kind == static_cast<std::size_t>(SkippedKind::ControlChange);
        lines.push_back(Skipped(leftOut.messages[kind], kKindWords[kind],
                                pedal ? " (sustain pedal used as note length)" : ""));
    }
    return lines;
}

std::string KeyText(int key) {
    // Octaves count from -2: key 60 gives 60 / 12 - 2 = 3, so "C3", and key 0 is "C-2".
    return std::string(FlatNameOfPitchClass(key % 12)) + std::to_string(key / 12 - 2);
}

std::vector<std::string> ApproximationLines(const std::vector<ChordSpan>& spans, bool verbose) {
    std::size_t approximated = 0;
    std::size_t chords = 0;
    std::vector<std::string> details;
    for (const ChordSpan& span : spans) {
        if (!span.chord) continue;
        ++chords;
        if (!span.approximated) continue;
        ++approximated;
        if (!verbose) continue;
        // For example, a span starting at tick 1000 is beat 10, written as "3:3".
        const std::uint32_t beat = span.start / kTicksPerBeat;
        std::string line = "  " + std::to_string(beat / kBeatsPerBar + 1) + ":" +
                           std::to_string(beat % kBeatsPerBar + 1) + " ";
        for (std::size_t key = 0; key < span.keys.size(); ++key) {
            if (!span.keys[key]) continue;
            line += ' ';
            line += KeyText(static_cast<int>(key));
        }
        details.push_back(line + " -> " + ChordName(*span.chord));
    }
    // Rests are counted in neither total, and even in verbose mode nothing is reported without an
    // approximation.
    if (approximated == 0) return {};
    std::vector<std::string> lines = {"Approximated " + GroupedCount(approximated) + " of " +
                                      GroupedCount(chords) + (chords == 1 ? " chord" : " chords") +
                                      ": their notes fit no chord, the nearest was taken" +
                                      (verbose ? ":" : " (--verbose lists them).")};
    lines.insert(lines.end(), details.begin(), details.end());
    return lines;
}
