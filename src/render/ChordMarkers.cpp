#include "render/ChordMarkers.h"

#include <algorithm>
#include <limits>

#include "render/SmfWriter.h"

Bytes MarkerEvent(std::string_view name) {
    Bytes event;
    AppendMarkerEvent(event, name);
    return event;
}

void AppendMarkerEvent(Bytes& track, std::string_view name) {
    track.push_back(0xFF);
    track.push_back(0x06);
    AppendDelta(track, static_cast<std::uint32_t>(name.size()));
    track.insert(track.end(), name.begin(), name.end());
}

std::vector<ChordMarker> ChordChangeMarkers(const EventList& events,
                                            const std::vector<std::string>& strikeNames) {
    constexpr std::int32_t kNever = std::numeric_limits<std::int32_t>::max();
    std::vector<std::int32_t> struck(strikeNames.size(), kNever);
    for (const NoteEvent& event : events) {
        if (!IsNoteOn(event) || event.strikeIndex < 0) continue;
        const auto strike = static_cast<std::size_t>(event.strikeIndex);
        if (strike < struck.size()) struck[strike] = std::min(struck[strike], event.tick);
    }
    std::vector<ChordMarker> markers;
    for (std::size_t strike = 0; strike < strikeNames.size(); ++strike) {
        if (struck[strike] == kNever || strikeNames[strike].empty()) continue;
        if (!markers.empty() && markers.back().name == strikeNames[strike]) continue;
        markers.push_back({struck[strike], strikeNames[strike]});
    }
    // Humanisation may strike a later chord a little before an earlier one ends.
    std::stable_sort(markers.begin(), markers.end(),
                     [](const ChordMarker& a, const ChordMarker& b) { return a.tick < b.tick; });
    return markers;
}
