#include "generators/AutoRhythm.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cstddef>

#include "cmdfile/CommandFile.h"
#include "util/Random.h"
#include "util/TextUtil.h"

namespace {

constexpr std::array<int, 6> kBiasLengths = {32, 16, 8, 4, 2, 1};

// Lengths not longer than the grid of the column, each with its weight; a grid the list
// does not hold opens the whole list. Of those, only lengths that fit the room are
// drawn. The list runs from long to short, so the candidates are one tail of it and a
// single uniform draw over that tail equals drawing again until a length fits.
int DrawLength(const std::vector<int>& lengths, int grid, int room) {
    auto first = std::find(lengths.begin(), lengths.end(), grid);
    if (first == lengths.end()) first = lengths.begin();
    first =
        std::partition_point(first, lengths.end(), [room](int length) { return length > room; });
    assert(first != lengths.end());
    const auto candidates = static_cast<std::size_t>(lengths.end() - first);
    return *(first + static_cast<std::ptrdiff_t>(DrawIndex(GlobalRandom(), candidates)));
}

// Fills columns [begin, end) of `line` anew and returns the number of notes written.
int FillSegment(std::string& line, int begin, int end, const AutoRhythmSettings& settings) {
    int notes = 0;
    bool previousWasNote = false;
    for (int column = begin; column < end;) {
        const int room = end - column;
        const int grid = ColumnAlignment(column);
        const bool chance = column == begin || static_cast<int>(DrawIndex(GlobalRandom(), 100)) <
                                                   settings.consecutiveNotePercent;
        const bool note = grid != 1 && (chance || !previousWasNote);
        const int length =
            DrawLength(note ? settings.noteLengths : settings.gapLengths, grid, room);
        const auto at = static_cast<std::size_t>(column);
        if (note) {
            line[at] = '+';
            std::fill_n(line.begin() + column + 1, length - 1, '#');
            ++notes;
        } else {
            std::fill_n(line.begin() + column, length, ' ');
        }
        column += length;
        previousWasNote = note;
    }
    // Only a segment of one odd column gets no note; its strike keeps the one-column
    // note it had, so its chord keeps a count the parser accepts.
    if (notes == 0) {
        line[static_cast<std::size_t>(begin)] = '+';
        notes = 1;
    }
    return notes;
}

}  // namespace

std::vector<int> ExpandLengthBias(std::string_view biasText) {
    std::vector<int> lengths;
    std::size_t index = 0;
    for (const std::string& piece : SplitAny(NormaliseSpaces(biasText, kRemoveAll), ",")) {
        if (index == kBiasLengths.size()) break;
        int weight = 0;
        std::from_chars(piece.data(), piece.data() + piece.size(), weight);
        if (index + 1 == kBiasLengths.size() && weight <= 0) weight = 1;
        lengths.insert(lengths.end(), static_cast<std::size_t>(std::max(weight, 0)),
                       kBiasLengths[index]);
        ++index;
    }
    if (index < kBiasLengths.size()) lengths.push_back(1);
    return lengths;
}

int ColumnAlignment(int column) {
    for (int grid : {32, 16, 8, 4, 2}) {
        if (column % grid == 0) return grid;
    }
    return 1;
}

AutoRhythmLine MakeAutoRhythmLine(std::string_view noteLine, int columns,
                                  const AutoRhythmSettings& settings) {
    AutoRhythmLine result;
    result.noteLine = std::string(noteLine);
    if (result.noteLine.size() < static_cast<std::size_t>(columns)) {
        result.noteLine.resize(static_cast<std::size_t>(columns), ' ');
    }
    std::vector<int> strikes;
    for (std::size_t column = 0; column < result.noteLine.size(); ++column) {
        if (result.noteLine[column] == '+') strikes.push_back(static_cast<int>(column));
    }
    const int lineEnd = static_cast<int>(result.noteLine.size());
    result.noteCounts.reserve(strikes.size());
    for (std::size_t k = 0; k < strikes.size(); ++k) {
        const int end = k + 1 < strikes.size() ? strikes[k + 1] : lineEnd;
        result.noteCounts.push_back(FillSegment(result.noteLine, strikes[k], end, settings));
    }
    return result;
}

std::vector<std::string> RewriteWithAutoRhythm(const std::vector<std::string>& lines,
                                               const MusicData& music,
                                               const AutoRhythmSettings& settings) {
    // What stands at each line number: -1 the line as it was, otherwise the block whose
    // note line (even entries) or chord list (odd entries) it is.
    std::vector<int> replacement(lines.size() + 1, -1);
    std::vector<std::string> newNoteLines(music.noteLines.size());
    std::vector<std::string> newChordLines(music.noteLines.size());
    std::size_t strike = 0;
    for (std::size_t block = 0; block < music.noteLines.size(); ++block) {
        const int bars = block < music.barsPerRulerLine.size() ? music.barsPerRulerLine[block] : 1;
        AutoRhythmLine rhythm =
            MakeAutoRhythmLine(music.noteLines[block], bars * kColumnsPerBar, settings);
        std::string& chordLine = newChordLines[block];
        for (std::size_t k = 0; k < rhythm.noteCounts.size(); ++k, ++strike) {
            assert(strike < music.chords.size());
            if (k > 0) chordLine += ", ";
            if (strike < music.chords.size()) chordLine += music.chords[strike];
            chordLine += '(';
            chordLine += std::to_string(rhythm.noteCounts[k]);
            chordLine += ')';
        }
        newNoteLines[block] = std::move(rhythm.noteLine);

        const auto noteLineNumber = static_cast<std::size_t>(music.noteLineNumbers[block]);
        if (noteLineNumber >= 1 && noteLineNumber <= lines.size()) {
            replacement[noteLineNumber] = static_cast<int>(2 * block);
        }
        const int chordLineNumber =
            block < music.chordLineNumbers.size() ? music.chordLineNumbers[block] : 0;
        if (chordLineNumber >= 1 && static_cast<std::size_t>(chordLineNumber) <= lines.size()) {
            replacement[static_cast<std::size_t>(chordLineNumber)] =
                static_cast<int>(2 * block + 1);
        }
    }

    std::vector<std::string> out;
    out.reserve(lines.size() + music.noteLines.size());
    for (std::size_t number = 1; number <= lines.size(); ++number) {
        const int entry = replacement[number];
        if (entry < 0) {
            out.push_back(lines[number - 1]);
            continue;
        }
        const auto block = static_cast<std::size_t>(entry / 2);
        if (entry % 2 == 1) {
            out.push_back(std::move(newChordLines[block]));
            continue;
        }
        out.push_back(std::move(newNoteLines[block]));
        // A note line the file ended under gets its chord list right after it.
        const int chordLineNumber =
            block < music.chordLineNumbers.size() ? music.chordLineNumbers[block] : 0;
        if (chordLineNumber == 0) out.push_back(std::move(newChordLines[block]));
    }
    return out;
}

Status CommandFile::GenerateAutoRhythm(const std::string& outputName, bool overwrite) {
    if (!overwrite && FileExists(outputName)) {
        return Fail(kStatusOutputExists,
                    OutputExistsText("VORLAX.exe -ar mymidi.txt mymidi_rhythm.txt -o"));
    }
    AutoRhythmSettings settings;
    settings.noteLengths = ExpandLengthBias(params.AutoRhythmNoteLenBias);
    settings.gapLengths = ExpandLengthBias(params.AutoRhythmGapLenBias);
    settings.consecutiveNotePercent = params.AutoRhythmConsecutiveNoteChancePercentage;
    if (!WriteTextLines(RewriteWithAutoRhythm(lines, music, settings), outputName)) {
        return Fail(kStatusWriteFailed, WriteFailedText(outputName));
    }
    return kStatusOk;
}
