/*
 * Turns the strikes of a rendered event list into chord-name markers, each at its strike's
 * earliest note-on, and writes a marker as a meta event: FF 06, the length, then the name.
 * ChordChangeMarkers names each strike from a given list and drops repeats. VoicedChordMarkers
 * drops a name already in force, or, before its first marker, one the struck keys already sound
 * as. Both lists come back sorted by tick.
 */
#include "render/ChordMarkers.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

#include "harmony/HeardChord.h"
#include "render/SmfWriter.h"

// The event alone, with no delta in front; a track writer puts the delta before it.
Bytes MarkerEvent(std::string_view name) {
    Bytes event;
    AppendMarkerEvent(event, name);
    return event;
}

void AppendMarkerEvent(Bytes& track, std::string_view name) {
    track.push_back(0xFF);
    track.push_back(0x06);
    // The length goes out as AppendDelta writes it, so a long name takes more than one length
    // byte.
    AppendDelta(track, static_cast<std::uint32_t>(name.size()));
    track.insert(track.end(), name.begin(), name.end());
}

std::vector<ChordMarker> ChordChangeMarkers(const EventList& events,
                                            const std::vector<std::string>& strikeNames) {
    constexpr std::int32_t kNever = std::numeric_limits<std::int32_t>::max();
    // Earliest note-on tick of each strike; kNever marks a strike with no note-on, and such a
    // strike gets no marker.
    std::vector<std::int32_t> struck(strikeNames.size(), kNever);
    for (const NoteEvent& event : events) {
        if (!IsNoteOn(event) || event.strikeIndex < 0) continue;
        const auto strike = static_cast<std::size_t>(event.strikeIndex);
        if (strike < struck.size()) struck[strike] = std::min(struck[strike], event.tick);
    }
    std::vector<ChordMarker> markers;
    for (std::size_t strike = 0; strike < strikeNames.size(); ++strike) {
        if (struck[strike] == kNever || strikeNames[strike].empty()) continue;
        // Repeats are judged in strike order, before the sort, so a chord struck twice running is
        // marked once.
        if (!markers.empty() && markers.back().name == strikeNames[strike]) continue;
        markers.push_back({struck[strike], strikeNames[strike]});
    }
    // Humanisation may strike a later chord a little before an earlier one ends.
    std::stable_sort(markers.begin(), markers.end(),
                     [](const ChordMarker& a, const ChordMarker& b) { return a.tick < b.tick; });
    return markers;
}

std::vector<ChordMarker> VoicedChordMarkers(const EventList& events,
                                            const std::vector<std::string>& heardNames) {
    // The note-ons by strike. A render writes its strikes one after the other unless a
    // pass after it moved their notes about.
    std::vector<const NoteEvent*> struck;
    // Half the events, as each note-on has its note-off.
    struck.reserve(events.size() / 2);
    for (const NoteEvent& event : events) {
        if (IsNoteOn(event) && event.strikeIndex >= 0 &&
            static_cast<std::size_t>(event.strikeIndex) < heardNames.size()) {
            struck.push_back(&event);
        }
    }
    const auto byStrike = [](const NoteEvent* a, const NoteEvent* b) {
        return a->strikeIndex < b->strikeIndex;
    };
    // A stable sort keeps each strike's notes in their tick order.
    if (!std::is_sorted(struck.begin(), struck.end(), byStrike)) {
        std::stable_sort(struck.begin(), struck.end(), byStrike);
    }

    // A song strikes the same few layouts again and again: each is named once.
    std::map<std::vector<int>, std::string> heardByKeys;
    std::vector<int> keys;
    std::vector<ChordMarker> markers;
    std::optional<std::string> inForce;
    // The inner loop advances k past one whole strike.
    for (std::size_t k = 0; k < struck.size();) {
        const std::int32_t strike = struck[k]->strikeIndex;
        std::int32_t first = struck[k]->tick;
        keys.clear();
        for (; k < struck.size() && struck[k]->strikeIndex == strike; ++k) {
            keys.push_back(struck[k]->key);
            first = std::min(first, struck[k]->tick);
        }
        const std::string& wanted = heardNames[static_cast<std::size_t>(strike)];
        if (wanted.empty()) continue;
        // Once a marker exists, a name is compared only with the last one placed.
        if (inForce) {
            if (*inForce == wanted) continue;
        } else {
            std::sort(keys.begin(), keys.end());
            auto found = heardByKeys.find(keys);
            if (found == heardByKeys.end()) {
                found =
                    heardByKeys.emplace(keys, HeardChordName(keys).value_or(std::string())).first;
            }
            // Before any marker, a strike whose sorted keys already name as wanted needs none; an
            // unnamed layout caches as "".
            if (found->second == wanted) continue;
        }
        markers.push_back({first, wanted});
        inForce = wanted;
    }
    std::stable_sort(markers.begin(), markers.end(),
                     [](const ChordMarker& a, const ChordMarker& b) { return a.tick < b.tick; });
    return markers;
}

std::string HeardNameOfChord(const ParsedChord& chord) {
    constexpr int kMiddleC = 60;
    // A root of 2 gives key 62; a root of -1 gives ((-1 % 12) + 12) % 12 = 11, so key 71.
    const int root = kMiddleC + ((chord.rootNote % 12) + 12) % 12;
    std::vector<int> keys;
    // A slash bass sits in the octave below middle C, at 48 plus its pitch class.
    if (chord.HasBass()) keys.push_back(kMiddleC - 12 + chord.bassPitchClass);
    keys.push_back(root);
    for (const int interval : chord.Intervals()) keys.push_back(root + interval);
    return HeardChordName(std::move(keys)).value_or(std::string());
}
