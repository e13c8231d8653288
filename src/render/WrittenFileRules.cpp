#include "render/WrittenFileRules.h"

#include <algorithm>
#include <array>
#include <deque>

#include "render/SmfWriter.h"

namespace {

constexpr std::int32_t kMaxTick = static_cast<std::int32_t>(kMaxDelta);

struct KeyState {
    bool sounding = false;
    int offsToDrop = 0;                     // note-offs of notes already ended by a re-strike
    std::deque<std::int32_t> heldOffTicks;  // note-offs that came before their note-on
};

NoteEvent MakeOff(const NoteEvent& on, std::int32_t tick) {
    NoteEvent off = on;
    off.tick = tick;
    off.status = static_cast<std::uint8_t>(kNoteOff | (on.status & 0x0F));
    off.velocity = 0;
    return off;
}

}  // namespace

void EnforceWrittenFileRules(EventList& events) {
    for (NoteEvent& event : events) {
        event.tick = std::clamp(event.tick, 0, kMaxTick);
        while (event.key > 127) event.key = static_cast<std::uint8_t>(event.key - 12);
        event.status = static_cast<std::uint8_t>((IsNoteOn(event) ? kNoteOn : kNoteOff) |
                                                 (event.status & 0x0F));
        if (IsNoteOn(event)) {
            event.velocity = static_cast<std::uint8_t>(std::clamp<int>(event.velocity, 1, 127));
        } else {
            event.velocity = std::min<std::uint8_t>(event.velocity, 127);
        }
    }
    const auto byTick = [](const NoteEvent& a, const NoteEvent& b) { return a.tick < b.tick; };
    // The passes before this one usually leave the list in order already.
    if (!std::is_sorted(events.begin(), events.end(), byTick)) {
        std::stable_sort(events.begin(), events.end(), byTick);
    }

    std::array<KeyState, 128> keys{};
    std::array<NoteEvent, 128> lastOn{};
    EventList written;
    written.reserve(events.size());
    for (const NoteEvent& event : events) {
        KeyState& key = keys[event.key];
        if (IsNoteOn(event)) {
            if (!key.heldOffTicks.empty()) {
                const std::int32_t offTick = key.heldOffTicks.front();
                key.heldOffTicks.pop_front();
                if (offTick == event.tick) {
                    written.push_back(event);
                    written.push_back(MakeOff(event, event.tick));
                }
                continue;
            }
            if (key.sounding) {
                written.push_back(MakeOff(lastOn[event.key], event.tick));
                ++key.offsToDrop;
            }
            written.push_back(event);
            key.sounding = true;
            lastOn[event.key] = event;
        } else if (!key.sounding) {
            key.heldOffTicks.push_back(event.tick);
        } else if (key.offsToDrop > 0) {
            --key.offsToDrop;
        } else {
            written.push_back(event);
            key.sounding = false;
        }
    }
    const std::int32_t endTick = written.empty() ? 0 : written.back().tick;
    for (std::size_t key = 0; key < keys.size(); ++key) {
        if (keys[key].sounding) written.push_back(MakeOff(lastOn[key], endTick));
    }
    events = std::move(written);
}
