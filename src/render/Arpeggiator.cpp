#include "render/Arpeggiator.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "render/EventOrder.h"
#include "render/SimultaneousEvents.h"

namespace {

void AppendPair(std::vector<int>& list, int a, int b) {
    list.push_back(a);
    list.push_back(b);
}

// Alternates lowest and highest remaining positions, starting low.
std::vector<int> OutsideIn(int n) {
    std::vector<int> list;
    int low = 0;
    int high = n - 1;
    for (int i = 0; i < n; ++i) list.push_back(i % 2 == 0 ? low++ : high--);
    return list;
}

std::vector<int> ListForMode(int mode, int n) {
    const int d = n - 1;
    std::vector<int> list;
    switch (mode) {
        case 1:
            for (int i = 0; i <= d; ++i) list.push_back(i);
            break;
        case 2:
            for (int i = d; i >= 0; --i) list.push_back(i);
            break;
        case 3:
            for (int i = 0; i <= d; ++i) list.push_back(i);
            for (int i = d - 1; i >= 1; --i) list.push_back(i);
            break;
        case 4:
            for (int i = d; i >= 0; --i) list.push_back(i);
            for (int i = 1; i <= d - 1; ++i) list.push_back(i);
            break;
        case 5:
            for (int i = 0; i <= d; ++i) list.push_back(i);
            for (int i = d; i >= 0; --i) list.push_back(i);
            break;
        case 6:
            for (int i = d; i >= 0; --i) list.push_back(i);
            for (int i = 0; i <= d; ++i) list.push_back(i);
            break;
        case 7:
            list = OutsideIn(n);
            break;
        case 8: {
            // Centre first, then one step lower and one step higher, further out each time.
            const int centre = n / 2;
            list.push_back(centre);
            for (int step = 1; static_cast<int>(list.size()) < n; ++step) {
                if (centre - step >= 0) list.push_back(centre - step);
                if (centre + step <= d && static_cast<int>(list.size()) < n) {
                    list.push_back(centre + step);
                }
            }
            break;
        }
        case 9: {
            list = OutsideIn(n);
            if (n <= 2) break;
            const int q = list.back();
            // Mode 7's last pick was low when n is odd; the way back out then starts upward.
            bool upward = n % 2 == 1;
            int up = q;
            int down = q;
            for (int i = 0; i < n - 2; ++i) {
                list.push_back(upward ? ++up : --down);
                upward = !upward;
            }
            break;
        }
        case 10:
            for (int i = 0; i <= d - 1; ++i) AppendPair(list, i, d);
            break;
        case 11:
            for (int i = 0; i <= d - 1; ++i) AppendPair(list, i, d);
            for (int i = d - 2; i >= 1; --i) AppendPair(list, i, d);
            break;
        case 12:
            for (int i = 1; i <= d; ++i) AppendPair(list, 0, i);
            break;
        case 13:
            for (int i = 1; i <= d; ++i) AppendPair(list, 0, i);
            for (int i = d - 1; i >= 2; --i) AppendPair(list, 0, i);
            break;
        default:
            break;
    }
    return list;
}

// Octave shifts may leave the MIDI range; the note then sounds in the nearest octave
// that still exists rather than wrapping to an unrelated pitch.
std::uint8_t FoldIntoMidiRange(int key) {
    while (key > 127) key -= 12;
    while (key < 0) key += 12;
    return static_cast<std::uint8_t>(key);
}

// Falling passes start one octave further down than rising ones climb: the first
// falling pass already sounds two octaves below the chord.
int OctaveShiftSemitones(int octave) {
    return octave >= 0 ? 12 * octave : 12 * octave - 12;
}

void PlayGroup(const NoteEvent* notes, int n, std::int32_t endTick, const ArpSettings& settings,
               int noteTicks, EventList& out) {
    const std::vector<int> order = ArpIndexList(settings.mode, n);
    const int m = static_cast<int>(order.size());
    auto append = [&](const NoteEvent& source, std::int32_t tick, int shift) {
        NoteEvent on = source;
        on.tick = tick;
        on.status = static_cast<std::uint8_t>(kNoteOn | (source.status & 0x0F));
        on.key = FoldIntoMidiRange(source.key + shift);
        NoteEvent off = on;
        off.tick = tick + noteTicks;
        off.status = static_cast<std::uint8_t>(kNoteOff | (source.status & 0x0F));
        out.push_back(on);
        out.push_back(off);
    };

    const std::int32_t startTick = notes[0].tick;
    append(notes[order[0]], startTick, 0);
    const int passLimit = std::abs(settings.octaveSteps);
    const int direction = settings.octaveSteps > 0 ? 1 : -1;
    int position = 0;
    int pass = 0;
    int octave = 0;
    for (std::int32_t tick = startTick + settings.stepTicks; tick < endTick;
         tick += settings.stepTicks) {
        if (++position == m) {
            position = 0;
            if (settings.octaveSteps != 0) {
                ++pass;
                octave += direction;
                if (pass > passLimit) {
                    pass = 0;
                    octave = 0;
                }
            }
        }
        append(notes[order[static_cast<std::size_t>(position)]], tick,
               OctaveShiftSemitones(octave));
    }
}

// A gate above 100 % can bring a key back while it still sounds: the earlier note is
// cut where the later one starts, and the later note's first release after that moment
// is dropped because it belongs to the note already ended. One pass, per-key state. The
// written-file rules that run later cut overlaps the same way, but hold back a release
// that finds its key silent and may then drop a later strike of that key; here such a
// release is simply left out, so every arpeggio note the steps call for sounds.
EventList RepairOverlaps(const EventList& sorted) {
    std::array<bool, 128> sounding{};
    std::array<int, 128> releasesToDrop{};
    std::array<std::int32_t, 128> soundingStrike{};
    EventList repaired;
    repaired.reserve(sorted.size() + sorted.size() / 2);
    for (const NoteEvent& event : sorted) {
        const std::size_t key = event.key;
        if (IsNoteOn(event)) {
            if (sounding[key]) {
                NoteEvent cut = event;
                cut.status = static_cast<std::uint8_t>(kNoteOff | (event.status & 0x0F));
                cut.velocity = 0;
                cut.strikeIndex = soundingStrike[key];
                repaired.push_back(cut);
                ++releasesToDrop[key];
            }
            sounding[key] = true;
            soundingStrike[key] = event.strikeIndex;
            repaired.push_back(event);
        } else if (releasesToDrop[key] > 0) {
            --releasesToDrop[key];
        } else if (sounding[key]) {
            sounding[key] = false;
            repaired.push_back(event);
        }
        // A release with nothing sounding would end no note: it is left out.
    }
    return repaired;
}

}  // namespace

std::vector<int> ArpIndexList(int mode, int noteCount) {
    if (noteCount <= 0) return {};
    std::vector<int> list = ListForMode(mode, noteCount);
    if (list.empty()) list = ListForMode(1, noteCount);
    return list;
}

void Arpeggiate(EventList& events, const ArpSettings& settings) {
    if (settings.mode == 0 || settings.stepTicks <= 0) return;
    MergeSimultaneousEvents(events);
    const int noteTicks = static_cast<int>(static_cast<float>(settings.stepTicks) * settings.gate);

    EventList played;
    played.reserve(events.size() * 2);
    std::size_t i = 0;
    while (i < events.size()) {
        if (!IsNoteOn(events[i])) {
            ++i;  // a release without a strike in front of it has nothing to arpeggiate
            continue;
        }
        std::size_t groupEnd = i + 1;
        while (groupEnd < events.size() && IsNoteOn(events[groupEnd]) &&
               events[groupEnd].tick == events[i].tick) {
            ++groupEnd;
        }
        std::size_t next = groupEnd;
        while (next < events.size() && !IsNoteOn(events[next])) ++next;
        const std::int32_t endTick = next > groupEnd ? events[groupEnd].tick : events[i].tick;
        PlayGroup(&events[i], static_cast<int>(groupEnd - i), endTick, settings, noteTicks, played);
        i = next;
    }

    // Stable, so a note of length 0 keeps its note-on in front of its note-off.
    SortByTick(played);
    events = RepairOverlaps(played);
}
