#include "cmdfile/Parameters.h"

#include <algorithm>
#include <optional>

#include "harmony/ChordVocabulary.h"

void DeriveSettings(Parameters& p) {
    if (const std::optional<ParsedNote> base = ParseNote("C" + p.OctaveRegister)) {
        p.octaveBaseNote = static_cast<std::uint8_t>(base->note);
    }
    // The bar may have been given after ArpTime or WriteOldRuler.
    p.arpStepTicks = std::max(1, p.TimeSignature.TicksPerBar() / p.ArpTime);
    p.outputRuler = RulerBar(p.TimeSignature, p.WriteOldRuler);
    p.startOffsetActive = p.RandNoteStartOffset != 0;
    p.endOffsetActive = p.RandNoteEndOffset != 0;
    // Random offsets would blur a stagger or strum, and an arpeggio sets its own
    // timing: each of them switches the offsets off.
    if (p.NoteStagger != 0) p.startOffsetActive = p.endOffsetActive = false;
    if (p.funkStrumOn) {
        p.Arpeggiator = 0;
        p.RandVelVariation = 0;
        p.startOffsetActive = p.endOffsetActive = false;
    } else if (p.Arpeggiator != 0) {
        p.NoteStagger = 0;
        p.startOffsetActive = p.endOffsetActive = false;
    }
    // Centre the random velocity variation on the velocity given.
    const int lowered = static_cast<int>(p.Velocity) - p.RandVelVariation / 2;
    p.baseVelocity = static_cast<std::uint8_t>(lowered < 0 ? 5 : lowered);
    p.melodyPoolsWidened = !p.AutoMelodyDontUsePentatonic;
    // Sounding every melody tone at once is a listening aid: no random melody, no offsets.
    if (p.AllMelodyNotes) {
        p.AutoMelody = false;
        p.startOffsetActive = p.endOffsetActive = false;
    }
}
