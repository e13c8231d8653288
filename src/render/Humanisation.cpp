#include "render/Humanisation.h"

#include <algorithm>
#include <array>

#include "render/EventOrder.h"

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

int Humaniser::StartOffset(int strikeIndex) const {
    if (!startActive_) return 0;
    if (trim_ && strikeIndex == 0) return random_.Int(0, startRange_);
    return random_.Int(-startRange_, startRange_);
}

int Humaniser::EndOffset(int strikeIndex) const {
    if (!endActive_) return 0;
    if (trim_ && strikeIndex == lastStrikeIndex_) return random_.Int(-endRange_, 0);
    return random_.Int(-endRange_, endRange_);
}

std::uint8_t Humaniser::NoteVelocity() const {
    int velocity = baseVelocity_;
    if (variation_ != 0) velocity += random_.Int(0, variation_);
    return static_cast<std::uint8_t>(std::min(velocity, 127));
}

void RepairPairing(EventList& events) {
    SortByTick(events);
    std::array<bool, 256> sounding{};
    for (NoteEvent& event : events) {
        const std::uint8_t channel = event.status & 0x0F;
        event.status =
            static_cast<std::uint8_t>((sounding[event.key] ? kNoteOff : kNoteOn) | channel);
        sounding[event.key] = !sounding[event.key];
    }
}
