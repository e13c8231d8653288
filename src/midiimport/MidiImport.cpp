#include "midiimport/MidiImport.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <sstream>

#include "cmdfile/Grid.h"
#include "cmdfile/MusicLines.h"
#include "cmdfile/Parse.h"
#include "harmony/ChordVocabulary.h"
#include "harmony/Spelling.h"
#include "midiimport/ChordImport.h"
#include "midiimport/HeardNotes.h"
#include "midiimport/ImportReport.h"
#include "midiimport/MidiReader.h"
#include "midiimport/SmfTracks.h"
#include "util/Random.h"
#include "util/TextUtil.h"

namespace {

constexpr std::uint8_t kDrumChannel = 9;  // channel 10 as players count
constexpr int kBarsPerBlock = 4;

ImportOutcome Failed(Status code, std::string text) {
    ImportOutcome outcome;
    outcome.code = code;
    outcome.failure = std::move(text);
    return outcome;
}

bool Chosen(const std::vector<int>& chosen, int number) {
    return chosen.empty() || std::find(chosen.begin(), chosen.end(), number) != chosen.end();
}

// The notes the options ask for, minus the drums, and what was left out.
struct Selection {
    std::vector<std::size_t> tracks;  // indexes of the chosen tracks
    std::set<int> tracksWithNotes;
    std::set<int> channelsWithNotes;
    std::optional<std::uint32_t> firstNote;  // where the chosen music starts
    LeftOut leftOut;
};

bool Keeps(const SmfNote& note, const ImportOptions& options) {
    return note.channel != kDrumChannel && Chosen(options.channels, note.channel + 1);
}

Selection Select(const SmfFile& smf, const ImportOptions& options) {
    Selection selection;
    selection.leftOut.messages = smf.skipped;
    for (std::size_t t = 0; t < smf.tracks.size(); ++t) {
        const bool trackChosen = Chosen(options.tracks, static_cast<int>(t) + 1);
        if (trackChosen) selection.tracks.push_back(t);
        for (const SmfNote& note : smf.tracks[t].notes) {
            if (!note.start) continue;
            if (note.channel == kDrumChannel) {
                ++selection.leftOut.drumNotes;
            } else if (!trackChosen || !Keeps(note, options)) {
                ++selection.leftOut.notesNotChosen;
            } else {
                selection.tracksWithNotes.insert(static_cast<int>(t));
                selection.channelsWithNotes.insert(note.channel);
                if (!selection.firstNote || note.tick < *selection.firstNote) {
                    selection.firstNote = note.tick;
                }
            }
        }
    }
    return selection;
}

// The name with its root and slash bass in the flat spelling every imported name has.
std::string FlatSpelled(std::string_view name) {
    std::string out;
    const auto respell = [&out](std::string_view text) -> std::size_t {
        std::size_t length = text.size() >= 2 && (text[1] == '#' || text[1] == 'b') ? 2 : 1;
        std::optional<int> pitchClass = PitchClassByName(text.substr(0, length));
        if (!pitchClass && length == 2) pitchClass = PitchClassByName(text.substr(0, length = 1));
        if (!pitchClass) return 0;
        out += FlatNameOfPitchClass(*pitchClass);
        return length;
    };
    const std::size_t root = respell(name);
    const std::size_t slash = name.find('/', root);
    if (slash == std::string_view::npos) return out + std::string(name.substr(root));
    out += name.substr(root, slash + 1 - root);
    const std::size_t bass = respell(name.substr(slash + 1));
    return out + std::string(name.substr(slash + 1 + bass));
}

std::string NameOf(const ChordSpan& span) {
    return span.name.empty() ? ChordName(*span.chord) : span.name;
}

// The chord a marker of the file names where a chord starts on `column`: the marker in
// force there, when its text is a chord name, respelled as the import spells. A file this
// program wrote with chord markers thus comes back with the chords as written, whatever
// the voicing made of them.
std::optional<std::string> MarkedChord(const std::vector<SmfMarker>& markers, int column) {
    const auto after = std::upper_bound(
        markers.begin(), markers.end(), column,
        [](int c, const SmfMarker& marker) { return c < ColumnOfTick(marker.tick); });
    if (after == markers.begin()) return std::nullopt;
    const std::string& text = std::prev(after)->text;
    if (!ParseChordName(text, "3")) return std::nullopt;
    return FlatSpelled(text);
}

// The spans with the chords the file's markers name: a marker naming a chord starts that
// chord where the music sounds, so a band file this program wrote comes back with its
// chords as written, whatever its bass and voicings made of them. Humanised timing moves
// notes a little off their marker: a change that close to one is heard at the marker,
// with the chord it leads into.
std::vector<ChordSpan> NamedByMarkers(const std::vector<ChordSpan>& spans,
                                      const std::vector<SmfMarker>& markers) {
    const bool anyChord = std::any_of(markers.begin(), markers.end(), [](const SmfMarker& m) {
        return ParseChordName(m.text, "3").has_value();
    });
    if (!anyChord) return spans;
    constexpr std::uint32_t kNear = kTicksPerColumn;
    const auto firstAfter = [&markers](std::uint32_t tick) {
        return std::upper_bound(
            markers.begin(), markers.end(), tick,
            [](std::uint32_t t, const SmfMarker& marker) { return t < marker.tick; });
    };
    std::vector<ChordSpan> named;
    std::vector<std::optional<std::uint32_t>> markedAt;  // the naming marker's tick, per span
    for (const ChordSpan& span : spans) {
        if (!span.chord) {
            named.push_back(span);
            markedAt.emplace_back();
            continue;
        }
        for (std::uint32_t from = span.start; from < span.end;) {
            const auto next = firstAfter(
                from + std::min(kNear, std::numeric_limits<std::uint32_t>::max() - from));
            ChordSpan piece = span;
            piece.start = from;
            piece.end = next == markers.end() ? span.end : std::min(span.end, next->tick);
            markedAt.emplace_back();
            if (next != markers.begin() && ParseChordName(std::prev(next)->text, "3")) {
                piece.name = FlatSpelled(std::prev(next)->text);
                piece.approximated = false;
                markedAt.back() = std::prev(next)->tick;
            }
            named.push_back(std::move(piece));
            from = named.back().end;
        }
    }
    for (std::size_t i = 1; i < named.size(); ++i) {
        if (!markedAt[i]) continue;
        const std::uint32_t at = *markedAt[i];
        ChordSpan& before = named[i - 1];
        ChordSpan& span = named[i];
        const bool near = at + kNear >= span.start && at <= span.start + kNear;
        if (!near || at >= span.end || at <= before.start) continue;
        if (before.end == span.start) {
            before.end = at;
        } else if (at < before.end) {
            continue;
        }
        span.start = at;
    }
    return named;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The chord import as it always was, for one part whose groups all have names; nothing
// when a group has none.
std::optional<ImportOutcome> ImportNoteGroups(const SmfFile& smf, const Selection& selection,
                                              const ImportOptions& options, const Metre& metre) {
    std::vector<HeardNote> notes;
    if (smf.format == 0) {
        // Keys as written, the way this import always read its own files.
        std::vector<SmfNote> messages;
        for (std::size_t t : selection.tracks) {
            for (const SmfNote& note : smf.tracks[t].notes) {
                if (Keeps(note, options)) messages.push_back(note);
            }
        }
        notes = PairInFileOrder(messages, 0);
    } else if (!selection.tracksWithNotes.empty()) {
        const auto track = static_cast<std::size_t>(*selection.tracksWithNotes.begin());
        for (const HeardNote& note : HearTrack(smf.tracks[track], 0)) {
            if (note.channel != kDrumChannel && Chosen(options.channels, note.channel + 1)) {
                notes.push_back(note);
            }
        }
    }
    const std::vector<ChordGroup> groups = GroupStrikes(notes);
    std::optional<ImportOutcome> outcome;
    if (groups.empty()) {
        outcome = Failed(kStatusNoMidiChords, "No chords found in MIDI file.");
    } else if (!FitsImportLength(groups)) {
        outcome = Failed(kStatusMidiTooLong, std::string(kMidiTooLongText));
    } else {
        std::vector<std::string> names;
        names.reserve(groups.size());
        for (const ChordGroup& group : groups) {
            std::optional<std::string> name = MarkedChord(smf.markers, group.startColumn);
            if (!name) name = NameChord(group.notes);
            if (!name) return std::nullopt;
            names.push_back(std::move(*name));
        }
        outcome.emplace();
        AppendMusicData(groups, names, outcome->music, metre);
        for (std::size_t i = 0; i < groups.size(); ++i) {
            outcome->chords.push_back(
                {static_cast<std::uint32_t>(groups[i].startColumn * kTicksPerColumn), names[i]});
        }
    }
    // A format 0 file reports its other messages one by one on the console, as it
    // always has; a format 1 file counts them.
    LeftOut leftOut = selection.leftOut;
    if (smf.format == 0) {
        std::ostringstream console;
        for (const SmfTrack& track : smf.tracks) {
            for (const std::uint8_t status : track.otherChannelStatuses) {
                console << "Unrecognised Event Type: " << std::bitset<8>(status) << "\n";
            }
        }
        outcome->console = console.str();
        leftOut.messages = {};
    } else {
        leftOut.sustainPedalUsed = smf.sustainPedalMessages > 0;
    }
    outcome->diagnostics = Joined(LeftOutLines(leftOut));
    return outcome;
}

ImportOutcome ImportByAnalysis(const SmfFile& smf, const Selection& selection,
                               const ImportOptions& options, const Metre& metre) {
    std::vector<HeardNote> notes;
    for (std::size_t t : selection.tracks) {
        for (const HeardNote& note : HearTrack(smf.tracks[t], static_cast<std::uint16_t>(t))) {
            if (note.channel != kDrumChannel && Chosen(options.channels, note.channel + 1)) {
                notes.push_back(note);
            }
        }
    }
    const std::vector<ChordSpan> spans =
        NamedByMarkers(AnalyseHarmony(std::move(notes)), smf.markers);
    if (spans.empty()) return Failed(kStatusNoMidiChords, "No chords found in MIDI file.");
    constexpr std::int64_t kMaxColumns = std::int64_t{kMaxImportBars} * kColumnsPerBar;
    if (ColumnOfTick(spans.back().end) > kMaxColumns) {
        return Failed(kStatusMidiTooLong, std::string(kMidiTooLongText));
    }

    ImportOutcome outcome;
    outcome.analysed = true;
    outcome.music = LayOutBars(spans, metre);
    for (const ChordSpan& span : spans) {
        if (span.chord) outcome.chords.push_back({span.start, NameOf(span)});
    }
    // The part that plays is named by its track; a file whose playing tracks have no
    // names is named by its title, the name of its first track.
    for (const int t : selection.tracksWithNotes) {
        outcome.trackName = SafeTrackName(smf.tracks[static_cast<std::size_t>(t)].name);
        if (!outcome.trackName.empty()) break;
    }
    if (outcome.trackName.empty() && !smf.tracks.empty()) {
        outcome.trackName = SafeTrackName(smf.tracks.front().name);
    }
    LeftOut leftOut = selection.leftOut;
    leftOut.sustainPedalUsed = smf.sustainPedalMessages > 0;
    std::vector<std::string> report = LeftOutLines(leftOut);
    const std::vector<std::string> approximations = ApproximationLines(spans, options.verbose);
    report.insert(report.end(), approximations.begin(), approximations.end());
    outcome.diagnostics = Joined(report);
    return outcome;
}

// A strike of the laid-out music, on columns from the start of the piece.
struct Strike {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::string name;
};

std::vector<Strike> StrikesOf(const std::vector<ChordSpan>& spans) {
    std::vector<Strike> strikes;
    // The strike before ends where the next span starts; one left without a column is
    // dropped, its span too short to write.
    const auto endLastAt = [&strikes](std::int64_t column) {
        if (strikes.empty() || strikes.back().end <= column) return;
        strikes.back().end = column;
        if (strikes.back().end <= strikes.back().start) strikes.pop_back();
    };
    for (const ChordSpan& span : spans) {
        const std::int64_t start = ColumnOfTick(span.start);
        const std::int64_t end = std::max<std::int64_t>(ColumnOfTick(span.end), start + 1);
        endLastAt(start);
        if (!span.chord) continue;
        std::string name = NameOf(span);
        if (!strikes.empty() && strikes.back().name == name && strikes.back().end == start) {
            strikes.back().end = end;
        } else {
            strikes.push_back({start, end, std::move(name)});
        }
    }
    return strikes;
}

std::string BarsComment(int firstBar, int lastBar) {
    return firstBar == lastBar
               ? "# bar " + std::to_string(firstBar)
               : "# bars " + std::to_string(firstBar) + "-" + std::to_string(lastBar);
}

// The metre a command file can hold for the time signature in force where the music
// starts: 4/4 when the file gives none or one no command file can hold.
Metre MetreOf(const TempoMap& tempo, std::uint32_t start) {
    const std::optional<Metre> metre = tempo.MetreAt(start);
    if (!metre) return {};
    return ReadMetre(MetreText(*metre)).value_or(Metre{});
}

int Hundredths(std::uint32_t micros) {
    return static_cast<int>((6'000'000'000LL + micros / 2) / micros);
}

// The tempo where the music starts, unless it is the 120 beats a minute every player
// assumes without one: a command file then needs no +Tempo.
int TempoOf(const TempoMap& tempo, std::uint32_t start) {
    constexpr std::uint32_t kPlayersTempo = 500000;
    const std::optional<std::uint32_t> micros = tempo.MicrosecondsPerQuarterAt(start);
    if (!micros || *micros == kPlayersTempo) return 0;
    const int hundredths = Hundredths(*micros);
    return ReadTempo(TempoText(hundredths)) ? hundredths : 0;
}

std::string BarOf(std::uint32_t tick, const Metre& metre) {
    return std::to_string(tick / static_cast<std::uint32_t>(metre.TicksPerBar()) + 1);
}

// What the file says of time that the command file cannot keep.
std::string TimeReport(const TempoMap& tempo, const Metre& metre, std::uint32_t start) {
    std::string report;
    const std::optional<Metre> first = tempo.MetreAt(start);
    if (first && !ReadMetre(MetreText(*first))) {
        report +=
            "The file is in " + MetreText(*first) + ": its music is written in bars of 4/4.\n";
    }
    for (const auto& [tick, change] : tempo.MetreChangesAfter(start)) {
        report += "The time signature changes to " + MetreText(change) + " in bar " +
                  BarOf(tick, metre) + ": the music is written in bars of " + MetreText(metre) +
                  " throughout.\n";
    }
    if (const auto change = tempo.TempoChangeAfter(start)) {
        report += "The tempo changes in bar " + BarOf(change->first, metre) +
                  ": only the first tempo, " +
                  TempoText(Hundredths(*tempo.MicrosecondsPerQuarterAt(start))) +
                  " beats a minute, is kept.\n";
    }
    return report;
}

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t length = byte < 0x80           ? 1
                                   : (byte >> 5) == 0x6  ? 2
                                   : (byte >> 4) == 0xE  ? 3
                                   : (byte >> 3) == 0x1E ? 4
                                                         : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

// The music that follows is in `metre`: a +TimeSignature line of the kept lines says
// so, or, for a metre other than 4/4, one is added after them.
void SetTimeSignatureLine(std::vector<std::string>& lines, const Metre& metre) {
    const std::string line = "+TimeSignature=" + MetreText(metre);
    for (std::string& kept : lines) {
        if (NormaliseSpaces(kept, kRemoveAll).starts_with("+TimeSignature=")) {
            kept = line;
            return;
        }
    }
    if (metre.IsCommonTime()) return;
    if (!lines.empty() && !NormaliseSpaces(lines.back(), kRemoveAll).empty()) lines.emplace_back();
    lines.push_back(line);
    lines.emplace_back();
}

}  // namespace

std::vector<std::string> LayOutBars(const std::vector<ChordSpan>& spans, const Metre& metre) {
    const std::vector<Strike> strikes = StrikesOf(spans);
    std::vector<std::string> lines;
    if (strikes.empty()) return lines;
    const std::int64_t columnsPerBar = metre.ColumnsPerBar();
    const std::string rulerBar = RulerBar(metre);
    std::string rulerBlock;  // the ruler of a whole block
    for (int bar = 0; bar < kBarsPerBlock; ++bar) rulerBlock += rulerBar;
    const std::int64_t lastColumn = strikes.back().end;
    const auto bars = static_cast<int>((lastColumn + columnsPerBar - 1) / columnsPerBar);
    std::size_t next = 0;  // the first strike not yet written
    for (int firstBar = 1; firstBar <= bars; firstBar += kBarsPerBlock) {
        const int lastBar = std::min(bars, firstBar + kBarsPerBlock - 1);
        const std::int64_t from = std::int64_t{firstBar - 1} * columnsPerBar;
        const std::int64_t to = std::int64_t{lastBar} * columnsPerBar;
        std::string notes(static_cast<std::size_t>(to - from), ' ');
        std::string chords;
        const auto write = [&](const Strike& strike, std::int64_t at) {
            const std::int64_t until = std::min(strike.end, to);
            notes[static_cast<std::size_t>(at - from)] = '+';
            // A chord held for thousands of bars fills every block it sounds in.
            if (until > at + 1) {
                std::fill_n(notes.begin() + (at + 1 - from), until - at - 1, '#');
            }
            if (!chords.empty()) chords += ", ";
            chords += strike.name;
        };
        // A chord sounding into the block is struck again at its start.
        if (next > 0 && strikes[next - 1].end > from) write(strikes[next - 1], from);
        for (; next < strikes.size() && strikes[next].start < to; ++next) {
            write(strikes[next], strikes[next].start);
        }
        // Silent bars are written too, so that the bars after them keep their place.
        lines.push_back(BarsComment(firstBar, lastBar) + (chords.empty() ? ": silent" : ""));
        if (lastBar - firstBar + 1 == kBarsPerBlock) {
            lines.push_back(rulerBlock);
        } else {
            std::string ruler;
            for (int bar = firstBar; bar <= lastBar; ++bar) ruler += rulerBar;
            lines.push_back(std::move(ruler));
        }
        if (chords.empty()) {
            lines.emplace_back(kRestLine);
            continue;
        }
        lines.push_back(std::move(notes));
        lines.push_back(std::move(chords));
    }
    return lines;
}

std::string SafeTrackName(std::string_view name) {
    std::string text;
    if (IsUtf8(name)) {
        text = std::string(name);
    } else {
        for (const char c : name) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x80) {
                text += c;
            } else {
                text += static_cast<char>(0xC0 | (byte >> 6));
                text += static_cast<char>(0x80 | (byte & 0x3F));
            }
        }
    }
    std::string safe;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // "=" would end the value; "(#" and "#)" open and close comment blocks.
        if (byte < 0x20 || byte == 0x7F || c == '=') {
            if (!safe.empty() && safe.back() != ' ') safe += ' ';
            continue;
        }
        // The reader looks for the marks with the blanks taken out, so "( #" is one too.
        const std::size_t lastMark = safe.find_last_not_of(' ');
        const char before = lastMark == std::string::npos ? '\0' : safe[lastMark];
        if (c == '#' && before == '(') continue;
        if (c == ')' && before == '#') safe.erase(lastMark);
        if (c == ' ' && (safe.empty() || safe.back() == ' ')) continue;
        safe += c;
    }
    while (!safe.empty() && safe.back() == ' ') safe.pop_back();
    return safe;
}

ImportOutcome ImportMidi(std::span<const std::uint8_t> file, const ImportOptions& options) {
    const std::optional<SmfFile> smf = ReadSmf(file);
    if (!smf) return Failed(kStatusInvalidMidiFile, std::string(kInvalidMidiFileText));
    if (smf->format == 2) return Failed(kStatusInvalidMidiFile, std::string(kFormat2Text));
    for (const int track : options.tracks) {
        if (track < 1 || static_cast<std::size_t>(track) > smf->tracks.size()) {
            return Failed(kStatusNoMidiChords,
                          "No track " + std::to_string(track) + " in this MIDI file: it has " +
                              std::to_string(smf->tracks.size()) +
                              (smf->tracks.size() == 1 ? " track." : " tracks."));
        }
    }
    const Selection selection = Select(*smf, options);
    const bool onePart =
        selection.tracksWithNotes.size() <= 1 && selection.channelsWithNotes.size() <= 1;
    const std::uint32_t start = selection.firstNote.value_or(0);
    const Metre metre = MetreOf(smf->tempo, start);
    std::optional<ImportOutcome> outcome;
    if (!options.analyse && onePart) outcome = ImportNoteGroups(*smf, selection, options, metre);
    if (!outcome) outcome = ImportByAnalysis(*smf, selection, options, metre);
    if (outcome->code == kStatusOk) {
        outcome->metre = metre;
        outcome->tempoHundredths = TempoOf(smf->tempo, start);
        outcome->diagnostics += TimeReport(smf->tempo, metre, start);
    }
    return *outcome;
}

std::string WhereNotesAre(std::span<const std::uint8_t> file) {
    const std::optional<SmfFile> smf = ReadSmf(file);
    if (!smf) return {};
    std::string where;
    for (std::size_t track = 0; track < smf->tracks.size(); ++track) {
        std::array<std::size_t, 16> starts{};
        for (const SmfNote& note : smf->tracks[track].notes) {
            if (note.start) ++starts[note.channel & 0x0F];
        }
        for (std::size_t channel = 0; channel < starts.size(); ++channel) {
            if (starts[channel] == 0) continue;
            where += where.empty() ? "notes are on channel " : ", channel ";
            where += std::to_string(channel + 1) + " in track " + std::to_string(track + 1) + " (" +
                     std::to_string(starts[channel]) +
                     (starts[channel] == 1 ? " note)" : " notes)");
        }
    }
    return where;
}

namespace {

// Whether the command file's parameters ask for chord names in the spelling of the key.
bool AsksForKeySpelling(std::span<const std::string> parameterLines) {
    constexpr std::string_view kParameter = "+Spelling=";
    for (const std::string& line : parameterLines) {
        const std::string compact = NormaliseSpaces(line, kRemoveAll);
        if (!compact.starts_with(kParameter)) continue;
        return EditDistance(std::string_view(compact).substr(kParameter.size()), "key", true) == 0;
    }
    return false;
}

bool IsChordListLine(std::string_view line) {
    if (line.empty() || line.front() == '$' || line.front() == '[' || line.front() == '#') {
        return false;
    }
    if (line == "Rest" || line.starts_with("M:")) return false;
    return line.find_first_not_of("+# ") != std::string_view::npos;
}

// The key the chords of the music lines most likely stand in: the major or minor key whose
// tonal profile (Krumhansl and Kessler) best matches how long each pitch class sounds in
// them. The tonic's name is the one key signatures use (F# minor, but Gb major).
std::optional<SpellingKey> EstimateKey(std::span<const std::string> music) {
    std::array<double, 12> weight{};
    for (const std::string& line : music) {
        if (!IsChordListLine(line)) continue;
        for (const std::string& piece : SplitAny(NormaliseSpaces(line, kRemoveAll), ",")) {
            std::string name = piece;
            double count = 1.0;
            if (const std::size_t open = name.rfind('('); open != std::string::npos && open > 0) {
                int times = 0;
                if (name.back() == ')' &&
                    ParseInt(std::string_view(name).substr(open + 1, name.size() - open - 2), 1,
                             1000, times)) {
                    count = times;
                    name.erase(open);
                }
            }
            const std::optional<ParsedChord> chord = ParseChordName(name, "3");
            if (!chord || chord->IsSilent()) continue;
            const int root = chord->rootNote % 12;
            weight[static_cast<std::size_t>(root)] += count;
            for (const int interval : chord->Intervals()) {
                weight[static_cast<std::size_t>((root + interval) % 12)] += count;
            }
        }
    }
    static constexpr std::array<double, 12> kMajor = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09,
                                                      2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
    static constexpr std::array<double, 12> kMinor = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53,
                                                      2.54, 4.75, 3.98, 2.69, 3.34, 3.17};
    static constexpr std::array<std::string_view, 12> kMajorNames = {
        "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    static constexpr std::array<std::string_view, 12> kMinorNames = {
        "C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};
    double best = 0.0;
    std::string_view bestName;
    for (std::size_t tonic = 0; tonic < 12; ++tonic) {
        for (const bool minor : {false, true}) {
            const std::array<double, 12>& profile = minor ? kMinor : kMajor;
            double score = 0.0;
            for (std::size_t pc = 0; pc < 12; ++pc) {
                score += weight[(tonic + pc) % 12] * profile[pc];
            }
            if (score > best) {
                best = score;
                bestName = minor ? kMinorNames[tonic] : kMajorNames[tonic];
            }
        }
    }
    if (bestName.empty()) return std::nullopt;
    return ReadSpellingKey(bestName);
}

// The music lines with every chord named in the spelling of the key they estimate.
void SpellByEstimatedKey(std::vector<std::string>& music) {
    const std::optional<SpellingKey> key = EstimateKey(music);
    if (!key) return;
    for (std::string& line : music) {
        if (!IsChordListLine(line)) continue;
        std::string spelled;
        for (const std::string& piece : SplitAny(line, ",")) {
            const std::size_t first = piece.find_first_not_of(' ');
            if (!spelled.empty()) spelled += ',';
            if (first == std::string::npos) {
                spelled += piece;
                continue;
            }
            spelled += piece.substr(0, first);
            spelled +=
                RespellChordName(std::string_view(piece).substr(first), Spelling::Key, &*key);
        }
        line = std::move(spelled);
    }
}

}  // namespace

std::vector<std::string> PlaceImportedMusic(const ImportOutcome& outcome,
                                            std::optional<std::vector<std::string>> existing,
                                            Random& random) {
    std::vector<std::string> lines;
    if (existing) {
        lines = std::move(*existing);
        // Only where the music data begins matters: a file the parser refuses before its
        // first ruler line is kept whole, and the music is appended to it.
        const int firstMusicLine = FindFirstMusicLine(lines, random);
        if (firstMusicLine > 0) {
            lines.resize(std::min(lines.size(), static_cast<std::size_t>(firstMusicLine - 1)));
        }
        SetTimeSignatureLine(lines, outcome.metre);
    } else {
        if (!outcome.trackName.empty()) lines.push_back("+TrackName=" + outcome.trackName);
        if (!outcome.metre.IsCommonTime()) {
            lines.push_back("+TimeSignature=" + MetreText(outcome.metre));
        }
        if (outcome.tempoHundredths != 0) {
            lines.push_back("+Tempo=" + TempoText(outcome.tempoHundredths));
        }
        if (!lines.empty()) lines.emplace_back();
    }
    const std::size_t musicStart = lines.size();
    lines.insert(lines.end(), outcome.music.begin(), outcome.music.end());
    if (AsksForKeySpelling(std::span<const std::string>(lines).first(musicStart))) {
        std::vector<std::string> music(lines.begin() + static_cast<std::ptrdiff_t>(musicStart),
                                       lines.end());
        SpellByEstimatedKey(music);
        std::copy(music.begin(), music.end(),
                  lines.begin() + static_cast<std::ptrdiff_t>(musicStart));
    }
    return lines;
}
