#include "generators/AutoChords.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

#include "harmony/KeyPools.h"
#include "harmony/Spelling.h"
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
    std::vector<std::string> chords;
};

// Chords are matched to strikes across the whole file, so the first block's list may
// have lent chords to the next block or borrowed some from it. The generated lists
// keep that balance: lent chords follow the new ones, and as many new chords are left
// out as the old block borrowed (every list keeps at least one chord, since an empty
// chord list cannot be written). False when the new block has too few strikes for that.
bool KeepChordBalance(std::vector<LineGroup>& groups, const MusicData& music) {
    const MusicBlock& first = music.blocks.front();
    const long strikes =
        static_cast<long>(std::count(first.strikes.begin(), first.strikes.end(), '+'));
    const long written = static_cast<long>(first.chordCount);
    if (written > strikes) {
        const long total = static_cast<long>(music.chords.size());
        for (long i = std::min(strikes, total); i < std::min(written, total); ++i) {
            groups.back().chords.push_back(music.chords[static_cast<std::size_t>(i)].name);
        }
        return true;
    }
    long borrowed = strikes - written;
    for (auto group = groups.rbegin(); group != groups.rend() && borrowed > 0; ++group) {
        const long spare = static_cast<long>(group->chords.size()) - 1;
        const long dropped = std::clamp<long>(borrowed, 0, spare);
        group->chords.resize(group->chords.size() - static_cast<std::size_t>(dropped));
        borrowed -= dropped;
    }
    return borrowed == 0;
}

LineGroup MakeLineGroup(const AutoChordsSettings& settings,
                        const std::function<std::string()>& drawChord, Random& random) {
    LineGroup group;
    const int bars = settings.geometry.barsPerLine;
    group.ruler.reserve(settings.ruler.size() * static_cast<std::size_t>(bars));
    for (int bar = 0; bar < bars; ++bar) group.ruler += settings.ruler;
    const NoteLengthPool pool = BuildNoteLengthPool(settings.shortSharePercent, random);
    ChordRhythmLine rhythm = MakeChordRhythmLine(pool, bars * settings.columnsPerBar, random);
    group.noteLine = std::move(rhythm.noteLine);
    group.chords.reserve(static_cast<std::size_t>(rhythm.noteCount));
    for (int note = 0; note < rhythm.noteCount; ++note) group.chords.push_back(drawChord());
    return group;
}

bool IsLineNumberOf(const std::vector<std::string>& lines, int number) {
    return number >= 1 && static_cast<std::size_t>(number) <= lines.size();
}

}  // namespace

NoteLengthPool BuildNoteLengthPool(int shortSharePercent, Random& random) {
    const int shortShare = std::clamp(shortSharePercent, 0, static_cast<int>(kNoteLengthPoolSize));
    NoteLengthPool pool;
    for (int i = 0; i < static_cast<int>(kNoteLengthPoolSize); ++i) {
        pool.lengths[static_cast<std::size_t>(i)] =
            i < shortShare ? random.Int(kShortestNote, kLongestShortNote)
                           : random.Int(kLongestShortNote + 1, kLongestNote);
    }
    return pool;
}

ChordRhythmLine MakeChordRhythmLine(const NoteLengthPool& pool, int columns, Random& random) {
    ChordRhythmLine result;
    result.noteLine.assign(static_cast<std::size_t>(std::max(columns, 0)), ' ');
    int position = 0;
    while (position < columns) {
        const int drawn = pool.lengths[random.Index(pool.lengths.size())];
        const int length = std::min(std::max(drawn, 1), columns - position);
        result.noteLine[static_cast<std::size_t>(position)] = '+';
        std::fill_n(result.noteLine.begin() + position + 1, length - 1, '#');
        position += length;
        ++result.noteCount;
        const int grid = kGapGrids[random.Index(kGapGrids.size())];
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
                                               const std::function<std::string()>& drawChord,
                                               Random& random) {
    assert(!music.blocks.empty() && music.blocks.front().noteLine != 0);
    // A rhythm with too few strikes to give back the borrowed chords is drawn again.
    constexpr int kRhythmAttempts = 100;
    std::vector<LineGroup> groups;
    for (int attempt = 0;; ++attempt) {
        if (attempt == kRhythmAttempts) return {};
        groups.clear();
        for (int g = 0; g < settings.geometry.lineGroups; ++g) {
            groups.push_back(MakeLineGroup(settings, drawChord, random));
        }
        if (KeepChordBalance(groups, music)) break;
    }

    const int rulerLine = music.blocks.front().rulerLine;
    const int noteLine = music.blocks.front().noteLine;
    const int chordLine = music.blocks.front().chordLine;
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
            out.push_back(JoinWithCommas(groups.front().chords));
        } else {
            out.push_back(lines[static_cast<std::size_t>(number - 1)]);
        }
        if (number != lastReplaced) continue;
        if (lastReplaced == noteLine) out.push_back(JoinWithCommas(groups.front().chords));
        for (std::size_t g = 1; g < groups.size(); ++g) {
            out.emplace_back();
            out.push_back(std::move(groups[g].ruler));
            out.push_back(std::move(groups[g].noteLine));
            out.push_back(JoinWithCommas(groups[g].chords));
        }
    }
    return out;
}

Expected<std::vector<std::string>> MakeAutoChordsLines(const std::vector<std::string>& lines,
                                                       const ParsedFile& parsed, Random& random) {
    const MusicData& music = parsed.music;
    const Parameters& params = parsed.params;
    if (music.chords.empty() || music.blocks.empty() || music.blocks.front().noteLine == 0) {
        return Failure{kStatusNoValidChords, "No valid chords specified."};
    }
    KeyPoolSettings poolSettings;
    poolSettings.weights = params.chordTypeWeights;
    poolSettings.majorBias = BiasTripleOf(params.majorChordBiasValues);
    poolSettings.minorBias = BiasTripleOf(params.minorChordBiasValues);
    poolSettings.parallelPercent = params.ModalInterchangeChancePercentage;
    // The key is the first chord that sounds: an "N.C." names none.
    const auto keyChord =
        std::find_if(music.chords.begin(), music.chords.end(),
                     [](const NamedChord& chord) { return !chord.chord.IsSilent(); });
    if (keyChord == music.chords.end()) {
        return Failure{kStatusNoValidChords, "No valid chords specified."};
    }
    // A chord the parser accepted always has a root that reads as a key root.
    const std::string keyName = WithPlainAccidentals(keyChord->name);
    std::optional<KeyPools> pools = BuildKeyPools(keyName, poolSettings);
    if (!pools) {
        return FailureAtLine(kStatusInvalidChordName, music.blocks.front().chordLine,
                             "Invalid/blank chord name: " + keyChord->name);
    }
    AutoChordsSettings settings;
    settings.geometry = GeometryForBars(params.AutoChordsNumBars);
    settings.shortSharePercent = params.AutoChordsShortNoteBiasPercent;
    settings.ruler = params.outputRuler;
    settings.columnsPerBar = params.TimeSignature.ColumnsPerBar();
    // +Spelling = key names the chords by the first chord's key.
    const std::optional<SpellingKey> spellingKey = ReadSpellingKey(keyName);
    const SpellingKey* key = spellingKey ? &*spellingKey : nullptr;
    const Spelling spelling = params.spelling;
    const auto drawChord = [&pools, &random, spelling, key] {
        ChordPool& pool = pools->pools[pools->selection[random.Index(kPoolSize)]];
        const PoolPick pick = PickChord(pool, random);
        return RespellChordName(pick.rootName + pick.suffix, spelling, key);
    };
    std::vector<std::string> rewritten =
        RewriteWithAutoChords(lines, music, settings, drawChord, random);
    if (rewritten.empty()) {
        return Failure{kStatusChordCountMismatch,
                       "Number of chords does not match number of notes. (Check your + signs.)"};
    }
    return rewritten;
}
