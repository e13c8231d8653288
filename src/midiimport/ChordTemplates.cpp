/*
 * Names a chord as a flat-spelled root, its template's suffix and, when the bass differs, a slash
 * bass; also turns the template's root-relative tones into absolute pitch classes.
 */
#include "midiimport/ChordTemplates.h"

#include "harmony/ChordVocabulary.h"

std::string ChordName(const ChordLabel& chord) {
    std::string name = std::string(FlatNameOfPitchClass(chord.root)) +
                       std::string(kChordTemplates[static_cast<std::size_t>(chord.templ)].suffix);
    if (kNameBassNotes && chord.bass != chord.root) {
        name += '/';
        name += FlatNameOfPitchClass(chord.bass);
    }
    return name;
}

ToneSet PitchClassesOf(const ChordLabel& chord) {
    const unsigned tones = kChordTemplates[static_cast<std::size_t>(chord.templ)].tones;
    // Rotates twelve bits by the root: for root 2, tones 0, 4, 7 become 2, 6, 9. Bits pushed past
    // 11 come back in through the right shift, and the mask below drops the overflow.
    const unsigned rotated = (tones << chord.root) | (tones >> (12 - chord.root));
    return static_cast<ToneSet>(rotated & 0xFFF);
}
