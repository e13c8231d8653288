#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cmdfile/Parse.h"
#include "harmony/KeyPools.h"
#include "util/Status.h"

class Random;

// The parser's state for one run over a list of lines, shared by the line readers and
// the "?" chord replacement. Nothing of it outlives the run but `file`.

// Replacement data that lives for one parse.
struct ReplacementState {
    // SYS_RCRHistoryCount as the file gave it, taken at the first chord list (parameter
    // lines never follow music). Every chord list consults up to this many history
    // lines, whatever an earlier list did to the count.
    int startingHistoryCount = 0;
    bool started = false;
    // History lines consulted by the current chord list, nearest first.
    std::vector<std::string> history;
    // The same lines split into their items' chords (HistorySlotChords), once per list.
    std::vector<std::vector<std::string>> historySlots;
    // Items of the current chord list that were replaced.
    int replacedInList = 0;
    // The count a render saves: the largest "history lines found + 1" among the chord
    // lists that had replacements, so a later list without "?" items cannot shorten the
    // history of an earlier one.
    int savedHistoryCount = 0;
    // The key's pools, built at the first chord list of a file with a replacement key.
    std::optional<KeyPools> keyPools;
};

struct ParseRun {
    ParseRun(std::span<const std::string> parsedLines, const ParseOptions& parseOptions,
             Random& engine)
        : lines(parsedLines), options(parseOptions), random(engine) {}

    std::span<const std::string> lines;
    ParseOptions options;
    Random& random;
    ParsedFile file;
    Failure failure;

    int lineNumber = 0;     // of the current line, 1-based
    int insertedCount = 0;  // lines the chord replacement inserted into file.lines
    // file.lines is filled from the first edit on; until then it would only be a copy
    // of `lines` (EditLines).
    bool linesEdited = false;
    std::size_t rulerLength = 0;  // columns of the last ruler line
    std::size_t noteTotal = 0;    // "+" in every note-position line so far
    // The last note-position line was generated from "RandomGroove": its chord list
    // gets a count that covers every strike.
    bool randomGrooveLine = false;
    // The metre of the song section in force, from options.metreChanges; none while the
    // file's +TimeSignature is.
    std::optional<Metre> sectionMetre;
    LineMetres metreChanges;
    std::size_t nextMetreChange = 0;

    // The metre in force at line `n`; lines are asked about in order.
    const Metre& MetreAt(int n) {
        const LineMetres changes = metreChanges;
        while (nextMetreChange < changes.size() && changes[nextMetreChange].first <= n) {
            sectionMetre = changes[nextMetreChange++].second;
        }
        return sectionMetre ? *sectionMetre : file.params.TimeSignature;
    }
    // Keys of song sections for "?" chords, taken up as the chord lists reach them.
    LineKeys keyChanges;
    std::size_t nextKeyChange = 0;
    ReplacementState replacement;
    // Every chord name read so far: a song repeats a few names many times, and the
    // vocabulary is searched once per distinct name. The register cannot change, since
    // parameter lines never follow music.
    std::unordered_map<std::string, ParsedChord> chordsRead;

    // Column of the item a failure is about; 0 for the line's first written character.
    int failureColumn = 0;
    // The line that follows the next failure's message, if any.
    std::string failureHint;
    // The "note: " lines after it.
    std::vector<std::string> failureNotes;

    // Keeps the failure, placed at the current line (and, when collecting, the problem),
    // and returns its code.
    Status Fail(Status code, std::string text) {
        return Keep(Failure{code, std::move(text)}, lineNumber);
    }
    // The same for a message that says its line inside the sentence (Numbered).
    Status FailNamingLine(Status code, std::string text) {
        Failure named{code, std::move(text)};
        named.namesLine = true;
        return Keep(std::move(named), lineNumber);
    }
    // "Line <n>: text" about line `number`.
    Status FailAtLine(Status code, int number, std::string_view text) {
        return Keep(FailureAtLine(code, number, text), number);
    }
    // A failure whose message names no line, placed at one.
    Status FailAtPlace(Status code, int number, std::string text) {
        return Keep(Failure{code, std::move(text)}, number);
    }
    // A failure that belongs to no one line.
    Status FailWholeFile(Status code, std::string text) {
        return Keep(Failure{code, std::move(text)}, 0);
    }
    bool Collecting() const { return options.problems != nullptr; }
    // Makes file.lines the lines read so far, the current one included, before the
    // first edit of them.
    void EditLines() {
        if (linesEdited) return;
        linesEdited = true;
        file.lines.reserve(lines.size() + 1);
        file.lines.assign(lines.begin(),
                          lines.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                              static_cast<std::size_t>(lineNumber), lines.size())));
    }

private:
    Status Keep(Failure kept, int number) {
        int column = failureColumn;
        if (column == 0 && number >= 1 && static_cast<std::size_t>(number) <= lines.size()) {
            const std::string& written = lines[static_cast<std::size_t>(number - 1)];
            const std::size_t first = written.find_first_not_of(" \t");
            column = first == std::string::npos ? 1 : static_cast<int>(first) + 1;
        }
        kept.place.line = number;
        kept.place.column = number == 0 ? 0 : column;
        if (!failureHint.empty()) kept.hints.push_back(std::move(failureHint));
        kept.notes = std::move(failureNotes);
        failureColumn = 0;
        failureHint.clear();
        failureNotes.clear();
        if (options.problems != nullptr) options.problems->push_back(kept);
        failure = std::move(kept);
        return failure.code;
    }
};

// before + the line number + after, for messages that name the line inside a sentence.
std::string Numbered(std::string_view before, int lineNumber, std::string_view after);
