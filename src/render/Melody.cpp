/*
 * Serves the melody tone pools of each chord type, built once from the chord table into a
 * function-local static, and adapts written melody values to a chord's third. It also builds the
 * melody file's text: its name from the command file's name and a timestamp, a track-name header,
 * and one block per note-position line.
 */
#include "render/Melody.h"

#include <algorithm>
#include <array>

#include "cmdfile/MusicLines.h"
#include "util/TextUtil.h"

namespace {

// Built once from the chord table: only the choice of widened or not varies per render.
struct MelodyPools {
    std::array<std::vector<int>, kChordTypeCount> base;
    std::array<std::vector<int>, kChordTypeCount> widened;

    // Each widened pool is the base pool plus two copies of each tone its widening lists. A row
    // with neither widening gets an unchanged copy of its base pool.
    MelodyPools() {
        for (std::size_t i = 0; i < kChordTypeCount; ++i) {
            const ChordTypeRow& row = kChordTypes[i];
            const std::span<const int> pool = row.melodyPool.View();
            base[i].assign(pool.begin(), pool.end());
            widened[i] = base[i];
            std::vector<int> tones;
            if (row.widening == PentatonicWidening::Major) tones = {2, 9, 2, 9};
            if (row.widening == PentatonicWidening::Minor) tones = {5, 10, 5, 10};
            widened[i].insert(widened[i].end(), tones.begin(), tones.end());
        }
    }
};

// Built on the first call and shared by every later one.
const MelodyPools& Pools() {
    static const MelodyPools pools;
    return pools;
}

}  // namespace

const std::vector<int>& MelodyTonePools(std::string_view suffix, bool widened) {
    // A static empty pool, so the returned reference stays valid when no row has the suffix.
    static const std::vector<int> empty;
    for (const ChordTypeRow& type : kChordTypes) {
        if (type.suffix == suffix) return MelodyTonePools(type, widened);
    }
    return empty;
}

const std::vector<int>& MelodyTonePools(const ChordTypeRow& type, bool widened) {
    const std::size_t i = ChordTypeIndex(type);
    return widened ? Pools().widened[i] : Pools().base[i];
}

// Keeps each first occurrence and drops repeats: {0, 0, 7, 4, 0} gives {0, 7, 4}.
std::vector<int> DistinctOffsets(const std::vector<int>& pool) {
    std::vector<int> distinct;
    for (int offset : pool) {
        if (std::find(distinct.begin(), distinct.end(), offset) == distinct.end()) {
            distinct.push_back(offset);
        }
    }
    return distinct;
}

bool HasMinorThird(const ParsedChord& chord) {
    // A chord with no intervals counts as not minor.
    return !chord.Intervals().empty() && chord.Intervals().front() == 3;
}

// 9 over a minor third gives 10, 10 over a major third gives 9, and 7 stays 7 either way.
int AdaptToThird(int value, bool minorThird) {
    constexpr std::array<std::pair<int, int>, 3> kMajorToMinor = {{{2, 3}, {4, 5}, {9, 10}}};
    for (const auto& [major, minor] : kMajorToMinor) {
        if (minorThird && value == major) return minor;
        if (!minorThird && value == minor) return major;
    }
    return value;
}

std::string MelodyFileName(std::string_view commandFileName, std::string_view timestamp) {
    std::string name(commandFileName);
    std::string insert(1, '_');
    insert += timestamp;
    // Only the file's own name is searched: a "." in a folder name ("../song") would
    // otherwise put the melody file into a folder that does not exist.
    const std::size_t slash = name.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = name.rfind('.');
    // With timestamp T, "song.cmd" gives "song_T.cmd". In "../song" the only dot lies before the
    // file-name part, so the result is "../song_T.txt".
    if (dot == std::string::npos || dot < nameStart) return name + insert + ".txt";
    name.insert(dot, insert);
    return name;
}

std::string MelodyFileHeader(std::string_view melodyFileName) {
    const std::size_t slash = melodyFileName.find_last_of("/\\");
    const std::string_view bare =
        slash == std::string_view::npos ? melodyFileName : melodyFileName.substr(slash + 1);
    return "+TrackName = " + std::string(bare) + "\n\n";
}

std::string MelodyFileBlock(std::string_view rulerText, int bars, std::string_view noteLine,
                            const std::vector<int>& values,
                            const std::vector<std::string>& chordNames) {
    std::string block;
    // All the bars' rulers go on one line, one copy per bar.
    for (int bar = 0; bar < bars; ++bar) block += rulerText;
    block += "\n";
    // Silent bars keep their place in the record as they do in the command file.
    if (noteLine.empty()) {
        block += kRestLine;
        block += "\n\n";
        return block;
    }
    block += noteLine;
    block += "\n";
    // The chord names line comes before the "M:" line holding the values.
    block += JoinWithCommas(chordNames);
    block += "\nM: ";
    block += JoinNumbers(values);
    block += "\n\n";
    return block;
}
