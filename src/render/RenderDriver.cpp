#include "render/RenderDriver.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>

#include "harmony/Voicing.h"
#include "render/Arpeggiator.h"
#include "render/Band.h"
#include "render/Humanisation.h"
#include "render/Melody.h"
#include "render/MetreMap.h"
#include "render/SmfWriter.h"
#include "render/Stagger.h"
#include "render/Swing.h"
#include "render/WrittenFileRules.h"
#include "util/Memory.h"
#include "util/Random.h"

namespace {

// The root and every interval of the largest chord type.
constexpr std::size_t kMaxChordKeys = 1 + IntervalList{}.values.size();

// Funk strum lets every chord go a little before the next character, for a choppy feel.
constexpr int kFunkReleaseLeadTicks = 3;

// A start offset may move the first note earlier: without trim the piece then starts one
// bar late so that nothing falls before tick 0.
int StartBar(const Parameters& params) {
    return params.startOffsetActive && params.RandNoteStartOffset != 0 && !params.RandNoteOffsetTrim
               ? 1
               : 0;
}

// The melody values and chord names of the strikes of the current note-position line,
// for the melody file.
struct MelodyRecord {
    std::vector<int> values;
    std::vector<std::string> chordNames;
};

// What every strike reads and appends to while the strikes are rendered.
struct StrikeContext {
    const ParsedFile& file;
    const Parameters& params;
    Random& random;
    Humaniser humaniser;
    EventList events;
    MelodyRecord melodyRecord;
    int lastMelodyKey = 0;       // the release of a melody note sounds this key
    std::string melodyFileText;  // the blocks of the lines walked so far
    // Every mode but root: the layouts planned for the piece, and the one sounding now,
    // which its release sounds again.
    ChordVoicer voicer;
    VoicedChord soundingVoicing;
};

// One moment of a note: its strike (sounding goes from false to true) or its release
// (true to false).
struct StrikeMoment {
    int melodyValue = -1;  // an explicit "M:" value, or below 0 for none
    int strikeIndex = 0;
    bool isStrike = true;
    int tick = 0;
    const NamedChord* chord = nullptr;
    int root = 0;  // already folded
};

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

// A slash chord: the chord's keys with the named note lowest. A chord tone of that pitch
// class leaves its place (an inversion); the note sounds at the nearest key below the
// lowest key left. The bass note doubles it an octave lower, and a root-only chord
// plays it instead of the root.
void RenderSlashChord(StrikeContext& context, const StrikeMoment& moment) {
    const Parameters& params = context.params;
    const ParsedChord& chord = moment.chord->chord;
    const int bassClass = chord.bassPitchClass;
    SmallList<kMaxChordKeys> upper;
    auto keep = [&](int key) {
        if (key % 12 != bassClass) upper.Push(key);
    };
    keep(moment.root);
    for (const int interval : chord.Intervals()) keep(FoldKey(moment.root + interval, params));
    int lowest = moment.root;
    if (upper.count > 0) lowest = *std::min_element(upper.View().begin(), upper.View().end());
    int bass = lowest - 1 - (((lowest - 1 - bassClass) % 12) + 12) % 12;
    if (bass < 0) bass += 12;
    if (params.BassNote) {
        const int offset = DrawOffset(context, moment);
        if (bass >= 12) AppendNote(context, moment, bass - 12, offset);
    }
    AppendNote(context, moment, bass, DrawOffset(context, moment));
    if (params.RootNoteOnly) return;
    for (const int key : upper.View())
        AppendNote(context, moment, key, DrawOffset(context, moment));
}

// A chord laid out by the voicer. Its release sounds the keys its strike chose.
void RenderVoicedChord(StrikeContext& context, const StrikeMoment& moment) {
    const Parameters& params = context.params;
    if (moment.isStrike) {
        if (const VoicedChord* planned =
                context.voicer.Voiced(static_cast<std::size_t>(moment.strikeIndex))) {
            context.soundingVoicing = *planned;
        }
    }
    const VoicedChord& voiced = context.soundingVoicing;
    if (params.BassNote) {
        const int offset = DrawOffset(context, moment);
        if (voiced.bassNote >= 0) AppendNote(context, moment, voiced.bassNote, offset);
    }
    if (params.RootNoteOnly) {
        AppendNote(context, moment, voiced.rootKey, DrawOffset(context, moment));
        return;
    }
    for (const int key : voiced.keys.View())
        AppendNote(context, moment, key, DrawOffset(context, moment));
}

void RenderChord(StrikeContext& context, const StrikeMoment& moment) {
    const Parameters& params = context.params;
    if (params.Voicing != VoicingMode::Root) {
        RenderVoicedChord(context, moment);
        return;
    }
    if (moment.chord->chord.HasBass()) {
        RenderSlashChord(context, moment);
        return;
    }
    if (params.BassNote) {
        // The offset is drawn even for a bass note too low to sound, so the draws that
        // follow do not depend on the root.
        const int offset = DrawOffset(context, moment);
        if (moment.root >= 12) AppendNote(context, moment, moment.root - 12, offset);
    }
    AppendNote(context, moment, moment.root, DrawOffset(context, moment));
    if (params.RootNoteOnly) return;
    for (const int interval : moment.chord->chord.Intervals()) {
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
    context.melodyRecord.chordNames.push_back(moment.chord->name);
}

// The three ways a strike plays a melody instead of its chord; false leaves the chord.
// A release sounds the key its strike chose, so melody notes always end.
bool RenderMelodyStrike(StrikeContext& context, const StrikeMoment& moment) {
    const Parameters& params = context.params;
    const ParsedChord& chord = moment.chord->chord;
    if (moment.melodyValue >= 0) {
        if (moment.isStrike) {
            const int value = AdaptToThird(moment.melodyValue, HasMinorThird(chord));
            context.lastMelodyKey = ExplicitMelodyKey(moment.root, value);
            RecordMelodyNote(context, moment, value);
        }
        // Written notes sound exactly on the grid.
        AppendNote(context, moment, context.lastMelodyKey, 0);
        return true;
    }
    if (!params.AutoMelody && !params.AllMelodyNotes) return false;
    const std::vector<int>& pool = MelodyTonePools(*chord.type, params.melodyPoolsWidened);
    if (pool.empty()) return false;
    if (params.AutoMelody) {
        if (moment.isStrike) {
            const int offset = pool[context.random.Index(pool.size())];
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

// Appends the events of one strike or release of `chord` at `tick` and flips `sounding`.
// A strike without a chord, or with "N.C.", sounds nothing.
void RenderStrike(StrikeContext& context, int melodyValue, int strikeIndex, const NamedChord* chord,
                  bool& sounding, int tick) {
    StrikeMoment moment;
    moment.isStrike = !sounding;
    sounding = !sounding;
    moment.melodyValue = melodyValue;
    moment.strikeIndex = strikeIndex;
    moment.tick = tick;
    if (!moment.isStrike && context.params.funkStrumOn) moment.tick -= kFunkReleaseLeadTicks;
    if (chord == nullptr || chord->chord.IsSilent()) return;
    moment.chord = chord;
    moment.root = FoldKey(chord->chord.rootNote, context.params);
    if (RenderMelodyStrike(context, moment)) return;
    if (context.params.melodyOnly) return;
    RenderChord(context, moment);
}

// After the events of one note-position line, a random melody adds the line's block to
// the melody file; the record starts afresh per line.
void FinishMelodyLine(StrikeContext& context, const MusicBlock& block) {
    if (context.params.AutoMelody) {
        context.melodyFileText +=
            MelodyFileBlock(context.params.outputRuler, block.bars, block.strikes,
                            context.melodyRecord.values, context.melodyRecord.chordNames);
    }
    context.melodyRecord = {};
}

// Walks the note-position lines and strikes and releases every note.
void RenderStrikes(StrikeContext& context, const std::vector<int>& strikeChords, int startBar) {
    const MusicData& music = context.file.music;
    auto chordOf = [&](int strike) -> const NamedChord* {
        if (strike < 0 || static_cast<std::size_t>(strike) >= strikeChords.size()) return nullptr;
        const int index = strikeChords[static_cast<std::size_t>(strike)];
        return index < 0 ? nullptr : &music.chords[static_cast<std::size_t>(index)];
    };
    int strike = -1;
    const Metre& fileMetre = context.params.TimeSignature;
    // Bars of a section in another metre are as long as its ruler says.
    std::int64_t blockStep = std::int64_t{fileMetre.ColumnsPerBar()} * startBar;
    for (const MusicBlock& block : music.blocks) {
        if (block.noteLine == 0) continue;
        const std::string& text = block.strikes;
        const int firstStep = static_cast<int>(blockStep);
        blockStep += std::int64_t{block.metre.value_or(fileMetre).ColumnsPerBar()} * block.bars;
        std::size_t notesInLine = 0;  // the k-th note takes the k-th "M:" value
        bool sounding = false;
        int soundingStrike = -1;
        int soundingMelody = -1;
        auto release = [&](int tick) {
            RenderStrike(context, soundingMelody, strike, chordOf(soundingStrike), sounding, tick);
        };
        auto start = [&](int tick) {
            ++strike;
            soundingStrike = strike;
            soundingMelody = MelodyValueAt(block.melody, notesInLine++);
            RenderStrike(context, soundingMelody, strike, chordOf(strike), sounding, tick);
        };
        for (std::size_t column = 0; column < text.size(); ++column) {
            // Within int once CheckPieceLength passed; computed wide so that it never wraps.
            const int tick = static_cast<int>(std::int64_t{kTicksPerColumn} *
                                              (firstStep + static_cast<std::int64_t>(column)));
            const char c = text[column];
            if (c == '+') {
                if (sounding) release(tick);
                start(tick);
            } else if (c == '#') {
                // A "#" before any chord has nothing to repeat: it stays a rest.
                if (sounding || strike < 0) continue;
                start(tick);
            } else if (sounding) {
                release(tick);
            }
        }
        if (sounding) release(kTicksPerColumn * (firstStep + static_cast<int>(text.size())));
        FinishMelodyLine(context, block);
    }
}

}  // namespace

namespace {

// The tick a bar of the music starts on, the bars before it as long as their metres.
// Bars are asked about in order, so a long song is walked once.
class BarTicks {
public:
    explicit BarTicks(const ParsedFile& file)
        : changes_(file.music.metreChanges),
          tick_(std::int64_t{StartBar(file.params)} * file.params.TimeSignature.TicksPerBar()),
          ticksPerBar_(file.params.TimeSignature.TicksPerBar()) {}

    std::int64_t At(std::int64_t bar) {
        for (; next_ < changes_.size() && changes_[next_].bar <= bar; ++next_) {
            tick_ += (changes_[next_].bar - from_) * ticksPerBar_;
            from_ = changes_[next_].bar;
            ticksPerBar_ = changes_[next_].metre.TicksPerBar();
        }
        return tick_ + (bar - from_) * ticksPerBar_;
    }

private:
    const std::vector<MetreChange>& changes_;
    std::size_t next_ = 0;
    std::int64_t from_ = 0;
    std::int64_t tick_;
    std::int64_t ticksPerBar_;
};

}  // namespace

std::vector<int> CompleteChordList(const MusicData& music) {
    std::vector<int> strikeChords;
    strikeChords.reserve(music.chords.size());
    std::size_t nextWritten = 0;
    for (const MusicBlock& block : music.blocks) {
        if (block.noteLine == 0) continue;
        bool sounding = false;
        for (const char c : block.strikes) {
            if (c == '+') {
                const bool listed = nextWritten < music.chords.size();
                strikeChords.push_back(listed ? static_cast<int>(nextWritten++) : -1);
                sounding = true;
            } else if (c == '#') {
                if (sounding || strikeChords.empty()) continue;
                strikeChords.push_back(strikeChords.back());
                sounding = true;
            } else {
                sounding = false;
            }
        }
    }
    return strikeChords;
}

int FoldKey(int key, const Parameters& params) {
    const int ceiling = params.octaveBaseNote + params.TransposeThreshold;
    while (key > ceiling || key > 127) key -= 12;
    while (key < 0) key += 12;
    return key;
}

namespace {

// The chord of every strike the voicer lays out, walked the way RenderStrikes walks the
// lines, with whether a bar or more of silence lies between it and the chord before.
std::vector<VoicingRequest> VoicingRequests(const ParsedFile& file,
                                            const std::vector<int>& strikeChords) {
    const MusicData& music = file.music;
    const Parameters& params = file.params;
    std::vector<VoicingRequest> requests(strikeChords.size());
    auto chordOf = [&](std::size_t strike) -> const ParsedChord* {
        if (strike >= strikeChords.size() || strikeChords[strike] < 0) return nullptr;
        const ParsedChord& chord =
            music.chords[static_cast<std::size_t>(strikeChords[strike])].chord;
        return chord.IsSilent() ? nullptr : &chord;
    };
    const int ticksPerBar = params.TimeSignature.TicksPerBar();
    std::int64_t lastChordEnd = 0;
    std::size_t strike = 0;
    bool soundingChord = false;
    std::int64_t blockStep = std::int64_t{params.TimeSignature.ColumnsPerBar()} * StartBar(params);
    for (const MusicBlock& block : music.blocks) {
        if (block.noteLine == 0) continue;
        const std::string& text = block.strikes;
        const std::int64_t firstStep = blockStep;
        blockStep +=
            std::int64_t{block.metre.value_or(params.TimeSignature).ColumnsPerBar()} * block.bars;
        bool sounding = false;
        auto release = [&](std::int64_t tick) {
            sounding = false;
            if (!soundingChord) return;
            lastChordEnd = params.funkStrumOn ? tick - kFunkReleaseLeadTicks : tick;
        };
        for (std::size_t column = 0; column < text.size(); ++column) {
            const std::int64_t tick =
                std::int64_t{kTicksPerColumn} * (firstStep + static_cast<std::int64_t>(column));
            const char c = text[column];
            if (c == '+' || (c == '#' && !sounding && strike > 0)) {
                if (sounding) release(tick);
                const ParsedChord* chord = chordOf(strike);
                if (strike < requests.size()) {
                    requests[strike] = {chord, tick - lastChordEnd >= ticksPerBar};
                }
                soundingChord = chord != nullptr;
                sounding = true;
                ++strike;
            } else if (c != '#' && sounding) {
                release(tick);
            }
        }
        if (sounding) {
            release(std::int64_t{kTicksPerColumn} *
                    (firstStep + static_cast<std::int64_t>(text.size())));
        }
    }
    return requests;
}

}  // namespace

RenderedEvents BuildEvents(const ParsedFile& file, Random& random) {
    const std::vector<int> strikeChords = CompleteChordList(file.music);
    const int lastStrikeIndex = static_cast<int>(strikeChords.size()) - 1;
    StrikeContext context{
        file,
        file.params,
        random,
        Humaniser(file.params, lastStrikeIndex, random),
        {},
        {},
        0,
        {},
        ChordVoicer(file.params.Voicing, file.params.octaveBaseNote, file.params.BassNote),
        {}};
    if (file.params.Voicing != VoicingMode::Root) {
        context.voicer.Plan(VoicingRequests(file, strikeChords));
    }
    // A strike and its release of a triad with a bass note: enough for most pieces, so
    // the list rarely has to grow (and copy itself) while it fills.
    ReserveLarge(context.events, strikeChords.size() * 8);
    RenderStrikes(context, strikeChords, StartBar(file.params));
    RenderedEvents rendered{std::move(context.events),
                            lastStrikeIndex,
                            std::move(context.melodyFileText),
                            {},
                            {},
                            {},
                            {},
                            {}};
    BarTicks metreTicks(file);
    for (const MetreChange& change : file.music.metreChanges) {
        const std::int64_t tick = metreTicks.At(change.bar);
        if (tick > std::numeric_limits<std::int32_t>::max()) break;
        rendered.metreChanges.emplace_back(static_cast<std::int32_t>(tick), change.metre);
    }
    BarTicks keyTicks(file);
    for (const KeyChange& change : file.music.keyChanges) {
        const std::int64_t tick = keyTicks.At(change.bar);
        if (tick > std::numeric_limits<std::int32_t>::max()) break;
        rendered.keyChanges.emplace_back(static_cast<std::int32_t>(tick),
                                         KeySignature{change.sharps, change.minor});
    }
    BarTicks tempoTicks(file);
    for (const TempoChange& change : file.music.tempoChanges) {
        const std::int64_t tick = tempoTicks.At(change.bar);
        if (tick > std::numeric_limits<std::int32_t>::max()) break;
        rendered.tempoChanges.emplace_back(static_cast<std::int32_t>(tick), change.tempoHundredths);
    }
    if (file.params.ChordMarkers) {
        rendered.strikeNames.reserve(strikeChords.size());
        for (const int chord : strikeChords) {
            rendered.strikeNames.push_back(
                chord < 0 ? std::string()
                          : file.music.chords[static_cast<std::size_t>(chord)].name);
        }
    } else if (file.params.Voicing != VoicingMode::Root) {
        // What each chord is heard as stacked on its root, so that a voiced render reads
        // back as the root mode's does.
        std::map<std::string, std::string> heardByName;
        rendered.strikeNames.reserve(strikeChords.size());
        for (const int chord : strikeChords) {
            if (chord < 0) {
                rendered.strikeNames.emplace_back();
                continue;
            }
            const NamedChord& named = file.music.chords[static_cast<std::size_t>(chord)];
            auto found = heardByName.find(named.name);
            if (found == heardByName.end()) {
                const std::string heard =
                    named.chord.IsSilent() ? std::string() : HeardNameOfChord(named.chord);
                found = heardByName.emplace(named.name, heard).first;
            }
            rendered.strikeNames.push_back(found->second);
        }
    }
    return rendered;
}

void ApplyPostPasses(EventList& events, const Parameters& params) {
    const bool repair = params.startOffsetActive || params.endOffsetActive;
    if (repair && params.NoteStagger == 0 && params.Arpeggiator == 0) {
        RepairPairingAndWrittenFileRules(events);
        return;
    }
    if (repair) RepairPairing(events);
    if (params.NoteStagger != 0) ApplyStagger(events, StaggerSettingsFrom(params));
    if (params.Arpeggiator != 0) {
        Arpeggiate(events, {params.Arpeggiator, params.arpStepTicks, params.arpGate,
                            params.ArpOctaveSteps});
    }
    EnforceWrittenFileRules(events);
}

int PieceStartBar(const Parameters& params) {
    return StartBar(params);
}

RenderedEvents RenderEvents(const ParsedFile& file, Random& random) {
    if (file.params.bandOn) return RenderBand(file, random);
    RenderedEvents rendered = BuildEvents(file, random);
    ApplyPostPasses(rendered.events, file.params);
    ApplySwing(rendered.events, file.params.swingPercent, MetreMap(file, StartBar(file.params)));
    return rendered;
}

int MaxPieceBars(const Parameters& params) {
    return static_cast<int>(kMaxPieceEndTick / params.TimeSignature.TicksPerBar());
}

std::optional<Failure> CheckPieceLength(const ParsedFile& file) {
    std::int64_t end =
        std::int64_t{StartBar(file.params)} * file.params.TimeSignature.TicksPerBar();
    for (const MusicBlock& block : file.music.blocks) {
        if (block.noteLine == 0) continue;
        end += std::int64_t{block.bars} *
               block.metre.value_or(file.params.TimeSignature).TicksPerBar();
    }
    // The music's last event is at the end of its last bar, whatever the metre.
    if (end <= kMaxPieceEndTick) return std::nullopt;
    return Failure{kStatusTooManyBars,
                   "The piece is too long to be written as a MIDI file. Its music must end "
                   "within " +
                       std::to_string(MaxPieceBars(file.params)) + " bars."};
}

Bytes EncodeRender(const RenderedEvents& rendered, const Parameters& params) {
    if (params.bandOn) return EncodeBandSmf(rendered, params);
    return EncodeSmf(
        rendered.events, params.TrackName, params.Program, {params.TimeSignature, params.Tempo},
        ChangeEvents(rendered.tempoChanges, rendered.metreChanges, rendered.keyChanges),
        params.ChordMarkers || params.Voicing == VoicingMode::Root
            ? ChordChangeMarkers(rendered.events, rendered.strikeNames)
            : VoicedChordMarkers(rendered.events, rendered.strikeNames));
}
