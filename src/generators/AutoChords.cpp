#include "generators/AutoChords.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

#include "cmdfile/CommandFile.h"
#include "harmony/KeyPools.h"
#include "util/Random.h"
#include "util/TextUtil.h"

namespace {

constexpr int kShortestNote = 4;
constexpr int kLongestShortNote = 16;
constexpr int kLongestNote = 32;

// A note is followed by a rest up to the next eighth (4/11), quarter (6/11) or half
// note (1/11), unless it already ends on that grid.
constexpr std::array<int, 11> kGapGrids = {4, 4, 4, 4, 8, 8, 8, 8, 8, 8, 16};

struct LineGroup {
    std::string ruler;
    std::string noteLine;
    std::string chordLine;
};

LineGroup MakeLineGroup(const AutoChordsSettings& settings,
                        const std::function<std::string()>& drawChord) {
    LineGroup group;
    const int bars = settings.geometry.barsPerLine;
    group.ruler.reserve(settings.ruler.size() * static_cast<std::size_t>(bars));
    for (int bar = 0; bar < bars; ++bar) group.ruler += settings.ruler;
    const NoteLengthPool pool = BuildNoteLengthPool(settings.shortSharePercent);
    ChordRhythmLine rhythm = MakeChordRhythmLine(pool, bars * kColumnsPerBar);
    group.noteLine = std::move(rhythm.noteLine);
    for (int note = 0; note < rhythm.noteCount; ++note) {
        if (note > 0) group.chordLine += ", ";
        group.chordLine += drawChord();
    }
    return group;
}

bool IsLineNumberOf(const std::vector<std::string>& lines, int number) {
    return number >= 1 && static_cast<std::size_t>(number) <= lines.size();
}

}  // namespace

NoteLengthPool BuildNoteLengthPool(int shortSharePercent) {
    ReseedFromDevice(RhythmRandom());
    const int shortShare = std::clamp(shortSharePercent, 0, static_cast<int>(kNoteLengthPoolSize));
    NoteLengthPool pool;
    for (int i = 0; i < static_cast<int>(kNoteLengthPoolSize); ++i) {
        pool.lengths[static_cast<std::size_t>(i)] =
            i < shortShare ? DrawInt(RhythmRandom(), kShortestNote, kLongestShortNote)
                           : DrawInt(RhythmRandom(), kLongestShortNote + 1, kLongestNote);
    }
    return pool;
}

ChordRhythmLine MakeChordRhythmLine(const NoteLengthPool& pool, int columns) {
    ChordRhythmLine result;
    result.noteLine.assign(static_cast<std::size_t>(std::max(columns, 0)), ' ');
    int position = 0;
    while (position < columns) {
        const int drawn = pool.lengths[DrawIndex(RhythmRandom(), pool.lengths.size())];
        const int length = std::min(std::max(drawn, 1), columns - position);
        result.noteLine[static_cast<std::size_t>(position)] = '+';
        std::fill_n(result.noteLine.begin() + position + 1, length - 1, '#');
        position += length;
        ++result.noteCount;
        const int grid = kGapGrids[DrawIndex(RhythmRandom(), kGapGrids.size())];
        if (position % grid != 0) position = std::min(columns, (position / grid + 1) * grid);
    }
    return result;
}

AutoChordsGeometry GeometryForBars(int numBars) {
    if (numBars <= 4) return {std::max(numBars, 1), 1};
    return {4, numBars / 4};
}

std::vector<std::string> RewriteWithAutoChords(const std::vector<std::string>& lines,
                                               const MusicData& music,
                                               const AutoChordsSettings& settings,
                                               const std::function<std::string()>& drawChord) {
    assert(!music.noteLineNumbers.empty() && !music.rulerLineNumbers.empty());
    std::vector<LineGroup> groups;
    groups.reserve(static_cast<std::size_t>(settings.geometry.lineGroups));
    for (int g = 0; g < settings.geometry.lineGroups; ++g) {
        groups.push_back(MakeLineGroup(settings, drawChord));
    }

    const int rulerLine = music.rulerLineNumbers.front();
    const int noteLine = music.noteLineNumbers.front();
    const int chordLine = music.chordLineNumbers.empty() ? 0 : music.chordLineNumbers.front();
    // The further groups follow the first group's chord list, or its note line when
    // the file ended before a chord list.
    const int lastReplaced = IsLineNumberOf(lines, chordLine) ? chordLine : noteLine;

    std::vector<std::string> out;
    out.reserve(lines.size() + 4 * groups.size());
    for (int number = 1; number <= static_cast<int>(lines.size()); ++number) {
        if (number == rulerLine) {
            out.push_back(std::move(groups.front().ruler));
        } else if (number == noteLine) {
            out.push_back(std::move(groups.front().noteLine));
        } else if (number == chordLine) {
            out.push_back(std::move(groups.front().chordLine));
        } else {
            out.push_back(lines[static_cast<std::size_t>(number - 1)]);
        }
        if (number != lastReplaced) continue;
        if (lastReplaced == noteLine) out.push_back(std::move(groups.front().chordLine));
        for (std::size_t g = 1; g < groups.size(); ++g) {
            out.emplace_back();
            out.push_back(std::move(groups[g].ruler));
            out.push_back(std::move(groups[g].noteLine));
            out.push_back(std::move(groups[g].chordLine));
        }
    }
    return out;
}

Status CommandFile::GenerateAutoChords(const std::string& outputName, bool overwrite) {
    if (!overwrite && FileExists(outputName)) {
        return Fail(kStatusOutputExists,
                    OutputExistsText("VORLAX.exe -ac mymidi.txt mymidi_ac.txt -o"));
    }
    replacementActive = false;
    if (music.chords.empty() || music.noteLineNumbers.empty() || music.rulerLineNumbers.empty()) {
        return Fail(kStatusNoValidChords, "No valid chords specified.");
    }
    // A chord the parser accepted always has a root that reads as a key root.
    if (!BuildKeyPools(music.chords.front())) {
        const int chordLine = music.chordLineNumbers.empty() ? 0 : music.chordLineNumbers.front();
        return FailAtLine(kStatusInvalidChordName, chordLine,
                          "Invalid/blank chord name: " + music.chords.front());
    }
    AutoChordsSettings settings;
    settings.geometry = GeometryForBars(params.AutoChordsNumBars);
    settings.shortSharePercent = params.AutoChordsShortNoteBiasPercent;
    settings.ruler = params.outputRuler;
    const auto drawChord = [this] {
        ChordPool& pool = keyPools.pools[keyPools.selection[DrawIndex(GlobalRandom(), kPoolSize)]];
        const PoolPick pick = PickChord(pool);
        return pick.rootName + pick.suffix;
    };
    if (!WriteTextLines(RewriteWithAutoChords(lines, music, settings, drawChord), outputName)) {
        return Fail(kStatusWriteFailed, WriteFailedText(outputName));
    }
    return kStatusOk;
}
