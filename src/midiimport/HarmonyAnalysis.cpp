#include "midiimport/HarmonyAnalysis.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

namespace {

// Onsets this close together are one strike (a strum, a chord played by hand).
constexpr std::uint32_t kStrikeSpreadTicks = 8;
// How much a melody note counts against a note of the accompaniment.
constexpr float kMelodyWeight = 0.3f;
// Scoring of one chord against the notes of a stretch, in fractions of its weight.
constexpr float kForeignToneCost = 1.0f;
constexpr float kMissingRootCost = 0.6f;
constexpr float kMissingToneCost = 0.35f;
constexpr float kPresentShare = 0.07f;  // of the accompaniment's weight: the tone sounds
// The lowest note is most often the root; an inversion is neither rewarded nor blamed.
constexpr float kBassOnRoot = 0.35f;
constexpr float kBassForeign = 0.10f;
constexpr float kPowerChordShare = 0.05f;  // tones below this share do not count
// The evidence a change of chord costs: this much of a beat of perfect fit on a strong
// beat, more on a weak one or between beats.
constexpr float kChangeCost = 0.5f * 96;
constexpr float kWeakBeatChangeCost = 1.0f * 96;
// A richer name than a triad must be earned: its added tones must be a real part of the
// sound, not a passing note or the melody's colour.
constexpr float kPlainnessWeight = 5.0f;
// A whole chord struck at once (three notes or more) is itself evidence of a change: an
// accompaniment's short chords, an eighth or a quarter long, are then not merged into
// their neighbours.
constexpr float kBlockStrikeChangeCost = 1.0f * 96 / 4;
constexpr int kBlockStrikeNotes = 3;
// A part plays a melody when no more than this share of its sounding time has two of its
// notes at once, and it sounds above the parts that play chords.
constexpr float kMelodyPolyphony = 0.2f;
constexpr float kApproximatedShare = 0.12f;
// A walking bass: a part well below the chords, a single line of notes a beat long or
// shorter, each a beat or less after the one before (this share of them at least), most of
// them a new key. Its notes pass through the chord: they
// count this much, and neither open a change of chord nor name its root.
constexpr float kWalkingShortShare = 0.75f;
constexpr float kWalkingMovingShare = 0.6f;
constexpr std::size_t kFewestWalkingNotes = 8;
constexpr float kWalkingWeight = 0.5f;
constexpr double kWalkingBelowChords = 12;  // at least an octave below, on average

// Beats at 96 ticks per quarter note; onsets this close to one are on it.
constexpr std::uint32_t kTicksPerBeat = 96;
constexpr std::uint32_t kBeatTolerance = 8;
// At most this many beats cut one stretch of unchanged sound.
constexpr int kMaxBeatCuts = 64;
// The notes keep a beat grid when this share of them start on it.
constexpr float kGridShare = 0.5f;
constexpr std::uint32_t kFewestNotesForGrid = 16;

constexpr std::size_t kStates = 12 * kChordTemplateCount + 1;
constexpr std::size_t kRestState = kStates - 1;

std::size_t PitchClass(int key) {
    return static_cast<std::size_t>(key % 12);
}

// Low notes carry the harmony; high ones decorate it.
float LownessWeight(int key) {
    constexpr float kFullBelow = 48;
    constexpr float kSpan = 48;
    constexpr float kLeast = 0.4f;
    return std::clamp(1.0f - (static_cast<float>(key) - kFullBelow) / kSpan, kLeast, 1.0f);
}

int PartOf(const HeardNote& note) {
    return note.track * 16 + (note.channel & 0x0F);
}

// Where the beats fall: the phase, in ticks after each quarter note of the file, at which
// the most notes start. Nothing when the notes keep no grid (played freely, not to a
// click), for then no place is more likely than another to change the harmony.
std::optional<std::uint32_t> BeatPhase(const std::vector<HeardNote>& notes,
                                       const std::vector<bool>& melody) {
    std::array<std::uint32_t, kTicksPerBeat> onsets{};
    std::uint32_t counted = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (melody[i]) continue;
        ++onsets[notes[i].start % kTicksPerBeat];
        ++counted;
    }
    if (counted < kFewestNotesForGrid) return std::nullopt;
    std::uint32_t bestPhase = 0;
    std::uint32_t bestCount = 0;
    for (std::uint32_t phase = 0; phase < kTicksPerBeat; ++phase) {
        std::uint32_t near = 0;
        for (std::uint32_t d = 0; d <= 2 * kBeatTolerance; ++d) {
            near += onsets[(phase + kTicksPerBeat + d - kBeatTolerance) % kTicksPerBeat];
        }
        if (near > bestCount) {
            bestCount = near;
            bestPhase = phase;
        }
    }
    if (static_cast<float>(bestCount) < kGridShare * static_cast<float>(counted)) {
        return std::nullopt;
    }
    return bestPhase;
}

bool OnBeat(std::uint32_t tick, std::uint32_t phase) {
    const std::uint32_t offset = (tick + kTicksPerBeat - phase) % kTicksPerBeat;
    return offset <= kBeatTolerance || offset >= kTicksPerBeat - kBeatTolerance;
}

// How long a part sounds over the piece, how long two of its notes overlap, and the
// keys it dwells on.
struct PartSound {
    double sounding = 0;
    double doubled = 0;  // time with another note of the part sounding
    double keyTime = 0;
    std::uint32_t latestEnd = 0;

    void Add(const HeardNote& note) {
        const double length = note.end - note.start;
        sounding += length;
        keyTime += length * note.key;
        if (latestEnd > note.start) doubled += std::min(latestEnd, note.end) - note.start;
        latestEnd = std::max(latestEnd, note.end);
    }
};

// Of the parts that play chords (two notes at once for much of their time): the key
// time and the sounding time, summed.
template <typename Part>
std::pair<double, double> ChordPartsSound(const std::unordered_map<int, Part>& parts) {
    double keyTime = 0;
    double sounding = 0;
    for (const auto& [id, part] : parts) {
        if (part.doubled > kMelodyPolyphony * part.sounding) {
            keyTime += part.keyTime;
            sounding += part.sounding;
        }
    }
    return {keyTime, sounding};
}

// Marks the notes of parts that play a single line above the chords.
std::vector<bool> MelodyNotes(const std::vector<HeardNote>& notes) {
    using Part = PartSound;
    std::unordered_map<int, Part> parts;
    for (const HeardNote& note : notes) {
        Part& part = parts[PartOf(note)];
        part.Add(note);
    }
    std::vector<bool> melody(notes.size(), false);
    if (parts.size() < 2) return melody;
    auto [chordKeyTime, chordSounding] = ChordPartsSound(parts);
    // Single lines only (a bass and a tune): the lowest of them carries the harmony, and
    // the lines above it are tunes.
    std::optional<int> lowestLine;
    if (chordSounding == 0) {
        double lowestKey = 0;
        for (const auto& [id, part] : parts) {
            if (part.sounding <= 0) continue;
            const double key = part.keyTime / part.sounding;
            if (!lowestLine || key < lowestKey || (key == lowestKey && id < *lowestLine)) {
                lowestLine = id;
                lowestKey = key;
            }
        }
        if (!lowestLine) return melody;
        chordKeyTime = parts[*lowestLine].keyTime;
        chordSounding = parts[*lowestLine].sounding;
    }
    const double chordKey = chordKeyTime / chordSounding;
    std::unordered_map<int, bool> melodic;
    for (const auto& [id, part] : parts) {
        melodic[id] = id != lowestLine && part.sounding > 0 &&
                      part.doubled <= kMelodyPolyphony * part.sounding &&
                      part.keyTime / part.sounding > chordKey;
    }
    for (std::size_t i = 0; i < notes.size(); ++i) melody[i] = melodic[PartOf(notes[i])];
    return melody;
}

// Marks the notes of a walking bass under parts that play the chords.
std::vector<bool> WalkingBassNotes(const std::vector<HeardNote>& notes,
                                   const std::vector<bool>& melody) {
    struct Part : PartSound {
        std::size_t count = 0;
        std::size_t shortNotes = 0;
        std::size_t moves = 0;
        std::size_t steps = 0;  // notes a beat or less after the one before
        int lastKey = -1;
        std::uint32_t lastStart = 0;
    };
    std::unordered_map<int, Part> parts;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (melody[i]) continue;
        const HeardNote& note = notes[i];
        Part& part = parts[PartOf(note)];
        part.Add(note);
        ++part.count;
        if (note.release - note.start <= kTicksPerBeat + kBeatTolerance) ++part.shortNotes;
        if (part.lastKey >= 0 && part.lastKey != note.key) ++part.moves;
        if (part.lastKey >= 0 && note.start - part.lastStart <= kTicksPerBeat + kBeatTolerance) {
            ++part.steps;
        }
        part.lastKey = note.key;
        part.lastStart = note.start;
    }
    // The parts that play chords, and how high they sound.
    const auto [chordKeyTime, chordSounding] = ChordPartsSound(parts);
    std::vector<bool> walking(notes.size(), false);
    if (chordSounding == 0) return walking;
    const double chordKey = chordKeyTime / chordSounding;
    std::unordered_map<int, bool> walks;
    for (const auto& [id, part] : parts) {
        const auto count = static_cast<float>(part.count);
        walks[id] = part.count >= kFewestWalkingNotes && part.sounding > 0 &&
                    part.doubled <= kMelodyPolyphony * part.sounding &&
                    part.keyTime / part.sounding < chordKey - kWalkingBelowChords &&
                    static_cast<float>(part.shortNotes) >= kWalkingShortShare * count &&
                    static_cast<float>(part.steps) >= kWalkingShortShare * (count - 1) &&
                    static_cast<float>(part.moves) >= kWalkingMovingShare * (count - 1);
    }
    for (std::size_t i = 0; i < notes.size(); ++i) {
        walking[i] = !melody[i] && walks[PartOf(notes[i])];
    }
    return walking;
}

// A stretch between two onsets, or a silence.
struct Stretch {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    bool silent = false;
    bool harmonyMayChange = false;  // a bass note or a new group of notes starts here
    bool blockStrike = false;       // a whole chord starts here
    bool offBeat = false;           // the notes keep a beat grid and this starts off it
    bool weakBeat = false;          // on a beat between the strong ones
    int lowestStruck = -1;          // of the accompaniment, in the strike that starts it
    int lowestBassStruck = -1;      // the same with a walking bass
    int bassHeld = -1;              // lowest key of the accompaniment held at the start
    int bassRinging = -1;           // lowest key of the accompaniment sounding at the start
    bool walking = false;           // a walking bass sounds in it
    std::array<float, 12> accompaniment{};
    std::array<float, 12> melody{};
    std::bitset<128> keys;

    int Bass() const { return bassHeld >= 0 ? bassHeld : bassRinging; }
};

void KeepLowest(int& lowest, int key) {
    if (lowest < 0 || key < lowest) lowest = key;
}

// Stretches from each strike to the next, and silences between; `firstStretch` receives
// the stretch each note starts in.
std::vector<Stretch> Strikes(const std::vector<HeardNote>& notes, const std::vector<bool>& melody,
                             const std::vector<bool>& walking,
                             std::vector<std::size_t>& firstStretch) {
    std::vector<Stretch> stretches;
    firstStretch.assign(notes.size(), 0);
    std::uint32_t soundingUntil = 0;
    for (std::size_t i = 0; i < notes.size();) {
        const std::uint32_t start = notes[i].start;
        if (!stretches.empty()) {
            if (soundingUntil < start) {
                stretches.back().end = soundingUntil;
                Stretch silence;
                silence.start = soundingUntil;
                silence.end = start;
                silence.silent = true;
                stretches.push_back(silence);
            }
            stretches.back().end = start;
        }
        Stretch stretch;
        stretch.start = start;
        stretch.harmonyMayChange = stretches.empty() || stretches.back().silent;
        int struck = 0;
        std::size_t j = i;
        for (; j < notes.size() && notes[j].start <= start + kStrikeSpreadTicks; ++j) {
            firstStretch[j] = stretches.size();
            soundingUntil = std::max(soundingUntil, notes[j].end);
            if (melody[j]) continue;
            KeepLowest(stretch.lowestBassStruck, notes[j].key);
            if (walking[j]) continue;
            ++struck;
            KeepLowest(stretch.lowestStruck, notes[j].key);
        }
        stretch.end = soundingUntil;
        if (struck >= 2) stretch.harmonyMayChange = true;
        if (struck >= kBlockStrikeNotes) stretch.blockStrike = true;
        stretches.push_back(stretch);
        i = j;
    }
    return stretches;
}

// On a beat grid the harmony changes on the beats: a stretch sounding through a beat is
// cut there, the piece after it may take the next chord (one played a little early is
// heard from the beat), and a strike off the beat continues the chord it falls in.
void KeepToBeats(std::vector<Stretch>& stretches, std::vector<std::size_t>& firstStretch,
                 std::uint32_t phase) {
    std::vector<Stretch> cut;
    std::vector<std::size_t> newIndex(stretches.size());
    for (std::size_t k = 0; k < stretches.size(); ++k) {
        Stretch stretch = stretches[k];
        if (!stretch.silent && !OnBeat(stretch.start, phase)) stretch.offBeat = true;
        newIndex[k] = cut.size();
        if (stretch.silent) {
            cut.push_back(stretch);
            continue;
        }
        const std::uint32_t end = stretch.end;
        std::uint32_t beat = stretch.start - stretch.start % kTicksPerBeat + phase;
        while (beat <= stretch.start + kBeatTolerance) beat += kTicksPerBeat;
        // A sound held unchanged for bars gives no reason to cut it further: the cuts
        // stop after a few bars, so a note held for hours costs no more than a bar's.
        int cuts = 0;
        for (; beat + kBeatTolerance < end && cuts < kMaxBeatCuts; beat += kTicksPerBeat, ++cuts) {
            stretch.end = beat;
            cut.push_back(stretch);
            stretch = Stretch{};
            stretch.start = beat;
            stretch.harmonyMayChange = true;
        }
        stretch.end = end;
        cut.push_back(stretch);
    }
    for (std::size_t& first : firstStretch) first = newIndex[first];
    stretches = std::move(cut);
}

// The harmony changes most often on every other beat (the first and third of four): of
// the beats where the notes give the harmony a chance to change, the more frequent
// parity is strong, and a change on the other costs more.
std::uint32_t BeatParity(std::uint32_t tick, std::uint32_t phase) {
    return ((tick + kTicksPerBeat / 2 + kTicksPerBeat - phase) / kTicksPerBeat) % 2;
}

std::uint32_t StrongParity(const std::vector<Stretch>& stretches, std::uint32_t phase) {
    std::array<std::size_t, 2> chances{};
    for (const Stretch& stretch : stretches) {
        if (!stretch.silent && !stretch.offBeat && stretch.lowestBassStruck >= 0 &&
            stretch.harmonyMayChange) {
            ++chances[BeatParity(stretch.start, phase)];
        }
    }
    return chances[1] > chances[0] ? 1 : 0;
}

void MarkWeakBeats(std::vector<Stretch>& stretches, std::uint32_t phase) {
    const std::uint32_t strong = StrongParity(stretches, phase);
    for (Stretch& stretch : stretches) {
        stretch.weakBeat =
            !stretch.silent && (stretch.offBeat || BeatParity(stretch.start, phase) != strong);
    }
}

// A walking bass names the root on the strong beats; between them it passes.
std::vector<bool> PassingBassNotes(const std::vector<HeardNote>& notes,
                                   const std::vector<bool>& walking,
                                   const std::vector<Stretch>& stretches,
                                   std::optional<std::uint32_t> phase) {
    std::vector<bool> passing = walking;
    if (!phase) return passing;
    const std::uint32_t strong = StrongParity(stretches, *phase);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (walking[i] && OnBeat(notes[i].start, *phase) &&
            BeatParity(notes[i].start, *phase) == strong) {
            passing[i] = false;
        }
    }
    return passing;
}

// A tune may colour the chord the accompaniment plays but never makes one: where the
// accompaniment is silent the harmony is too. A gap shorter than a bar, the tune going on
// over it, holds the chord before it; a longer one is a rest.
void SilenceTheTuneAlone(std::vector<Stretch>& stretches) {
    constexpr std::uint32_t kLongestHeldGap = 4 * kTicksPerBeat;
    std::vector<Stretch> kept;
    kept.reserve(stretches.size());
    bool tuneInGap = false;
    const auto closeGap = [&kept, &tuneInGap] {
        if (!tuneInGap) return;
        tuneInGap = false;
        Stretch& gap = kept.back();
        if (gap.end - gap.start >= kLongestHeldGap || kept.size() < 2 ||
            kept[kept.size() - 2].silent) {
            return;
        }
        gap.silent = false;  // no evidence and no change: the chord before goes on
    };
    for (Stretch& stretch : stretches) {
        const bool tuneAlone = !stretch.silent && stretch.bassRinging < 0 && !stretch.walking;
        if (tuneAlone || stretch.silent) {
            if (!kept.empty() && kept.back().silent) {
                kept.back().end = stretch.end;
                kept.back().keys |= stretch.keys;
            } else {
                Stretch silence;
                silence.start = stretch.start;
                silence.end = stretch.end;
                silence.silent = true;
                silence.keys = stretch.keys;
                kept.push_back(silence);
            }
            tuneInGap = tuneInGap || tuneAlone;
            continue;
        }
        closeGap();
        kept.push_back(stretch);
    }
    closeGap();
    stretches = std::move(kept);
}

// Every note's weight in each stretch it sounds in, and the bass at each stretch's start.
void Listen(const std::vector<HeardNote>& notes, const std::vector<bool>& melody,
            const std::vector<bool>& walking, const std::vector<bool>& passing,
            const std::vector<std::size_t>& firstStretch, std::vector<Stretch>& stretches) {
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const HeardNote& note = notes[i];
        // Struck on a strong beat, a walking bass's note is the bass like any other.
        if (walking[i] && !passing[i])
            KeepLowest(stretches[firstStretch[i]].lowestStruck, note.key);
        const float weight = LownessWeight(note.key) * (melody[i]    ? kMelodyWeight
                                                        : passing[i] ? kWalkingWeight
                                                                     : 1.0f);
        for (std::size_t k = firstStretch[i]; k < stretches.size(); ++k) {
            Stretch& stretch = stretches[k];
            if (stretch.start >= note.end) break;
            if (stretch.silent) continue;
            stretch.keys.set(note.key & 0x7F);
            const std::uint32_t from = std::max(stretch.start, note.start);
            const std::uint32_t to = std::min(stretch.end, note.end);
            if (to > from) {
                (melody[i] ? stretch.melody : stretch.accompaniment)[PitchClass(note.key)] +=
                    weight * static_cast<float>(to - from);
            }
            if (melody[i]) continue;
            if (passing[i]) {
                stretch.walking = true;
                continue;
            }
            KeepLowest(stretch.bassRinging, note.key);
            if (note.release > stretch.start) KeepLowest(stretch.bassHeld, note.key);
        }
    }
    // A bass note starting under what the accompaniment holds can change the harmony.
    for (Stretch& stretch : stretches) {
        if (stretch.lowestStruck >= 0 && stretch.lowestStruck == stretch.Bass()) {
            stretch.harmonyMayChange = true;
        }
    }
}

bool Has(ToneSet set, std::size_t pitchClass) {
    return ((set >> pitchClass) & 1u) != 0;
}

ToneSet With(ToneSet set, std::size_t pitchClass) {
    return static_cast<ToneSet>(set | (1u << pitchClass));
}

// A chord of the table on one root, its tones as pitch classes.
struct ChordShape {
    ToneSet tones = 0;
    ToneSet defining = 0;  // with the root
    std::size_t root = 0;
    float plainness = 0;
    bool power = false;
};

ChordLabel LabelOf(std::size_t state);

const std::array<ChordShape, kStates - 1>& ChordShapes() {
    static const std::array<ChordShape, kStates - 1> shapes = [] {
        std::array<ChordShape, kStates - 1> all{};
        for (std::size_t state = 0; state + 1 < kStates; ++state) {
            const ChordLabel chord = LabelOf(state);
            const ChordTemplate& row = kChordTemplates[static_cast<std::size_t>(chord.templ)];
            ChordShape& shape = all[state];
            shape.tones = PitchClassesOf(chord);
            shape.root = static_cast<std::size_t>(chord.root);
            shape.defining = With(0, shape.root);
            for (std::size_t interval = 1; interval < 12; ++interval) {
                if (Has(row.defining, interval)) {
                    shape.defining = With(shape.defining, (shape.root + interval) % 12);
                }
            }
            shape.plainness = row.plainness;
            shape.power = chord.templ == kPowerChordTemplate;
        }
        return all;
    }();
    return shapes;
}

// How well a chord explains a stretch, in fractions of its weight: about 1 for a
// perfect fit, less for every tone it leaves out or adds.
class ChordScorer {
public:
    explicit ChordScorer(const Stretch& stretch) {
        float accompanimentTotal = 0;
        for (std::size_t pc = 0; pc < 12; ++pc) {
            weight_[pc] = stretch.accompaniment[pc] + stretch.melody[pc];
            total_ += weight_[pc];
            accompanimentTotal += stretch.accompaniment[pc];
        }
        // Without accompaniment the melody alone tells which tones sound.
        const std::array<float, 12>& evidence =
            accompanimentTotal > 0 ? stretch.accompaniment : stretch.melody;
        const float evidenceTotal = accompanimentTotal > 0 ? accompanimentTotal : total_;
        for (std::size_t pc = 0; pc < 12; ++pc) {
            if (evidence[pc] > 0 && evidence[pc] >= kPresentShare * evidenceTotal) {
                present_ = With(present_, pc);
            }
            if (weight_[pc] > 0 && weight_[pc] >= kPowerChordShare * total_) {
                audible_ = With(audible_, pc);
            }
        }
        if (stretch.Bass() >= 0) bass_ = PitchClass(stretch.Bass());
    }

    bool Empty() const { return total_ <= 0; }

    // Nothing when the chord may not be named here at all.
    std::optional<float> Score(const ChordShape& chord) const {
        if (chord.power && audible_ != chord.tones) return std::nullopt;
        float inside = 0;
        // Lowest tone first, the order every sum of weights here takes.
        for (unsigned tones = chord.tones; tones != 0; tones &= tones - 1) {
            inside += weight_[static_cast<std::size_t>(std::countr_zero(tones))];
        }
        float score = (inside - kForeignToneCost * (total_ - inside)) / total_;
        const auto missing = static_cast<ToneSet>(chord.defining & ~present_);
        if (Has(missing, chord.root)) score -= kMissingRootCost - kMissingToneCost;
        score -= kMissingToneCost * static_cast<float>(std::popcount(missing));
        if (bass_ == chord.root) {
            score += kBassOnRoot;
        } else if (bass_ && !Has(chord.tones, *bass_)) {
            score -= kBassForeign;
        }
        return score - kPlainnessWeight * chord.plainness;
    }

    // The chord explains every tone with a real share of the stretch, and its root and
    // defining tones sound.
    bool Fits(const ChordShape& chord) const {
        for (std::size_t pc = 0; pc < 12; ++pc) {
            if (weight_[pc] >= kApproximatedShare * total_ && !Has(chord.tones, pc)) return false;
        }
        return (chord.defining & ~present_) == 0;
    }

    bool operator==(const ChordScorer&) const = default;

private:
    std::array<float, 12> weight_{};
    float total_ = 0;
    ToneSet present_ = 0;
    ToneSet audible_ = 0;
    std::optional<std::size_t> bass_;
};

ChordLabel LabelOf(std::size_t state) {
    const auto index = static_cast<int>(state);
    return {index / kChordTemplateCount, index % kChordTemplateCount, 0};
}

// The best path of chords through the stretches: each stretch scores every chord by
// its fit times its length; staying costs nothing, a change costs kChangeCost and may
// happen only where a stretch lets the harmony change; long silences are rests.
std::vector<std::size_t> BestChords(const std::vector<Stretch>& stretches) {
    constexpr float kImpossible = -std::numeric_limits<float>::infinity();
    const std::size_t count = stretches.size();
    std::vector<float> best(kStates, kImpossible);  // nothing leads to the first stretch
    std::vector<float> next(kStates);
    // Per stretch and state: whether the best way here came from another state.
    std::vector<std::uint8_t> changed(count * kStates, 0);
    std::vector<std::size_t> leader(count, kRestState);  // the best state of each stretch
    // A sound held through many beats is cut into stretches that sound alike: their
    // scores, and for stretches of one length their gains, are worked out once.
    std::optional<ChordScorer> scored;
    std::vector<std::optional<float>> scores(kStates);
    std::vector<float> gain(kStates);
    std::optional<std::pair<bool, float>> gainedFor;  // rest, length
    for (std::size_t k = 0; k < count; ++k) {
        const Stretch& stretch = stretches[k];
        const bool rest = stretch.silent && stretch.end - stretch.start >= kShortestRestTicks;
        // A rest ends the chord and the next one starts afresh; a shorter silence holds
        // the chord before it.
        const bool free = k == 0 || rest || best[kRestState] > kImpossible;
        const bool mayChange = free || (!stretch.silent && stretch.harmonyMayChange);
        float changeCost = stretch.weakBeat ? kWeakBeatChangeCost : kChangeCost;
        if (stretch.blockStrike) changeCost = std::min(changeCost, kBlockStrikeChangeCost);
        const float move = k == 0 ? 0.0f : best[leader[k - 1]] - (free ? 0.0f : changeCost);
        const ChordScorer scorer(stretch);
        const float length = static_cast<float>(stretch.end - stretch.start);
        if (scored != scorer) {
            scored = scorer;
            gainedFor.reset();
            for (std::size_t state = 0; state + 1 < kStates; ++state) {
                scores[state] = scorer.Score(ChordShapes()[state]);
            }
        }
        if (gainedFor != std::pair{rest, length}) {
            gainedFor = std::pair{rest, length};
            for (std::size_t state = 0; state + 1 < kStates; ++state) {
                const std::optional<float>& score = scores[state];
                gain[state] = rest             ? kImpossible
                              : scorer.Empty() ? 0.0f
                              : score          ? *score * length
                                               : kImpossible;
            }
            gain[kRestState] = rest ? 0.0f : kImpossible;
        }
        std::size_t bestState = kRestState;  // when every state is impossible
        float bestValue = kImpossible;
        std::uint8_t* turned = changed.data() + k * kStates;
        for (std::size_t state = 0; state < kStates; ++state) {
            const float stay = best[state];
            const bool fromOther = mayChange && move > stay;
            const float value = (fromOther ? move : stay) + gain[state];
            next[state] = value;
            turned[state] = fromOther ? 1 : 0;
            if (value > bestValue) {
                bestValue = value;
                bestState = state;
            }
        }
        leader[k] = bestState;
        best.swap(next);
    }
    std::vector<std::size_t> path(count, kRestState);
    if (count == 0) return path;
    std::size_t state = leader[count - 1];
    for (std::size_t k = count; k-- > 0;) {
        path[k] = state;
        if (changed[k * kStates + state] != 0 && k > 0) state = leader[k - 1];
    }
    return path;
}

// The bass each span is named over, or -1: the accompaniment key that is the lowest held
// down for more than half of the span, counting each time it is struck again. A walking
// bass, a new note on every beat, passes through the chord and leaves it in root
// position; a bass that holds or repeats a note (a pedal, an inversion) names it. The
// last notes of a chord played legato into the next are down only briefly and do not
// count.
std::vector<int> HeldBasses(const std::vector<HeardNote>& notes, const std::vector<bool>& melody,
                            const std::vector<ChordSpan>& spans) {
    std::vector<int> basses(spans.size(), -1);
    std::vector<std::size_t> waiting;  // accompaniment notes in time order
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (!melody[i] && notes[i].release > notes[i].start) waiting.push_back(i);
    }
    std::size_t next = 0;
    std::vector<std::size_t> down;
    std::vector<std::pair<std::uint32_t, int>> changes;  // tick, key pressed (+) or let go (-)
    std::multiset<int> keys;
    std::array<std::uint64_t, 128> lowestFor{};
    for (std::size_t s = 0; s < spans.size(); ++s) {
        const ChordSpan& span = spans[s];
        while (next < waiting.size() && notes[waiting[next]].start < span.end) {
            down.push_back(waiting[next++]);
        }
        std::erase_if(down, [&](std::size_t i) { return notes[i].release <= span.start; });
        if (!span.chord) continue;
        changes.clear();
        for (const std::size_t i : down) {
            const int key = notes[i].key & 0x7F;
            changes.push_back({std::max(notes[i].start, span.start), key + 1});
            if (notes[i].release < span.end) changes.push_back({notes[i].release, -key - 1});
        }
        std::sort(changes.begin(), changes.end());
        keys.clear();
        lowestFor.fill(0);
        std::uint32_t at = span.start;
        for (const auto& [tick, change] : changes) {
            if (!keys.empty()) lowestFor[static_cast<std::size_t>(*keys.begin())] += tick - at;
            at = tick;
            if (change > 0) {
                keys.insert(change - 1);
            } else {
                keys.erase(keys.find(-change - 1));
            }
        }
        if (!keys.empty()) lowestFor[static_cast<std::size_t>(*keys.begin())] += span.end - at;
        for (std::size_t key = 0; key < lowestFor.size(); ++key) {
            if (2 * lowestFor[key] > std::uint64_t{span.end - span.start}) {
                basses[s] = static_cast<int>(key);
            }
        }
    }
    return basses;
}

}  // namespace

std::vector<ChordSpan> AnalyseHarmony(std::vector<HeardNote> notes) {
    std::stable_sort(notes.begin(), notes.end(),
                     [](const HeardNote& a, const HeardNote& b) { return a.start < b.start; });
    std::erase_if(notes, [](const HeardNote& note) { return note.end <= note.start; });
    if (notes.empty()) return {};
    const std::vector<bool> melody = MelodyNotes(notes);
    std::vector<std::size_t> firstStretch;
    const std::vector<bool> walking = WalkingBassNotes(notes, melody);
    std::vector<Stretch> stretches = Strikes(notes, melody, walking, firstStretch);
    const std::optional<std::uint32_t> phase = BeatPhase(notes, melody);
    if (phase) KeepToBeats(stretches, firstStretch, *phase);
    const std::vector<bool> passing = PassingBassNotes(notes, walking, stretches, phase);
    Listen(notes, melody, walking, passing, firstStretch, stretches);
    if (phase) MarkWeakBeats(stretches, *phase);
    SilenceTheTuneAlone(stretches);
    // A melody before the accompaniment comes in, or after it stops, has no chords.
    const auto accompanied = [](const Stretch& stretch) {
        return stretch.bassRinging >= 0 || stretch.walking;
    };
    const auto first = std::find_if(stretches.begin(), stretches.end(), accompanied);
    if (first == stretches.end()) return {};
    stretches.erase(std::find_if(stretches.rbegin(), stretches.rend(), accompanied).base(),
                    stretches.end());
    stretches.erase(stretches.begin(), first);
    std::uint32_t accompanimentEnd = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (!melody[i]) accompanimentEnd = std::max(accompanimentEnd, notes[i].end);
    }
    stretches.back().end = std::min(stretches.back().end, accompanimentEnd);
    const std::vector<std::size_t> path = BestChords(stretches);

    std::vector<ChordSpan> spans;
    for (std::size_t k = 0; k < stretches.size();) {
        std::size_t end = k;
        Stretch sum;
        while (end < stretches.size() && path[end] == path[k]) {
            for (std::size_t pc = 0; pc < 12; ++pc) {
                sum.accompaniment[pc] += stretches[end].accompaniment[pc];
                sum.melody[pc] += stretches[end].melody[pc];
            }
            sum.keys |= stretches[end].keys;
            ++end;
        }
        sum.bassHeld = stretches[k].Bass();
        ChordSpan span;
        span.start = stretches[k].start;
        span.end = stretches[end - 1].end;
        span.keys = sum.keys;
        if (path[k] != kRestState) {
            ChordLabel chord = LabelOf(path[k]);
            // A chord of equal steps (a diminished seventh, an augmented triad) sounds the
            // same on several roots: the bass struck where it starts names it.
            const int struck = stretches[k].lowestBassStruck;
            if (struck >= 0) {
                const std::size_t renamed =
                    static_cast<std::size_t>(struck % 12) * kChordTemplateCount +
                    static_cast<std::size_t>(chord.templ);
                if (ChordShapes()[renamed].tones == ChordShapes()[path[k]].tones) {
                    chord = LabelOf(renamed);
                }
            }
            chord.bass = sum.bassHeld >= 0 ? sum.bassHeld % 12 : chord.root;
            span.chord = chord;
            // A plainer name than the notes would allow is a choice, not an approximation:
            // only notes no chord of the table fits are approximated.
            const ChordScorer scorer(sum);
            span.approximated =
                !scorer.Fits(ChordShapes()[path[k]]) &&
                std::none_of(ChordShapes().begin(), ChordShapes().end(),
                             [&scorer](const ChordShape& shape) { return scorer.Fits(shape); });
        }
        spans.push_back(span);
        k = end;
    }
    const std::vector<int> held = HeldBasses(notes, melody, spans);
    for (std::size_t s = 0; s < spans.size(); ++s) {
        if (spans[s].chord) {
            spans[s].chord->bass = held[s] >= 0 ? held[s] % 12 : spans[s].chord->root;
        }
    }
    return spans;
}
