#include "cmdfile/Parameters.h"

#include <algorithm>
#include <optional>

#include "cmdfile/BandSettings.h"
#include "harmony/ChordVocabulary.h"

namespace {

// A style fills in the band parameters the file did not give.
void ApplyStyle(Parameters& p) {
    if (p.Style < 0) return;
    const StyleRow& style = kStyles[static_cast<std::size_t>(p.Style)];
    if (p.Bass < 0) p.Bass = static_cast<int>(style.bass);
    if (p.Drums < 0) p.Drums = static_cast<int>(style.drums);
    if (p.Swing < 0) p.Swing = style.swing;
    if (p.Program < 0) p.Program = style.chordsProgram;
    if (p.BassProgram < 0) p.BassProgram = style.bassProgram;
    if (p.MelodyProgram < 0) p.MelodyProgram = style.melodyProgram;
}

}  // namespace

void DeriveSettings(Parameters& p) {
    ApplyStyle(p);
    p.bandOn = p.Style >= 0 || p.Bass > 0 || p.Drums > 0 || p.MelodyTrack;
    p.swingPercent = p.Swing >= 0 ? p.Swing : 0;
    const auto drums = static_cast<DrumPattern>(std::max(0, p.Drums));
    if (p.Swing < 0 && (drums == DrumPattern::Swing || drums == DrumPattern::Shuffle)) {
        p.swingPercent = kDrumPatternSwing;
    }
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
