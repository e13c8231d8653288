#include "render/Bass.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The highest key a change's note takes, so that a walk can climb above it.
constexpr int kHighestChangeKey = 47;

// The key of `pitchClass` lowest on the bass: 28 (E) to 39 (D#).
int LowKey(int pitchClass) {
    return kLowestBassKey + ((pitchClass - kLowestBassKey) % 12 + 12) % 12;
}

// The key of `pitchClass` within 28..47 nearest to `near`, the lower on a tie.
int NearestKey(int pitchClass, int near) {
    int best = LowKey(pitchClass);
    for (int key = best; key <= kHighestChangeKey; key += 12) {
        if (std::abs(key - near) < std::abs(best - near)) best = key;
    }
    return best;
}

int FifthInterval(const ParsedChord& chord) {
    for (const int interval : chord.Intervals()) {
        if (interval == 6 || interval == 7 || interval == 8) return interval;
    }
    return 7;
}

// A key at or below the top of the register, octaves lower when it is above.
int InRegister(int key) {
    while (key > kHighestBassKey) key -= 12;
    while (key < kLowestBassKey) key += 12;
    return key;
}

// The chord's tones above its root within one octave, root first, ascending, into
// `tones` (a list reused from chord to chord).
void ChordTones(const ParsedChord& chord, std::vector<int>& tones) {
    tones.assign(1, 0);
    for (const int interval : chord.Intervals()) {
        const int within = interval % 12;
        if (std::find(tones.begin(), tones.end(), within) == tones.end()) tones.push_back(within);
    }
    std::sort(tones.begin(), tones.end());
}

bool IsChordTone(const ParsedChord& chord, int key) {
    const int interval = ((key - chord.rootNote) % 12 + 12) % 12;
    if (interval == 0) return true;
    for (const int tone : chord.Intervals()) {
        if (tone % 12 == interval) return true;
    }
    return false;
}

// The ticks from `from` up to `to` of the beats `beatOf` gives each metre, counted from
// the bar start `origin` in the first metre and from its own first bar in each later one,
// with `from` itself first, into `points` (a list reused from span to span).
template <typename BeatOf>
void PointsBetween(int from, int to, const MetreMap& metres, int origin, BeatOf beatOf,
                   std::vector<int>& points) {
    points.assign(1, from);
    const std::vector<MetreRun>& runs = metres.Runs();
    const auto first = runs.begin() + (&metres.RunAt(from) - runs.data());
    for (auto run = first; run != runs.end() && run->start < to; ++run) {
        const int beatTicks = beatOf(run->metre);
        const bool opening = run == runs.begin();
        const int start = opening ? origin : static_cast<int>(run->start);
        const std::int64_t end = run + 1 == runs.end() ? std::int64_t{to} : (run + 1)->start;
        int next = run == first ? start + ((from - start) / beatTicks + 1) * beatTicks : start;
        for (; next < to && next < end; next += beatTicks) points.push_back(next);
    }
}

int BeatTicks(const Metre& metre) {
    return metre.ColumnsPerBeat() * kTicksPerColumn;
}

int BarTicks(const Metre& metre) {
    return metre.TicksPerBar();
}

struct Span {
    int start;
    int end;
    const ParsedChord* chord;
    const ParsedChord* next;  // none for the last
};

std::vector<Span> Spans(const ChordTimeline& timeline) {
    std::vector<Span> spans;
    const auto& changes = timeline.changes;
    spans.reserve(changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const bool last = i + 1 == changes.size();
        spans.push_back({changes[i].tick, last ? timeline.lastOff : changes[i + 1].tick,
                         &changes[i].chord->chord, last ? nullptr : &changes[i + 1].chord->chord});
    }
    return spans;
}

// Room for a line of a note on each change and on every point `beatOf` gives between
// (a few more than it plays where points and changes meet): the line then grows in place.
template <typename BeatOf>
void ReserveLine(PartNotes& notes, const ChordTimeline& timeline, const MetreMap& metres,
                 BeatOf beatOf) {
    if (timeline.changes.empty()) return;
    int shortest = beatOf(metres.Runs().front().metre);
    for (const MetreRun& run : metres.Runs()) shortest = std::min(shortest, beatOf(run.metre));
    const std::int64_t length =
        std::max<std::int64_t>(0, std::int64_t{timeline.lastOff} - timeline.changes.front().tick);
    notes.reserve(timeline.changes.size() + static_cast<std::size_t>(length / shortest) + 1);
}

void Add(PartNotes& notes, int on, int off, int key, int velocity) {
    if (off > on) notes.push_back({on, off, key, velocity});
}

PartNotes RootLine(const ChordTimeline& timeline, int velocity) {
    PartNotes notes;
    notes.reserve(timeline.changes.size());
    for (const Span& span : Spans(timeline)) {
        Add(notes, span.start, span.end, LowKey(BassPitchClass(*span.chord)), velocity);
    }
    return notes;
}

// Strong beats: each beat of two- and three-beat bars' first, every second beat of
// longer simple bars, each dotted beat of 6/8 and every second of 12/8.
int StrongBeatTicks(const Metre& metre) {
    const int beat = metre.ColumnsPerBeat() * kTicksPerColumn;
    const int beats = metre.TicksPerBar() / beat;
    if (metre.IsCompound()) return beats >= 4 ? 2 * beat : beat;
    if (beats >= 4 && beats % 2 == 0) return 2 * beat;
    return metre.TicksPerBar();
}

PartNotes RootFifthLine(const ChordTimeline& timeline, const MetreMap& metres, int origin,
                        int velocity) {
    PartNotes notes;
    ReserveLine(notes, timeline, metres, StrongBeatTicks);
    std::vector<int> points;
    for (const Span& span : Spans(timeline)) {
        const int root = LowKey(BassPitchClass(*span.chord));
        const int fifth =
            InRegister(LowKey(span.chord->rootNote % 12) + FifthInterval(*span.chord));
        PointsBetween(span.start, span.end, metres, origin, StrongBeatTicks, points);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const int end = i + 1 < points.size() ? points[i + 1] : span.end;
            Add(notes, points[i], end, i % 2 == 0 ? root : fifth, velocity);
        }
    }
    return notes;
}

// The note a walk plays before a change: a step into `target` that is a tone of the
// chord it leaves, so the line still spells that chord (a whole step before a half,
// below before above, the note just played last); else a half step from the side the
// line comes from.
int Approach(int target, int from, const ParsedChord& leaving) {
    const int steps[] = {target - 2, target + 2, target - 1, target + 1};
    for (const bool repeat : {false, true}) {
        for (const int step : steps) {
            if (step >= kLowestBassKey && step <= kHighestBassKey && (step != from || repeat) &&
                IsChordTone(leaving, step)) {
                return step;
            }
        }
    }
    int direction = from <= target ? -1 : 1;  // below when climbing to it
    if (target - 1 < kLowestBassKey) direction = 1;
    if (target + 1 > kHighestBassKey) direction = -1;
    return target + direction;
}

PartNotes WalkingLine(const ChordTimeline& timeline, const MetreMap& metres, int origin,
                      int velocity) {
    PartNotes notes;
    ReserveLine(notes, timeline, metres, BeatTicks);
    const std::vector<Span> spans = Spans(timeline);
    int previous = 0;
    int target = spans.empty() ? 0 : LowKey(BassPitchClass(*spans.front().chord));
    std::vector<int> points;
    std::vector<int> tones;
    for (const Span& span : spans) {
        const int root = target;
        PointsBetween(span.start, span.end, metres, origin, BeatTicks, points);
        // Only a span of more than one beat walks through the chord's tones.
        if (points.size() > 1) ChordTones(*span.chord, tones);
        const int rootOfChord =
            root - ((BassPitchClass(*span.chord) - span.chord->rootNote) % 12 + 12) % 12;
        if (span.next != nullptr) target = NearestKey(BassPitchClass(*span.next), root);
        previous = root;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const int end = i + 1 < points.size() ? points[i + 1] : span.end;
            int key = root;
            if (i > 0 && i + 1 == points.size() && span.next != nullptr) {
                key = Approach(target, previous, *span.chord);
            } else if (i > 0) {
                key = InRegister(rootOfChord + tones[i % tones.size()]);
                if (key < root && rootOfChord + 12 + tones[i % tones.size()] <= kHighestBassKey) {
                    key = rootOfChord + 12 + tones[i % tones.size()];
                }
            }
            Add(notes, points[i], end, key, velocity);
            previous = key;
        }
    }
    return notes;
}

PartNotes FollowLine(const ChordTimeline& timeline, int velocity) {
    PartNotes notes;
    notes.reserve(timeline.strikes.size());
    for (const TimedStrike& strike : timeline.strikes) {
        Add(notes, strike.on, strike.off, LowKey(BassPitchClass(strike.chord->chord)), velocity);
    }
    return notes;
}

PartNotes PedalLine(const ChordTimeline& timeline, const MetreMap& metres, int origin,
                    int velocity) {
    PartNotes notes;
    if (timeline.changes.empty()) return notes;
    const int key = LowKey(BassPitchClass(timeline.changes.front().chord->chord));
    const int start = timeline.changes.front().tick;
    std::vector<int> points;
    PointsBetween(start, timeline.lastOff, metres, origin, BarTicks, points);
    for (const int point : points) {
        const MetreRun& run = metres.RunAt(point);
        const int barStart = &run == metres.Runs().data() ? origin : static_cast<int>(run.start);
        const int bar = run.metre.TicksPerBar();
        Add(notes, point, std::min(timeline.lastOff, point - (point - barStart) % bar + bar), key,
            velocity);
    }
    return notes;
}

}  // namespace

PartNotes BassLine(BassMode mode, const ChordTimeline& timeline, const Metre& metre, int velocity) {
    return BassLine(mode, timeline, MetreMap(metre), velocity);
}

PartNotes BassLine(BassMode mode, const ChordTimeline& timeline, const MetreMap& metre,
                   int velocity) {
    const int origin = timeline.firstBarTick;
    switch (mode) {
        case BassMode::Root:
            return RootLine(timeline, velocity);
        case BassMode::Root5:
            return RootFifthLine(timeline, metre, origin, velocity);
        case BassMode::Walking:
            return WalkingLine(timeline, metre, origin, velocity);
        case BassMode::Follow:
            return FollowLine(timeline, velocity);
        case BassMode::Pedal:
            return PedalLine(timeline, metre, origin, velocity);
        case BassMode::None:
            break;
    }
    return {};
}
