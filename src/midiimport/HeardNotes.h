#pragma once

#include <cstdint>
#include <vector>

#include "midiimport/ChordImport.h"
#include "midiimport/SmfTracks.h"

// Notes as a listener hears them: each note-on paired with its note-off, lengthened by
// the sustain pedal where the import asks for it, and the note groups of the chord
// import with the one thing a listener never hears as a chord: legato.

struct HeardNote {
    std::uint32_t start = 0;    // at 96 ticks per quarter note
    std::uint32_t release = 0;  // the key lets go
    std::uint32_t end = 0;      // the sound stops: the release, or later under the pedal
    std::uint8_t key = 0;
    std::uint8_t velocity = 0;
    std::uint8_t channel = 0;  // 0..15
    std::uint16_t track = 0;   // index of the track chunk

    bool operator==(const HeardNote&) const = default;
};

// Each note-on ends at the next note-off of its channel and key that no earlier note-on
// of that key took (first struck, first released), or earlier where the same key is
// struck again. In the order of the note-ons; a note-on never released is dropped.
// Nothing is lengthened: end == release.
std::vector<HeardNote> PairInFileOrder(const std::vector<SmfNote>& notes, std::uint16_t track);

// As PairInFileOrder, with what a player hears: a note never released sounds until its
// channel strikes again (a strummed string), or to the end of its track; a note released while the
// sustain pedal of its channel is down sounds on until the pedal comes up, or until the same key is
// struck again.
std::vector<HeardNote> HearTrack(const SmfTrack& track, std::uint16_t trackIndex);

// The notes on the column grid, as PairNotes gives them.
std::vector<ImportedNote> OnColumns(const std::vector<HeardNote>& notes);

// GroupChords, except that a note starting late in the sounding notes' lives (after the
// middle of each, and outlasting them) opens a new group and ends the sounding one there:
// legato playing, where a chord starts while the one before is still being released, is
// two chords. Notes not in time order are grouped by GroupChords unchanged.
std::vector<ChordGroup> GroupStrikes(const std::vector<HeardNote>& notes);
