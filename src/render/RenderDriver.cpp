#include "render/RenderDriver.h"

#include <algorithm>
#include <optional>

#include "cmdfile/ChordReplacement.h"
#include "render/Arpeggiator.h"
#include "render/Melody.h"
#include "render/SmfWriter.h"
#include "render/Stagger.h"
#include "render/WrittenFileRules.h"
#include "util/Random.h"

namespace {

// Funk strum lets every chord go a little before the next character, for a choppy feel.
constexpr int kFunkReleaseLeadTicks = 3;

int BarsOfLine(const MusicData& music, std::size_t line) {
    if (line < music.barsPerRulerLine.size()) return music.barsPerRulerLine[line];
    const int columns = static_cast<int>(music.noteLines[line].size());
    return std::max(1, (columns + kColumnsPerBar - 1) / kColumnsPerBar);
}

// A start offset may move the first note earlier: without trim the piece then starts one
// bar late so that nothing falls before tick 0.
int StartBar(const Parameters& params) {
    return params.startOffsetActive && params.RandNoteStartOffset != 0 && !params.RandNoteOffsetTrim
               ? 1
               : 0;
}

void FinishMelodyLine(StrikeContext& context, std::size_t line);

// Both walks share this bookkeeping. The counting walk (context null) fills `chords`
// with the file's chord list completed: a "#" after a rest strikes the chord before it
// again, so a copy of that chord takes the next place. The list is built in one pass
// rather than inserted into, which would move every later chord for each such "#". The
// rendering walk strikes and releases. Returns the index of the last strike.
int WalkNoteLines(const MusicData& music, int startBar, std::vector<std::string>& chords,
                  StrikeContext* context) {
    static const std::string kNoChord;
    const bool counting = context == nullptr;
    std::vector<std::string> completed;
    std::size_t nextWritten = 0;
    const std::vector<std::string>& written = music.chords;
    if (counting) completed.reserve(written.size());
    auto chordAt = [&](int index) -> const std::string& {
        const std::vector<std::string>& list = counting ? completed : chords;
        return index >= 0 && static_cast<std::size_t>(index) < list.size()
                   ? list[static_cast<std::size_t>(index)]
                   : kNoChord;
    };
    int strike = -1;
    int chord = -1;
    int bar = startBar;
    for (std::size_t line = 0; line < music.noteLines.size(); ++line) {
        const std::string& text = music.noteLines[line];
        const int firstStep = kColumnsPerBar * bar;
        std::vector<int> melodyValues;
        if (context != nullptr && line < music.melodyLines.size()) {
            // The parser has refused values that are not numbers; what cannot be read
            // counts as no value, like a value missing at the end of the line.
            ReadMelodyValues(music.melodyLines[line], melodyValues);
        }
        std::size_t notesInLine = 0;  // the k-th note takes the k-th "M:" value
        bool sounding = false;
        int soundingChord = -1;
        int soundingMelody = -1;

        auto release = [&](int tick) {
            if (context != nullptr) {
                RenderStrike(*context, soundingMelody, strike, chordAt(soundingChord), sounding,
                             tick);
            }
            sounding = false;
        };
        auto start = [&](int tick) {
            ++strike;
            soundingChord = chord;
            soundingMelody = MelodyValueAt(melodyValues, notesInLine);
            ++notesInLine;
            if (context != nullptr) {
                RenderStrike(*context, soundingMelody, strike, chordAt(chord), sounding, tick);
            }
            sounding = true;
        };

        for (std::size_t column = 0; column < text.size(); ++column) {
            const int tick = kTicksPerColumn * (firstStep + static_cast<int>(column));
            const char c = text[column];
            if (c == '+') {
                ++chord;
                if (counting) {
                    completed.push_back(nextWritten < written.size() ? written[nextWritten++]
                                                                    : kNoChord);
                }
                if (sounding) release(tick);
                start(tick);
            } else if (c == '#') {
                // A "#" before any chord has nothing to repeat: it stays a rest.
                if (sounding || chord < 0) continue;
                if (counting) completed.push_back(chordAt(chord));
                ++chord;
                start(tick);
            } else if (sounding) {
                release(tick);
            }
        }
        if (sounding) {
            release(kTicksPerColumn * (firstStep + static_cast<int>(text.size())));
        }
        if (context != nullptr) {
            FinishMelodyLine(*context, line);
            bar += BarsOfLine(music, line);
        }
    }
    if (counting) {
        completed.insert(completed.end(),
                         written.begin() + static_cast<std::ptrdiff_t>(nextWritten), written.end());
        chords = std::move(completed);
    }
    return strike;
}

void AppendNote(StrikeContext& context, const StrikeMoment& moment, int key, int offset) {
    NoteEvent event;
    event.tick = moment.tick + offset;
    event.key = static_cast<std::uint8_t>(key);
    event.status = moment.isStrike ? kNoteOn : kNoteOff;
    event.strikeIndex = moment.strikeIndex;
    event.velocity = context.humaniser.NoteVelocity();
    context.events.push_back(event);
}

int DrawOffset(const StrikeContext& context, const StrikeMoment& moment) {
    return moment.isStrike ? context.humaniser.StartOffset(moment.strikeIndex)
                           : context.humaniser.EndOffset(moment.strikeIndex);
}

void RenderChord(StrikeContext& context, const StrikeMoment& moment) {
    const Parameters& params = context.params;
    if (params.BassNote) {
        // The offset is drawn even for a bass note too low to sound, so the draws that
        // follow do not depend on the root.
        const int offset = DrawOffset(context, moment);
        if (moment.root >= 12) AppendNote(context, moment, moment.root - 12, offset);
    }
    AppendNote(context, moment, moment.root, DrawOffset(context, moment));
    if (params.RootNoteOnly) return;
    for (const int interval : *moment.intervals) {
        const int key = FoldKey(moment.root + interval, params);
        AppendNote(context, moment, key, DrawOffset(context, moment));
    }
}

// Explicit values are not folded into the register: the written melody sounds where it
// was written. Only a key beyond the MIDI range falls back by octaves.
int ExplicitMelodyKey(int root, int value) {
    const long long key = static_cast<long long>(root) + value;
    if (key <= 127) return static_cast<int>(key);
    return static_cast<int>(key - 12 * ((key - 127 + 11) / 12));
}

void RecordMelodyNote(StrikeContext& context, const StrikeMoment& moment, int value) {
    context.melodyRecord.values.push_back(value);
    context.melodyRecord.chordNames.push_back(*moment.chordName);
}

// The three ways a strike plays a melody instead of its chord; false leaves the chord.
// A release sounds the key its strike chose, so melody notes always end.
bool RenderMelodyStrike(StrikeContext& context, const StrikeMoment& moment) {
    const Parameters& params = context.params;
    if (moment.melodyValue >= 0) {
        if (moment.isStrike) {
            const int value = AdaptToThird(moment.melodyValue, HasMinorThird(*moment.chord));
            context.lastMelodyKey = ExplicitMelodyKey(moment.root, value);
            RecordMelodyNote(context, moment, value);
        }
        // Written notes sound exactly on the grid.
        AppendNote(context, moment, context.lastMelodyKey, 0);
        return true;
    }
    if (!params.AutoMelody && !params.AllMelodyNotes) return false;
    const std::vector<int>& pool =
        MelodyTonePools(moment.chord->suffix, context.file.pentatonicMelodyPools);
    if (pool.empty()) return false;
    if (params.AutoMelody) {
        if (moment.isStrike) {
            const int offset = pool[DrawIndex(GlobalRandom(), pool.size())];
            RecordMelodyNote(context, moment, offset);
            context.lastMelodyKey = FoldKey(moment.root + offset, params);
        }
        AppendNote(context, moment, context.lastMelodyKey, DrawOffset(context, moment));
        return true;
    }
    for (const int offset : DistinctOffsets(pool)) {
        AppendNote(context, moment, FoldKey(moment.root + offset, params),
                   DrawOffset(context, moment));
    }
    return true;
}

// After the second walk has produced the events of one note-position line, a random
// melody adds the line's block to the melody file; the record starts afresh per line.
void FinishMelodyLine(StrikeContext& context, std::size_t line) {
    if (context.params.AutoMelody) {
        const MusicData& music = context.file.music;
        context.melodyFileText +=
            MelodyFileBlock(context.params.outputRuler, BarsOfLine(music, line),
                            music.noteLines[line], context.melodyRecord);
    }
    context.melodyRecord = {};
}

}  // namespace

int FoldKey(int key, const Parameters& params) {
    const int ceiling = params.octaveBaseNote + params.TransposeThreshold;
    while (key > ceiling || key > 127) key -= 12;
    while (key < 0) key += 12;
    return key;
}

void RenderStrike(StrikeContext& context, int melodyValue, int strikeIndex,
                  const std::string& chordName, bool& sounding, int tick) {
    StrikeMoment moment;
    moment.isStrike = !sounding;
    sounding = !sounding;
    moment.melodyValue = melodyValue;
    moment.strikeIndex = strikeIndex;
    moment.tick = tick;
    if (!moment.isStrike && context.params.funkStrumOn) moment.tick -= kFunkReleaseLeadTicks;
    auto [cached, added] = context.chordCache.try_emplace(chordName);
    if (added) {
        if (std::optional<ParsedChord> chord = context.file.ParseChord(chordName)) {
            std::vector<int> intervals = IntervalValues(*chord);
            cached->second = ReadChord{std::move(*chord), std::move(intervals)};
        }
    }
    if (!cached->second) return;
    moment.chordName = &chordName;
    moment.chord = &cached->second->chord;
    moment.intervals = &cached->second->intervals;
    moment.root = FoldKey(moment.chord->rootNote, context.params);
    if (RenderMelodyStrike(context, moment)) return;
    RenderChord(context, moment);
}

RenderedEvents BuildEvents(const CommandFile& file) {
    const int startBar = StartBar(file.params);
    // The counting walk completes a copy of the chord list; the file's own list stays as
    // parsed, so rendering twice gives the same piece.
    std::vector<std::string> chords;
    const int lastStrikeIndex = WalkNoteLines(file.music, startBar, chords, nullptr);
    StrikeContext context{file,        file.params,    Humaniser(file.params, lastStrikeIndex),
                          EventList{}, MelodyRecord{}, 0,
                          std::string{}, {}};
    // A strike and its release of a triad with a bass note: enough for most pieces, so
    // the list rarely has to grow (and copy itself) while it fills.
    context.events.reserve(static_cast<std::size_t>(lastStrikeIndex + 1) * 8);
    WalkNoteLines(file.music, startBar, chords, &context);
    return RenderedEvents{std::move(context.events), lastStrikeIndex,
                          std::move(context.melodyFileText)};
}

void ApplyPostPasses(EventList& events, const Parameters& params) {
    if (params.startOffsetActive || params.endOffsetActive) RepairPairing(events);
    if (params.NoteStagger != 0) ApplyStagger(events, StaggerSettingsFrom(params));
    if (params.Arpeggiator != 0) {
        Arpeggiate(events, {params.Arpeggiator, params.arpStepTicks, params.ArpGatePercent,
                            params.ArpOctaveSteps});
    }
    EnforceWrittenFileRules(events);
}

RenderedEvents RenderEvents(const CommandFile& file) {
    RenderedEvents rendered = BuildEvents(file);
    ApplyPostPasses(rendered.events, file.params);
    return rendered;
}

Bytes RenderMidiBytes(const CommandFile& file) {
    return EncodeSmf(RenderEvents(file).events, file.params.TrackName, file.params.Program);
}

Status CommandFile::CreateMidiFile(const std::string& outputName, bool overwrite) {
    const Status opened = OpenMidiFile(*this, outputName, overwrite);
    if (opened != kStatusOk) return opened;
    // The melody file is named when the render starts, like the moment its melody is drawn.
    const std::string melodyFileName =
        params.AutoMelody ? MelodyFileName(fileName, MakeTimestamp()) : std::string();
    RenderedEvents rendered = RenderEvents(*this);
    eventList = std::move(rendered.events);
    lastStrikeIndex = rendered.lastStrikeIndex;
    const std::string melodyText =
        params.AutoMelody ? MelodyFileHeader(melodyFileName) + rendered.melodyFileText : "";
    if (params.AutoMelody && !WriteFileAtomically(melodyFileName, melodyText)) {
        return Fail(kStatusWriteFailed, WriteFailedText(melodyFileName));
    }
    if (!WriteFileAtomically(outputName, EncodeSmf(eventList, params.TrackName, params.Program))) {
        return Fail(kStatusWriteFailed, WriteFailedText(outputName));
    }
    // With random chord replacement the command file takes its history count here,
    // after the MIDI file is safely written.
    return SaveReplacementHistory(*this);
}
