#include "midiimport/HeardNotes.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace {

constexpr std::size_t kChannels = 16;
constexpr std::size_t kKeys = 128;
// Onsets this close together are one strike (a strum, a chord played by hand).
constexpr std::uint32_t kStrikeSpreadTicks = 8;

std::size_t VoiceOf(std::uint8_t channel, std::uint8_t key) {
    return (channel & 0x0F) * kKeys + (key & 0x7F);
}

// The voices (channel and key) some notes use, numbered densely: a track uses a handful
// of the 2048, and tables over all of them would cost more to clear than a short track
// takes to pair.
class VoiceSlots {
public:
    template <typename Note>
    explicit VoiceSlots(const std::vector<Note>& notes) {
        voices_.reserve(notes.size());
        for (const Note& note : notes) voices_.push_back(VoiceOf(note.channel, note.key));
        std::sort(voices_.begin(), voices_.end());
        voices_.erase(std::unique(voices_.begin(), voices_.end()), voices_.end());
    }

    std::size_t Count() const { return voices_.size(); }

    // The slot of a voice the notes use.
    std::size_t operator()(std::uint8_t channel, std::uint8_t key) const {
        return static_cast<std::size_t>(
            std::lower_bound(voices_.begin(), voices_.end(), VoiceOf(channel, key)) -
            voices_.begin());
    }

private:
    std::vector<std::size_t> voices_;
};

// A pedal held from `down` until `up`.
struct PedalSpan {
    std::uint32_t down = 0;
    std::uint32_t up = 0;
};

std::array<std::vector<PedalSpan>, kChannels> PedalSpans(const SmfTrack& track) {
    std::array<std::vector<PedalSpan>, kChannels> spans;
    std::array<std::optional<std::uint32_t>, kChannels> downSince{};
    for (const SmfPedal& pedal : track.pedals) {
        std::optional<std::uint32_t>& since = downSince[pedal.channel & 0x0F];
        if (pedal.down && !since) {
            since = pedal.tick;
        } else if (!pedal.down && since) {
            if (pedal.tick > *since) spans[pedal.channel & 0x0F].push_back({*since, pedal.tick});
            since.reset();
        }
    }
    for (std::size_t channel = 0; channel < kChannels; ++channel) {
        if (downSince[channel] && track.endTick > *downSince[channel]) {
            spans[channel].push_back({*downSince[channel], track.endTick});
        }
        // Times of a damaged file may run backwards; the spans are searched by time.
        std::sort(spans[channel].begin(), spans[channel].end(),
                  [](const PedalSpan& a, const PedalSpan& b) { return a.down < b.down; });
    }
    return spans;
}

// The end of the pedal span holding `tick`, or `tick` when the pedal is up.
std::uint32_t SustainedUntil(const std::vector<PedalSpan>& spans, std::uint32_t tick) {
    auto after =
        std::upper_bound(spans.begin(), spans.end(), tick,
                         [](std::uint32_t t, const PedalSpan& span) { return t < span.down; });
    if (after == spans.begin()) return tick;
    const PedalSpan& span = *std::prev(after);
    return tick < span.up ? span.up : tick;
}

// The pairing itself; `heldToEnd` is the time a note never released ends, if it sounds on.
std::vector<HeardNote> Pair(const std::vector<SmfNote>& notes, std::uint16_t track,
                            std::optional<std::uint32_t> heldToEnd) {
    // The notes of each channel and key waiting for their note-off, oldest first, as
    // linked lists through `next`.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    if (notes.empty()) return {};
    const VoiceSlots slot(notes);
    std::vector<std::size_t> oldest(slot.Count(), kNone);
    std::vector<std::size_t> newest(slot.Count(), kNone);
    std::vector<std::size_t> next;
    std::vector<HeardNote> heard;
    std::vector<bool> released;
    for (const SmfNote& note : notes) {
        const std::size_t voice = slot(note.channel, note.key);
        if (note.start) {
            const std::size_t index = heard.size();
            heard.push_back(
                {note.tick, note.tick, note.tick, note.key, note.velocity, note.channel, track});
            released.push_back(false);
            next.push_back(kNone);
            if (newest[voice] == kNone) {
                oldest[voice] = index;
            } else {
                next[newest[voice]] = index;
            }
            newest[voice] = index;
        } else if (oldest[voice] != kNone) {
            const std::size_t index = oldest[voice];
            heard[index].release = heard[index].end = note.tick;
            released[index] = true;
            oldest[voice] = next[index];
            if (oldest[voice] == kNone) newest[voice] = kNone;
        }
    }
    // A key struck again stops the note still sounding on it: an instrument has one of
    // each key, and a file that never releases its keys (a strummed guitar) relies on it.
    std::vector<std::size_t> latest(slot.Count(), kNone);
    std::vector<std::uint32_t> cut(heard.size(), std::numeric_limits<std::uint32_t>::max());
    for (std::size_t i = 0; i < heard.size(); ++i) {
        std::size_t& previous = latest[slot(heard[i].channel, heard[i].key)];
        if (previous != kNone && heard[previous].start <= heard[i].start) {
            cut[previous] = heard[i].start;
        }
        previous = i;
    }
    // A note never released is a string left ringing: it stops when its channel strikes
    // again, or at the end of the track.
    std::array<std::vector<std::uint32_t>, kChannels> strikes;
    if (heldToEnd) {
        for (const HeardNote& note : heard) strikes[note.channel & 0x0F].push_back(note.start);
        for (std::vector<std::uint32_t>& starts : strikes) std::sort(starts.begin(), starts.end());
    }
    std::vector<HeardNote> kept;
    kept.reserve(heard.size());
    for (std::size_t i = 0; i < heard.size(); ++i) {
        if (!released[i]) {
            if (!heldToEnd) continue;
            const std::vector<std::uint32_t>& starts = strikes[heard[i].channel & 0x0F];
            const auto restruck =
                std::upper_bound(starts.begin(), starts.end(), heard[i].start + kStrikeSpreadTicks);
            heard[i].release = heard[i].end = restruck == starts.end() ? *heldToEnd : *restruck;
        }
        if (heard[i].end > cut[i]) heard[i].release = heard[i].end = cut[i];
        if (!released[i] && heard[i].end <= heard[i].start) continue;
        kept.push_back(heard[i]);
    }
    return kept;
}

// Where a group stands while the sweep of GroupStrikes fills it.
struct OpenGroup {
    std::uint64_t latestMidpointTwice = 0;  // the largest start + end of its notes
    std::uint32_t latestEnd = 0;
};

bool StartsInTimeOrder(const std::vector<HeardNote>& notes) {
    return std::is_sorted(notes.begin(), notes.end(),
                          [](const HeardNote& a, const HeardNote& b) { return a.start < b.start; });
}

}  // namespace

std::vector<HeardNote> PairInFileOrder(const std::vector<SmfNote>& notes, std::uint16_t track) {
    return Pair(notes, track, std::nullopt);
}

std::vector<HeardNote> HearTrack(const SmfTrack& track, std::uint16_t trackIndex) {
    std::vector<HeardNote> heard = Pair(track.notes, trackIndex, track.endTick);
    if (track.pedals.empty()) return heard;
    const auto spans = PedalSpans(track);
    for (HeardNote& note : heard) {
        note.end = std::max(note.end, SustainedUntil(spans[note.channel & 0x0F], note.release));
    }
    // A key struck again stops its own ringing: the damper falls before the hammer.
    std::stable_sort(heard.begin(), heard.end(),
                     [](const HeardNote& a, const HeardNote& b) { return a.start < b.start; });
    const VoiceSlots slot(heard);
    std::vector<std::optional<std::size_t>> last(slot.Count());
    for (std::size_t i = 0; i < heard.size(); ++i) {
        std::optional<std::size_t>& previous = last[slot(heard[i].channel, heard[i].key)];
        if (previous) {
            HeardNote& ringing = heard[*previous];
            if (ringing.end > heard[i].start) {
                ringing.end = std::max(ringing.release, heard[i].start);
            }
        }
        previous = i;
    }
    return heard;
}

std::vector<ImportedNote> OnColumns(const std::vector<HeardNote>& notes) {
    std::vector<ImportedNote> columns;
    columns.reserve(notes.size());
    for (const HeardNote& note : notes) {
        const int startColumn = ColumnOfTick(note.start);
        // A strike shorter than a column still needs its "+"; a stop that lies
        // earlier (a later track starts its times again) is treated the same way.
        columns.push_back(
            {startColumn, std::max(ColumnOfTick(note.end), startColumn + 1), note.key});
    }
    return columns;
}

std::vector<ChordGroup> GroupStrikes(const std::vector<HeardNote>& notes) {
    const std::vector<ImportedNote> columns = OnColumns(notes);
    if (!StartsInTimeOrder(notes)) return GroupChords(columns);

    // In time order the first group in creation order whose span holds a start is the
    // newest group, so one pass decides every note.
    std::vector<ChordGroup> groups;
    OpenGroup open;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const HeardNote& note = notes[i];
        const ImportedNote& column = columns[i];
        const std::uint64_t midpointTwice = std::uint64_t{note.start} + note.end;
        if (!groups.empty() && column.startColumn < groups.back().endColumn) {
            ChordGroup& group = groups.back();
            // Every sounding note of the group is past its middle when this one starts, and
            // this one outlasts them: the group is being released, this is the next chord.
            const bool legato = column.startColumn > group.startColumn &&
                                std::uint64_t{note.start} * 2 > open.latestMidpointTwice &&
                                note.end > open.latestEnd;
            if (!legato) {
                group.notes.push_back(note.key);
                open.latestMidpointTwice = std::max(open.latestMidpointTwice, midpointTwice);
                open.latestEnd = std::max(open.latestEnd, note.end);
                continue;
            }
            group.endColumn = column.startColumn;
        }
        groups.push_back({column.startColumn, column.endColumn, {note.key}});
        open = {midpointTwice, note.end};
    }
    return groups;
}
