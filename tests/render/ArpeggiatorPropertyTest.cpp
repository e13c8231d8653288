#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "render/Arpeggiator.h"

namespace {

// Every rule a written track must obey; an empty answer means the list is fit to write.
std::string BrokenWrittenFileRule(const EventList& events) {
    std::array<bool, 128> sounding{};
    std::int32_t previousTick = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const NoteEvent& e = events[i];
        std::ostringstream where;
        where << "event " << i << " (tick " << e.tick << ", key " << int(e.key) << "): ";
        if (e.tick < 0) return where.str() + "negative tick";
        if (e.tick < previousTick) return where.str() + "tick decreases";
        previousTick = e.tick;
        if (e.key > 127) return where.str() + "key out of range";
        const bool on = (e.status & 0xF0) == kNoteOn;
        if (!on && (e.status & 0xF0) != kNoteOff) return where.str() + "not a note message";
        if (on && (e.velocity < 1 || e.velocity > 127)) return where.str() + "bad velocity";
        if (on == sounding[e.key]) return where.str() + (on ? "struck twice" : "ends nothing");
        sounding[e.key] = on;
    }
    for (int key = 0; key < 128; ++key) {
        if (sounding[static_cast<std::size_t>(key)]) {
            return "key " + std::to_string(key) + " left sounding";
        }
    }
    return "";
}

void AppendStrike(EventList& events, const std::vector<int>& keys, int from, int to, int strike) {
    for (int key : keys) {
        events.push_back({from, static_cast<std::uint8_t>(key), kNoteOn, strike, 90});
    }
    for (int key : keys) {
        events.push_back({to, static_cast<std::uint8_t>(key), kNoteOff, strike, 90});
    }
}

// Chords near both ends of the key range, struck back to back with lengths from shorter
// than a step to several bars, so octave passes leave the range and keys come back while
// still sounding.
EventList Progression(int noteCount) {
    const std::vector<std::vector<int>> chords = {
        {2, 5, 9, 14, 17, 21}, {60, 64, 67, 70, 74, 77}, {108, 112, 115, 118, 122, 126}};
    const int lengths[] = {12, 192, 396, 36, 1152, 48};
    EventList events;
    int tick = 0;
    for (int i = 0; i < 6; ++i) {
        const std::vector<int>& full = chords[static_cast<std::size_t>(i % 3)];
        const std::vector<int> keys(full.begin(), full.begin() + noteCount);
        AppendStrike(events, keys, tick, tick + lengths[i], i);
        tick += lengths[i];
    }
    return events;
}

TEST(ArpeggiateProperty, LeavesAListFitToWriteUnderEverySetting) {
    for (int mode = 1; mode <= 13; ++mode) {
        for (const float gate : {0.01f, 2.0f}) {
            for (int octaveSteps = -6; octaveSteps <= 6; ++octaveSteps) {
                for (const int stepTicks : {12, 48}) {
                    for (int noteCount = 1; noteCount <= 6; ++noteCount) {
                        EventList events = Progression(noteCount);
                        Arpeggiate(events, {mode, stepTicks, gate, octaveSteps});
                        ASSERT_EQ(BrokenWrittenFileRule(events), "")
                            << "mode " << mode << ", gate " << gate << ", octave steps "
                            << octaveSteps << ", step " << stepTicks << ", " << noteCount
                            << " notes";
                    }
                }
            }
        }
    }
}

}  // namespace
