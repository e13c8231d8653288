#include "generators/AutoRhythm.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cstddef>

#include "util/Random.h"
#include "util/TextUtil.h"

namespace {

constexpr std::array<int, 6> kBiasLengths = {32, 16, 8, 4, 2, 1};

// Lengths not longer than the grid of the column, each with its weight; a grid the list
// does not hold opens the whole list. Of those, only lengths that fit the room are
// drawn. The list runs from long to short, so the candidates are one tail of it and a
// single uniform draw over that tail equals drawing again until a length fits.
int DrawLength(const std::vector<int>& lengths, int grid, int room, Random& random) {
    auto first = std::find(lengths.begin(), lengths.end(), grid);
    if (first == lengths.end()) first = lengths.begin();
    first =
        std::partition_point(first, lengths.end(), [room](int length) { return length > room; });
    assert(first != lengths.end());
    const auto candidates = static_cast<std::size_t>(lengths.end() - first);
    return *(first + static_cast<std::ptrdiff_t>(random.Index(candidates)));
}

// Fills columns [begin, end) of `line` anew and returns the number of notes written.
int FillSegment(std::string& line, int begin, int end, const AutoRhythmSettings& settings,
                Random& random) {
    int notes = 0;
    bool previousWasNote = false;
    for (int column = begin; column < end;) {
        const int room = end - column;
        const int grid = ColumnAlignment(column);
        const bool chance = column == begin ||
                            static_cast<int>(random.Index(100)) < settings.consecutiveNotePercent;
        const bool note = grid != 1 && (chance || !previousWasNote);
        const int length =
            DrawLength(note ? settings.noteLengths : settings.gapLengths, grid, room, random);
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

AutoRhythmSettings AutoRhythmSettingsFrom(const Parameters& params) {
    AutoRhythmSettings settings;
    settings.noteLengths = ExpandLengthBias(params.AutoRhythmNoteLenBias);
    settings.gapLengths = ExpandLengthBias(params.AutoRhythmGapLenBias);
    settings.consecutiveNotePercent = params.AutoRhythmConsecutiveNoteChancePercentage;
    settings.columnsPerBar = params.TimeSignature.ColumnsPerBar();
    return settings;
}

AutoRhythmLine MakeAutoRhythmLine(std::string_view noteLine, int columns,
                                  const AutoRhythmSettings& settings, Random& random) {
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
        result.noteCounts.push_back(
            FillSegment(result.noteLine, strikes[k], end, settings, random));
    }
    return result;
}

std::vector<std::string> RewriteWithAutoRhythm(const std::vector<std::string>& lines,
                                               const MusicData& music,
                                               const AutoRhythmSettings& settings, Random& random) {
    // What stands at each line number: -1 the line as it was, otherwise the block whose
    // note line (even entries) or chord list (odd entries) it is.
    std::vector<int> replacement(lines.size() + 1, -1);
    std::vector<std::string> newNoteLines(music.blocks.size());
    std::vector<std::string> newChordLines(music.blocks.size());
    std::size_t strike = 0;
    for (std::size_t index = 0; index < music.blocks.size(); ++index) {
        const MusicBlock& block = music.blocks[index];
        // Silent bars stay silent: there is no strike to start a figure from.
        if (block.noteLine == 0 || block.strikes.empty()) continue;
        // A block of a song section in its own metre is as long as its ruler says.
        const int columnsPerBar =
            block.metre ? block.metre->ColumnsPerBar() : settings.columnsPerBar;
        AutoRhythmLine rhythm =
            MakeAutoRhythmLine(block.strikes, block.bars * columnsPerBar, settings, random);
        std::string& chordLine = newChordLines[index];
        for (std::size_t k = 0; k < rhythm.noteCounts.size(); ++k, ++strike) {
            assert(strike < music.chords.size());
            if (k > 0) chordLine += ", ";
            if (strike < music.chords.size()) chordLine += music.chords[strike].name;
            chordLine += '(';
            chordLine += std::to_string(rhythm.noteCounts[k]);
            chordLine += ')';
        }
        newNoteLines[index] = std::move(rhythm.noteLine);

        const auto noteLineNumber = static_cast<std::size_t>(block.noteLine);
        if (noteLineNumber <= lines.size()) {
            replacement[noteLineNumber] = static_cast<int>(2 * index);
        }
        if (block.chordLine >= 1 && static_cast<std::size_t>(block.chordLine) <= lines.size()) {
            replacement[static_cast<std::size_t>(block.chordLine)] =
                static_cast<int>(2 * index + 1);
        }
    }

    std::vector<std::string> out;
    out.reserve(lines.size() + music.blocks.size());
    for (std::size_t number = 1; number <= lines.size(); ++number) {
        const int entry = replacement[number];
        if (entry < 0) {
            out.push_back(lines[number - 1]);
            continue;
        }
        const auto index = static_cast<std::size_t>(entry / 2);
        if (entry % 2 == 1) {
            out.push_back(std::move(newChordLines[index]));
            continue;
        }
        out.push_back(std::move(newNoteLines[index]));
        // A note line the file ended under gets its chord list right after it.
        if (music.blocks[index].chordLine == 0) out.push_back(std::move(newChordLines[index]));
    }
    return out;
}
