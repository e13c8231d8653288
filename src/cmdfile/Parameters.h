#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cmdfile/Grid.h"
#include "cmdfile/Metre.h"
#include "harmony/ChordTypes.h"
#include "harmony/Spelling.h"
#include "harmony/Voicing.h"

// The parameters in their storage forms, and the values derived from them.
struct Parameters {
    bool AllMelodyNotes = false;
    std::int32_t Arpeggiator = 0;
    float arpGate = 0.5f;  // +ArpGatePercent as a fraction of a step
    std::int8_t ArpOctaveSteps = 0;
    std::int32_t ArpTime = 8;
    ChordTypeWeights chordTypeWeights = DefaultChordTypeWeights();
    std::string AutoChordsMajorChordBias = "22, 42, 32";
    std::string AutoChordsMinorChordBias = "22, 42, 32";
    std::vector<std::uint8_t> majorChordBiasValues = {22, 42, 32};
    std::vector<std::uint8_t> minorChordBiasValues = {22, 42, 32};
    std::uint8_t AutoChordsNumBars = 4;
    std::uint8_t AutoChordsShortNoteBiasPercent = 35;
    bool AutoMelody = false;
    bool AutoMelodyDontUsePentatonic = false;
    std::int32_t AutoRhythmConsecutiveNoteChancePercentage = 25;
    std::string AutoRhythmGapLenBias = "0, 0, 0, 4, 8, 1";
    std::string AutoRhythmNoteLenBias = "0, 0, 4, 8, 4, 2";
    bool BassNote = false;
    // Each chord change is also written as a marker holding the chord's name.
    bool ChordMarkers = false;
    double FunkStrumUpStrokeAttenuation = 1.0;
    std::uint8_t FunkStrumVelDeclineIncrement = 5;
    std::uint8_t ModalInterchangeChancePercentage = 0;
    // Shared by +NoteStagger and a +FunkStrum above 0: the later line wins.
    std::int8_t NoteStagger = 0;
    // Kept as written, not as a number: it is appended to a note letter, so a register
    // of "03" makes every chord unreadable.
    std::string OctaveRegister = "3";
    std::uint8_t RandNoteEndOffset = 0;
    bool RandNoteOffsetTrim = false;
    std::uint8_t RandNoteStartOffset = 0;
    // Empty when no "?" chord is replaced (none given, or -ac, which invents its own).
    std::string RandomChordReplacementKey;
    std::uint8_t RandVelVariation = 0;
    bool RootNoteOnly = false;
    std::string TrackName = "Made by VORLAX";
    std::uint8_t TransposeThreshold = 48;
    std::uint8_t Velocity = 80;
    bool WriteOldRuler = false;
    std::int32_t SYS_RCRHistoryCount = 0;
    std::int32_t Program = -1;  // General MIDI program 0..127; -1 when not given
    // +Seed: every draw of a run of this file starts from it; none when not given.
    std::optional<std::uint64_t> Seed;
    // +TimeSignature: the length of a bar and the ruler; common time when not given.
    Metre TimeSignature;
    // +Tempo in hundredths of a beat per minute; 0 when not given, and then no tempo is
    // written and players keep their own.
    std::int32_t Tempo = 0;
    // +Spelling: how the chord names the program writes spell their roots; flats unless
    // "key" asks for the spelling of the key in force.
    Spelling spelling = Spelling::Flats;
    // +Voicing: how each chord is laid out; root, the stack on the root, by default.
    VoicingMode Voicing = VoicingMode::Root;
    // The band (cmdfile/BandSettings.h): word indices, programs and swing below 0 when
    // not given, so that a +Style fills in only what the file leaves out.
    std::int32_t Bass = -1;
    std::int32_t Drums = -1;
    std::int32_t DrumFill = 8;  // bars from one fill to the next; 0 never
    bool MelodyTrack = false;
    std::int32_t Swing = -1;
    std::int32_t Style = -1;
    std::int32_t BassProgram = -1;
    std::int32_t MelodyProgram = -1;
    std::int32_t DrumsProgram = -1;
    std::uint8_t BassVelocity = 90;
    std::uint8_t MelodyVelocity = 90;
    std::uint8_t DrumsVelocity = 100;

    // Derived: set by the setters or by DeriveSettings.
    std::uint8_t baseVelocity = 80;  // Velocity lowered by half the variation
    bool melodyPoolsWidened = true;  // melody tone pools take the pentatonic tones
    bool startOffsetActive = false;
    bool endOffsetActive = false;
    bool funkStrumOn = false;
    std::int32_t arpStepTicks = kTicksPerBar / 8;  // the bar divided by ArpTime
    std::uint8_t octaveBaseNote = 0;
    // One bar of the ruler generators write, in the form and metre the file asks for.
    std::string outputRuler = std::string(kRuler);
    // The band as it plays once the style is applied: the parts on their own tracks when
    // any is on, and the swing of every part (0 straight).
    bool bandOn = false;
    std::int32_t swingPercent = 0;
    // Set only while the melody of a band render is drawn on its own: strikes without a
    // melody note sound nothing instead of their chord.
    bool melodyOnly = false;
};

// The settings a render and the generators read, derived once from the values given:
// the register's C, the exclusions between humanisation, stagger, funk strum,
// arpeggiator and the melody switches, and the base velocity.
void DeriveSettings(Parameters& params);
