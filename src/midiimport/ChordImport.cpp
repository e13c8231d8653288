#include "midiimport/ChordImport.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "cmdfile/Grid.h"
#include "harmony/ChordVocabulary.h"
#include "harmony/HeardChord.h"
#include "util/Random.h"

namespace {

constexpr int kBarsPerRulerLine[] = {1, 2, 4};

// "Next unclaimed point" links with path halving: each point is claimed once, so
// claiming ranges costs little more than the number of points.
class UnclaimedPoints {
public:
    explicit UnclaimedPoints(std::size_t count) : next_(count + 1) {
        std::iota(next_.begin(), next_.end(), std::size_t{0});
    }

    // The first unclaimed point at or after `point`; the point count when none is.
    std::size_t From(std::size_t point) {
        while (next_[point] != point) {
            next_[point] = next_[next_[point]];
            point = next_[point];
        }
        return point;
    }
    void Claim(std::size_t point) { next_[point] = point + 1; }

private:
    std::vector<std::size_t> next_;
};

// A group's "+" and "#" characters where the note-position text places them: the text
// is written group after group, so a group that starts before the end of the text
// written so far follows it directly.
struct PlacedChord {
    std::int64_t column = 0;
    std::int64_t length = 0;
};

std::vector<PlacedChord> PlaceChords(const std::vector<ChordGroup>& groups) {
    std::vector<PlacedChord> placed;
    placed.reserve(groups.size());
    std::int64_t textLength = 0;
    for (const ChordGroup& group : groups) {
        const std::int64_t column = std::max<std::int64_t>(textLength, group.startColumn);
        placed.push_back({column, group.endColumn - group.startColumn});
        textLength = column + placed.back().length;
    }
    return placed;
}

void WriteStrike(std::string& piece, std::int64_t from, std::int64_t to) {
    piece[static_cast<std::size_t>(from)] = '+';
    for (std::int64_t column = from + 1; column < to; ++column) {
        piece[static_cast<std::size_t>(column)] = '#';
    }
}

std::string RulerLine(int width, const Metre& metre) {
    const std::string bar = RulerBar(metre);
    std::string ruler;
    for (int count = 0; count < width / metre.ColumnsPerBar(); ++count) ruler += bar;
    return ruler;
}

}  // namespace

int ColumnOfTick(std::uint32_t tick) {
    constexpr std::uint32_t kRoundUpFrom = 8;  // ticks past a column
    return static_cast<int>((std::uint64_t{tick} + (kTicksPerColumn - kRoundUpFrom)) /
                            kTicksPerColumn);
}

std::vector<ImportedNote> PairNotes(const std::vector<MidiNoteEvent>& events) {
    // Walking backwards, the stop seen last for a note is the first one after a start.
    std::array<std::optional<std::uint32_t>, 256> nextStop{};
    std::vector<ImportedNote> notes;
    for (auto event = events.rbegin(); event != events.rend(); ++event) {
        std::optional<std::uint32_t>& stop = nextStop[static_cast<std::size_t>(event->note) & 0xFF];
        if (!event->start) {
            stop = event->tick;
        } else if (stop) {
            const int startColumn = ColumnOfTick(event->tick);
            // A strike shorter than a column still needs its "+"; a stop that lies
            // earlier (a later track starts its times again) is treated the same way.
            const int endColumn = std::max(ColumnOfTick(*stop), startColumn + 1);
            notes.push_back({startColumn, endColumn, event->note});
        }
    }
    std::reverse(notes.begin(), notes.end());
    return notes;
}

std::vector<ChordGroup> GroupChords(const std::vector<ImportedNote>& notes) {
    // Only start columns are ever looked up, so a group's span is the start columns it
    // holds. The first group in creation order that holds a column owns it for good.
    std::vector<int> starts;
    starts.reserve(notes.size());
    for (const ImportedNote& note : notes) starts.push_back(note.startColumn);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    const auto pointOf = [&starts](int column) {
        return static_cast<std::size_t>(std::lower_bound(starts.begin(), starts.end(), column) -
                                        starts.begin());
    };

    constexpr std::size_t kNoGroup = static_cast<std::size_t>(-1);
    std::vector<std::size_t> owner(starts.size(), kNoGroup);
    UnclaimedPoints unclaimed(starts.size());
    std::vector<ChordGroup> groups;
    for (const ImportedNote& note : notes) {
        const std::size_t point = pointOf(note.startColumn);
        if (owner[point] != kNoGroup) {
            groups[owner[point]].notes.push_back(note.note);
            continue;
        }
        groups.push_back({note.startColumn, note.endColumn, {note.note}});
        const std::size_t end = pointOf(note.endColumn);
        for (std::size_t p = unclaimed.From(point); p < end; p = unclaimed.From(p)) {
            owner[p] = groups.size() - 1;
            unclaimed.Claim(p);
        }
    }
    return groups;
}

std::optional<std::string> NameChord(std::vector<int> notes) {
    return HeardChordName(std::move(notes));
}

int RulerWidth(std::int64_t textLength, int columnsPerBar) {
    for (int bars : kBarsPerRulerLine) {
        if (textLength <= bars * columnsPerBar) return bars * columnsPerBar;
    }
    return kBarsPerRulerLine[std::size(kBarsPerRulerLine) - 1] * columnsPerBar;
}

void AppendMusicData(const std::vector<ChordGroup>& groups, const std::vector<std::string>& names,
                     std::vector<std::string>& lines, const Metre& metre) {
    const std::vector<PlacedChord> placed = PlaceChords(groups);
    if (placed.empty()) return;
    const int width =
        RulerWidth(placed.back().column + placed.back().length, metre.ColumnsPerBar());
    const std::string ruler = RulerLine(width, metre);

    std::size_t next = 0;  // the first chord not yet written
    std::int64_t pieceStart = placed.front().column / width * width;
    while (true) {
        const std::int64_t pieceEnd = pieceStart + width;
        std::string piece(static_cast<std::size_t>(width), ' ');
        std::string chordLine;
        const auto addStrike = [&](std::size_t chord, std::int64_t from) {
            const std::int64_t to = std::min(placed[chord].column + placed[chord].length, pieceEnd);
            WriteStrike(piece, from - pieceStart, to - pieceStart);
            if (!chordLine.empty()) chordLine += ", ";
            chordLine += names[chord];
        };
        // Only the chord written last can still sound: the placed chords do not overlap.
        if (next > 0 && placed[next - 1].column + placed[next - 1].length > pieceStart) {
            addStrike(next - 1, pieceStart);
        }
        for (; next < placed.size() && placed[next].column < pieceEnd; ++next) {
            addStrike(next, placed[next].column);
        }
        lines.push_back(ruler);
        lines.push_back(std::move(piece));
        lines.push_back(std::move(chordLine));

        // A piece of silence only is left out.
        if (placed[next - 1].column + placed[next - 1].length > pieceEnd) {
            pieceStart = pieceEnd;
        } else if (next < placed.size()) {
            pieceStart = placed[next].column / width * width;
        } else {
            break;
        }
    }
}

bool FitsImportLength(const std::vector<ChordGroup>& groups) {
    constexpr std::int64_t kMaxColumns = static_cast<std::int64_t>(kMaxImportBars) * kColumnsPerBar;
    for (const ChordGroup& group : groups) {
        if (group.endColumn > kMaxColumns) return false;
    }
    return true;
}

Expected<std::vector<ChordGroup>> ReadChordGroups(std::span<const std::uint8_t> midi,
                                                  std::ostream& console) {
    const std::optional<std::vector<MidiNoteEvent>> events = ReadMidiNotes(midi, console);
    if (!events) return Failure{kStatusInvalidMidiFile, std::string(kInvalidMidiFileText)};
    std::vector<ChordGroup> groups = GroupChords(PairNotes(*events));
    if (groups.empty()) return Failure{kStatusNoMidiChords, "No chords found in MIDI file."};
    if (!FitsImportLength(groups)) {
        return Failure{kStatusMidiTooLong, std::string(kMidiTooLongText)};
    }
    return groups;
}

Expected<std::vector<std::string>> ImportChordLines(const std::vector<ChordGroup>& groups,
                                                    std::vector<std::string> existing,
                                                    Random& random) {
    std::vector<std::string> names;
    names.reserve(groups.size());
    for (const ChordGroup& group : groups) {
        std::optional<std::string> name = NameChord(group.notes);
        if (!name) {
            return Failure{kStatusInvalidMidiChord, "Invalid chord in MIDI file: Chord no. " +
                                                        std::to_string(names.size() + 1)};
        }
        names.push_back(std::move(*name));
    }
    // The limit holds for the chords as they will be written too: placing them one after
    // the other can end later than any one group did.
    const std::vector<PlacedChord> placed = PlaceChords(groups);
    if (!placed.empty() && placed.back().column + placed.back().length >
                               static_cast<std::int64_t>(kMaxImportBars) * kColumnsPerBar) {
        return Failure{kStatusMidiTooLong, std::string(kMidiTooLongText)};
    }
    // Only where the music data begins matters: a file the parser refuses before its
    // first ruler line is kept whole, and the music is appended to it.
    const int firstMusicLine = FindFirstMusicLine(existing, random);
    if (firstMusicLine > 0) {
        existing.resize(std::min(existing.size(), static_cast<std::size_t>(firstMusicLine - 1)));
    }
    AppendMusicData(groups, names, existing);
    return existing;
}
