#include "render/RenderDriver.h"

#include <algorithm>
#include <optional>

#include "cmdfile/ChordReplacement.h"
#include "render/SmfWriter.h"
#include "render/Stagger.h"
#include "render/WrittenFileRules.h"

namespace {

// Funk strum lets every chord go a little before the next character, for a choppy feel.
constexpr int kFunkReleaseLeadTicks = 3;

// The melody branches (an explicit "M:" value, +AutoMelody, +AllMelodyNotes) take a
// strike instead of its chord and answer true. Until they exist every strike plays its
// chord.
bool RenderMelodyStrike(StrikeContext&, const StrikeMoment&) {
    return false;
}

// Called after the second walk has produced the events of one note-position line; the
// melody file takes the line's record here.
void FinishMelodyLine(StrikeContext& context, std::size_t) {
    context.melodyRecord = {};
}

// The "M:" values of a note-position line; a value that is not a number counts as none.
std::vector<int> ReadMelodyValues(const std::string& melodyLine) {
    std::vector<int> values;
    if (melodyLine.size() < 2 || melodyLine.compare(0, 2, "M:") != 0) return values;
    for (const std::string& item : SplitAny(std::string_view(melodyLine).substr(2), ",")) {
        int value = -1;
        if (!ParseInt(item, -1000000, 1000000, value)) value = -1;
        values.push_back(value);
    }
    return values;
}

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

// Both walks share this bookkeeping. The counting walk (context null) inserts the
// repeated chord of a "#" after a rest into `chords`; the rendering walk strikes and
// releases. Returns the index of the last strike.
int WalkNoteLines(const MusicData& music, int startBar, std::vector<std::string>& chords,
                  StrikeContext* context) {
    static const std::string kNoChord;
    auto chordAt = [&chords](int index) -> const std::string& {
        return index >= 0 && static_cast<std::size_t>(index) < chords.size()
                   ? chords[static_cast<std::size_t>(index)]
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
            melodyValues = ReadMelodyValues(music.melodyLines[line]);
        }
        std::size_t notesInLine = 0;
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
            soundingMelody = notesInLine < melodyValues.size() ? melodyValues[notesInLine] : -1;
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
                if (sounding) release(tick);
                start(tick);
            } else if (c == '#') {
                // A "#" before any chord has nothing to repeat: it stays a rest.
                if (sounding || chord < 0) continue;
                if (context == nullptr) {
                    chords.insert(
                        chords.begin() + std::min<std::ptrdiff_t>(
                                             chord + 1, static_cast<std::ptrdiff_t>(chords.size())),
                        std::string(chordAt(chord)));
                }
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
    for (const int interval : IntervalValues(*moment.chord)) {
        const int key = FoldKey(moment.root + interval, params);
        AppendNote(context, moment, key, DrawOffset(context, moment));
    }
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
    const std::optional<ParsedChord> chord = context.file.ParseChord(chordName);
    if (!chord) return;
    moment.chordName = &chordName;
    moment.chord = &*chord;
    moment.root = FoldKey(chord->rootNote, context.params);
    if (RenderMelodyStrike(context, moment)) return;
    RenderChord(context, moment);
}

RenderedEvents BuildEvents(const CommandFile& file) {
    const int startBar = StartBar(file.params);
    std::vector<std::string> chords = file.music.chords;
    const int lastStrikeIndex = WalkNoteLines(file.music, startBar, chords, nullptr);
    StrikeContext context{file, file.params, Humaniser(file.params, lastStrikeIndex), {}, {}, 0};
    WalkNoteLines(file.music, startBar, chords, &context);
    return RenderedEvents{std::move(context.events), lastStrikeIndex};
}

void ApplyPostPasses(EventList& events, const Parameters& params) {
    if (params.startOffsetActive || params.endOffsetActive) RepairPairing(events);
    if (params.NoteStagger != 0) ApplyStagger(events, StaggerSettingsFrom(params));
    // The arpeggiator runs here, on the staggered list, when its mode is not 0.
    EnforceWrittenFileRules(events);
}

RenderedEvents RenderEvents(const CommandFile& file) {
    RenderedEvents rendered = BuildEvents(file);
    ApplyPostPasses(rendered.events, file.params);
    return rendered;
}

Bytes RenderMidiBytes(const CommandFile& file) {
    return EncodeSmf(RenderEvents(file).events, file.params.TrackName);
}

Status CommandFile::CreateMidiFile(const std::string& outputName, bool overwrite) {
    const Status opened = OpenMidiFile(*this, outputName, overwrite);
    if (opened != kStatusOk) return opened;
    RenderedEvents rendered = RenderEvents(*this);
    eventList = std::move(rendered.events);
    lastStrikeIndex = rendered.lastStrikeIndex;
    if (!WriteFileAtomically(outputName, EncodeSmf(eventList, params.TrackName))) {
        return Fail(kStatusWriteFailed, WriteFailedText(outputName));
    }
    // With random chord replacement the command file takes its history count here,
    // after the MIDI file is safely written.
    return SaveReplacementHistory(*this);
}
