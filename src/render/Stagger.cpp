#include "render/Stagger.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "render/EventOrder.h"
#include "render/SimultaneousEvents.h"

namespace {

// The number of note-ons in the strike that starts at `start`: after the merge step a
// strike's note-ons are followed by its note-offs, whose lowest key is the strike's first.
std::size_t GroupSize(const EventList& events, std::size_t start) {
    std::size_t end = start + 1;
    while (end < events.size() && events[end].key != events[start].key) ++end;
    return end - start;
}

std::uint8_t ClampVelocity(int velocity) {
    return static_cast<std::uint8_t>(std::clamp(velocity, 1, 127));
}

}  // namespace

StaggerSettings StaggerSettingsFrom(const Parameters& params) {
    StaggerSettings settings;
    settings.stagger = params.NoteStagger;
    settings.funkStrum = params.funkStrumOn;
    settings.velocityDecline = params.FunkStrumVelDeclineIncrement;
    settings.upStrokeAttenuation = params.FunkStrumUpStrokeAttenuation;
    settings.strokeTicks = std::max(1, params.TimeSignature.TicksPerUnit() / 4);
    return settings;
}

void ApplyStagger(EventList& events, const StaggerSettings& settings) {
    MergeSimultaneousEvents(events);
    std::size_t start = 0;
    while (start < events.size()) {
        const std::size_t size = GroupSize(events, start);
        const int spread = static_cast<int>(size) - 1;
        int velocity = events[start].velocity;
        int velocityStep = 0;
        int stagger = settings.stagger;
        if (settings.funkStrum) {
            velocityStep = settings.velocityDecline;
            const bool upStroke = (events[start].tick / settings.strokeTicks) % 2 != 0;
            if (upStroke) {
                stagger = -stagger;
                velocity = static_cast<std::uint8_t>(velocity * settings.upStrokeAttenuation);
                // The stroke starts at the attenuated velocity on its highest note and falls
                // towards the lowest, which must still sound: it stays at 1 or above.
                velocity -= std::min(velocity - 1, spread * settings.velocityDecline);
                velocityStep = -settings.velocityDecline;
            }
        }
        int delay = stagger < 0 ? std::abs(stagger) * spread : 0;
        for (std::size_t i = start; i < start + size; ++i) {
            events[i].tick += delay;
            events[i].velocity = ClampVelocity(velocity);
            delay += stagger;
            velocity -= velocityStep;
        }
        start += 2 * size;
    }
    SortByTick(events);
}
