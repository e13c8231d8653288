/*
 * Holds the humanising settings and, after random offsets, restores the alternation of note-on and
 * note-off per key.
 */
#include "render/Humanisation.h"

#include <algorithm>
#include <array>

#include "render/EventOrder.h"

// An offset is drawn only when its switch is on and its range is non-zero.
Humaniser::Humaniser(const Parameters& params, int lastStrikeIndex, Random& random)
    : startActive_(params.startOffsetActive && params.RandNoteStartOffset != 0),
      endActive_(params.endOffsetActive && params.RandNoteEndOffset != 0),
      trim_(params.RandNoteOffsetTrim),
      startRange_(params.RandNoteStartOffset),
      endRange_(params.RandNoteEndOffset),
      variation_(params.RandVelVariation),
      baseVelocity_(params.baseVelocity),
      lastStrikeIndex_(lastStrikeIndex),
      random_(random) {}

void RepairPairing(EventList& events) {
    SortByTick(events);
    // One flag per key, shared by every channel. Events of one key sorted as on, on, off, off
    // become on, off, on, off.
    std::array<bool, 256> sounding{};
    for (NoteEvent& event : events) {
        const std::uint8_t channel = event.status & 0x0F;
        event.status =
            static_cast<std::uint8_t>((sounding[event.key] ? kNoteOff : kNoteOn) | channel);
        sounding[event.key] = !sounding[event.key];
    }
}
