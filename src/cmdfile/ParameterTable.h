#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/BandSettings.h"
#include "cmdfile/Parameters.h"
#include "harmony/ChordTypes.h"
#include "util/Status.h"
#include "util/TextUtil.h"

// How a parameter value is read. Integer forms use ParseInt with the row's range;
// NumBars uses the standard decimal conversion ("8x" reads as 8); the list forms hold 3
// (BiasTriple, summing to at most 100) or 6 (LengthBias) comma-separated numbers within
// the row's range; Text is taken as written without blanks, TextAsWritten from the line
// itself with its blanks folded; Key must name a key root; Seed is a decimal 0..2^64-1;
// TimeSignature is "N/D" (Metre.h); Tempo a number of beats per minute, two decimals at most;
// BarSteps a power of two from min to max, or any other whole number of steps up to
// kMaxBarSteps that the bar's columns divide into (checked against the metre at the end);
// Voicing a mode name of kVoicingModes, in any letter case;
// Choice one of the row's words in any case, stored as its index.
enum class ParameterForm {
    Switch,
    Integer,
    PowerOfTwo,
    Real,
    BiasTriple,
    LengthBias,
    NumBars,
    Text,
    TextAsWritten,
    Key,
    Seed,
    TimeSignature,
    Tempo,
    BarSteps,
    Voicing,
    Choice
};

// A value that passed its row's form, in every shape the setters need.
struct ParameterValue {
    std::string text;          // as taken from the line
    int integer = 0;           // Switch, Integer, PowerOfTwo, NumBars; Tempo in hundredths
    double real = 0.0;         // Real
    std::vector<int> numbers;  // BiasTriple, LengthBias
    Metre metre;               // TimeSignature
};

struct ParameterRow;
using ParameterSetter = void (*)(Parameters&, const ParameterRow&, const ParameterValue&);

struct ParameterRow {
    std::string_view name;
    ParameterForm form;
    int min, max;
    Status code;  // kStatusOk: never refused
    // Empty for rows refused with the usual "Invalid +Name value (range min-max)."
    std::string_view message;
    ParameterSetter store;
    std::size_t chordType = 0;  // the kChordTypes row a chord-type weight belongs to
    std::span<const std::string_view> choices = {};  // the words of a Choice
};

// The most steps a bar may be divided into: every column of the longest bar (16/2).
inline constexpr int kMaxBarSteps = 256;

// The real range of FunkStrumUpStrokeAttenuation, the one Real parameter.
inline constexpr double kAttenuationMin = 0.1;
inline constexpr double kAttenuationMax = 1.0;

// The second sentence of the chord-bias messages when the three values sum above 100.
inline constexpr std::string_view kBiasSumSentence = "\nThe 3 values must not exceed 100%";

namespace parametertable {

std::vector<std::uint8_t> SmallNumbers(const std::vector<int>& numbers);

// The style names, for the Choice row of +Style.
inline constexpr std::array<std::string_view, std::size(kStyles)> kStyleNames = [] {
    std::array<std::string_view, std::size(kStyles)> names{};
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = kStyles[i].name;
    return names;
}();

inline void StoreChordTypeWeight(Parameters& p, const ParameterRow& row, const ParameterValue& v) {
    p.chordTypeWeights[row.chordType] = v.integer;
}

// Every parameter but the chord-type weights, which the chord table brings.
// clang-format off
inline constexpr ParameterRow kOwnRows[] = {
    {"AllMelodyNotes", ParameterForm::Switch, 0, 1, kStatusInvalidAllMelodyNotes, "Invalid +AllMelodyNotes value (valid: 0 or 1).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.AllMelodyNotes = v.integer == 1; }},
    {"Arpeggiator", ParameterForm::Integer, 0, 13, kStatusInvalidArpeggiator, "Invalid +Arpeggiator value (range 0-13).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.Arpeggiator = v.integer; }},
    {"ArpGatePercent", ParameterForm::Integer, 1, 200, kStatusInvalidArpGatePercent, "Invalid +ArpGatePercent value (range 1-200).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.arpGate = static_cast<float>(v.integer) / 100.0f; }},
    {"ArpOctaveSteps", ParameterForm::Integer, -6, 6, kStatusInvalidArpOctaveSteps, "Invalid +ArpOctaveSteps value (range -6 to 6).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.ArpOctaveSteps = static_cast<std::int8_t>(v.integer); }},
    // Any division of the bar's columns is checked once the metre is known (Parser::Finish).
    {"ArpTime", ParameterForm::BarSteps, 1, 32, kStatusInvalidArpTime, "Invalid +ArpTime value (Valid: 1, 2, 4, 8, 16, 32).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.ArpTime = v.integer; p.arpStepTicks = p.TimeSignature.TicksPerBar() / v.integer; }},
    {"AutoChordsMajorChordBias", ParameterForm::BiasTriple, 0, 1000, kStatusInvalidMajorChordBias, "Invalid +_sAutoChordsMajorChordBias parameter.",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.AutoChordsMajorChordBias = JoinNumbers(v.numbers); p.majorChordBiasValues = SmallNumbers(v.numbers); }},
    {"AutoChordsMinorChordBias", ParameterForm::BiasTriple, 0, 1000, kStatusInvalidMinorChordBias, "Invalid +_sAutoChordsMinorChordBias parameter.",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.AutoChordsMinorChordBias = JoinNumbers(v.numbers); p.minorChordBiasValues = SmallNumbers(v.numbers); }},
    {"AutoChordsNumBars", ParameterForm::NumBars, 2, 16, kStatusInvalidAutoChordsNumBars, "Invalid +AutoChordsNumBars value (valid: 2, 4, 8 or 16).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.AutoChordsNumBars = static_cast<std::uint8_t>(v.integer); }},
    {"AutoChordsShortNoteBiasPercent", ParameterForm::Integer, 0, 100, kStatusInvalidAutoChordsShortNoteBias, "Invalid +AutoChordsShortNoteBiasPercent value (range 0-100).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.AutoChordsShortNoteBiasPercent = static_cast<std::uint8_t>(v.integer); }},
    {"AutoMelody", ParameterForm::Switch, 0, 1, kStatusInvalidAutoMelody, "Invalid +AutoMelody value (valid: 0 or 1).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.AutoMelody = v.integer == 1; }},
    {"AutoMelodyDontUsePentatonic", ParameterForm::Switch, 0, 1, kStatusInvalidAutoMelodyDontUsePentatonic, "Invalid +AutoMelodyDontUsePentatonic value (valid: 0 or 1).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.AutoMelodyDontUsePentatonic = v.integer == 1; }},
    {"AutoRhythmConsecutiveNoteChancePercentage", ParameterForm::Integer, 0, 100, kStatusInvalidAutoRhythmConsecutiveNoteChance, "Invalid +AutoRhythmConsecutiveNoteChancePercentage value (range 0-100).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.AutoRhythmConsecutiveNoteChancePercentage = v.integer; }},
    {"AutoRhythmGapLenBias", ParameterForm::LengthBias, 0, 1000, kStatusInvalidAutoRhythmGapLenBias, "Invalid +AutoRhythmGapLenBias parameter.",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.AutoRhythmGapLenBias = JoinNumbers(v.numbers); }},
    {"AutoRhythmNoteLenBias", ParameterForm::LengthBias, 0, 1000, kStatusInvalidAutoRhythmNoteLenBias, "Invalid +AutoRhythmNoteLenBias parameter.",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.AutoRhythmNoteLenBias = JoinNumbers(v.numbers); }},
    {"BassNote", ParameterForm::Switch, 0, 1, kStatusInvalidBassNote, "Invalid +BassNote value (valid: 0 or 1).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.BassNote = v.integer == 1; }},
    // Funk strum has no storage of its own: it drives the stagger.
    {"FunkStrum", ParameterForm::Integer, 0, 6, kStatusInvalidFunkStrum, "Invalid +FunkStrum value (range 0-6).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.funkStrumOn = v.integer > 0; if (v.integer > 0) p.NoteStagger = static_cast<std::int8_t>(v.integer); }},
    {"FunkStrumUpStrokeAttenuation", ParameterForm::Real, 0, 0, kStatusInvalidFunkStrumUpStrokeAttenuation, "Invalid +FunkStrumUpStrokeAttenuation value (range 0.1 - 1.0).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.FunkStrumUpStrokeAttenuation = v.real; }},
    {"FunkStrumVelDeclineIncrement", ParameterForm::Integer, 0, 20, kStatusInvalidFunkStrumVelDeclineIncrement, "Invalid +FunkStrumVelDeclineIncrement value (range 0-20).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.FunkStrumVelDeclineIncrement = static_cast<std::uint8_t>(v.integer); }},
    {"ModalInterchangeChancePercentage", ParameterForm::Integer, 0, 100, kStatusInvalidModalInterchangeChance, "Invalid +ModalInterchangeChancePercentage value (range 0-100).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.ModalInterchangeChancePercentage = static_cast<std::uint8_t>(v.integer); }},
    {"NoteStagger", ParameterForm::Integer, -32, 32, kStatusInvalidNoteStagger, "Invalid +NoteStagger value (range -32 to 32).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.NoteStagger = static_cast<std::int8_t>(v.integer); }},
    {"OctaveRegister", ParameterForm::Integer, 0, 7, kStatusInvalidOctaveRegister, "Invalid +OctaveRegister value (range 0-7).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.OctaveRegister = v.text; }},
    {"RandNoteEndOffset", ParameterForm::Integer, 0, 32, kStatusInvalidRandNoteEndOffset, "Invalid +RandNoteEndOffset value (range 0-32).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.RandNoteEndOffset = static_cast<std::uint8_t>(v.integer); }},
    {"RandNoteOffsetTrim", ParameterForm::Switch, 0, 1, kStatusInvalidRandNoteOffsetTrim, "Invalid +RandNoteOffsetTrim value (valid: 0 or 1).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.RandNoteOffsetTrim = v.integer == 1; }},
    {"RandNoteStartOffset", ParameterForm::Integer, 0, 32, kStatusInvalidRandNoteStartOffset, "Invalid +RandNoteStartOffset value (range 0-32).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.RandNoteStartOffset = static_cast<std::uint8_t>(v.integer); }},
    {"RandomChordReplacementKey", ParameterForm::Key, 0, 0, kStatusInvalidReplacementKey, "Invalid +RandomChordReplacementKey value: ",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.RandomChordReplacementKey = v.text; }},
    {"RandVelVariation", ParameterForm::Integer, 0, 127, kStatusInvalidRandVelVariation, "Invalid +RandVelVariation value (range 0-127).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.RandVelVariation = static_cast<std::uint8_t>(v.integer); }},
    {"RootNoteOnly", ParameterForm::Switch, 0, 1, kStatusInvalidRootNoteOnly, "Invalid +RootNoteOnly value (valid: 0 or 1).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.RootNoteOnly = v.integer == 1; }},
    {"TrackName", ParameterForm::TextAsWritten, 0, 0, kStatusOk, "",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.TrackName = v.text; }},
    {"TransposeThreshold", ParameterForm::Integer, 0, 48, kStatusInvalidTransposeThreshold, "Invalid +TransposeThreshold value (range 0-48).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.TransposeThreshold = static_cast<std::uint8_t>(v.integer); }},
    {"Velocity", ParameterForm::Integer, 1, 127, kStatusInvalidVelocity, "Invalid +Velocity value (range 1-127).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.Velocity = static_cast<std::uint8_t>(v.integer); }},
    {"WriteOldRuler", ParameterForm::Switch, 0, 1, kStatusInvalidWriteOldRuler, "Invalid +WriteOldRuler value (valid: 0 or 1).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.WriteOldRuler = v.integer == 1; if (p.WriteOldRuler) p.outputRuler = kOldRuler; }},
    // Maintained by the program itself for "?" chords.
    {"SYS_RCRHistoryCount", ParameterForm::Integer, 0, 10000, kStatusInvalidRcrHistoryCount, "Invalid +SYS_RCRHistoryCount value (range 0-10000).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.SYS_RCRHistoryCount = v.integer; }},
    // General MIDI instrument; written to the MIDI file only when given.
    {"Program", ParameterForm::Integer, 0, 127, kStatusInvalidProgram, "Invalid +Program value (range 0-127).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.Program = v.integer; }},
    {"Seed", ParameterForm::Seed, 0, 0, kStatusInvalidSeed, "Invalid +Seed value (a whole number from 0 to 18446744073709551615).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.Seed = ParseSeed(v.text); }},
    // Written to the MIDI file at tick 0; the time signature is always written, 4/4 by default.
    {"TimeSignature", ParameterForm::TimeSignature, 0, 0, kStatusInvalidTimeSignature, "Invalid +TimeSignature value (N/D with N 1-16 and D 2, 4, 8 or 16).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.TimeSignature = v.metre; }},
    {"Tempo", ParameterForm::Tempo, 20, 400, kStatusInvalidTempo, "Invalid +Tempo value (range 20-400, at most two decimals).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.Tempo = v.integer; }},
    {"Voicing", ParameterForm::Voicing, 0, 0, kStatusInvalidVoicing, "Invalid +Voicing value (valid: root, close, drop2, shell or spread).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.Voicing = static_cast<VoicingMode>(v.integer); }},
    // The band: parts on their own tracks, each with its program and velocity.
    {"Bass", ParameterForm::Choice, 0, 0, kStatusInvalidBass, "Invalid +Bass value (valid: none, root, root5, walking, follow, pedal).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.Bass = v.integer; }, 0, kBassModeNames},
    {"Drums", ParameterForm::Choice, 0, 0, kStatusInvalidDrums, "Invalid +Drums value (valid: none, rock, pop, funk, disco, swing, shuffle, bossa, samba, reggae, waltz, ballad68).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.Drums = v.integer; }, 0, kDrumPatternNames},
    {"DrumFill", ParameterForm::Integer, 0, 64, kStatusInvalidDrumFill, "Invalid +DrumFill value (range 0-64).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.DrumFill = v.integer; }},
    {"MelodyTrack", ParameterForm::Switch, 0, 1, kStatusInvalidMelodyTrack, "Invalid +MelodyTrack value (valid: 0 or 1).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.MelodyTrack = v.integer == 1; }},
    {"Swing", ParameterForm::Integer, 0, 100, kStatusInvalidSwing, "Invalid +Swing value (range 0-100).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.Swing = v.integer; }},
    {"Style", ParameterForm::Choice, 0, 0, kStatusInvalidStyle, "Invalid +Style value (valid: pop, rock, funk, swing, jazzballad, bossa, reggae, waltz, ballad68).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.Style = v.integer; }, 0, kStyleNames},
    {"BassProgram", ParameterForm::Integer, 0, 127, kStatusInvalidBassProgram, "Invalid +BassProgram value (range 0-127).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.BassProgram = v.integer; }},
    {"MelodyProgram", ParameterForm::Integer, 0, 127, kStatusInvalidMelodyProgram, "Invalid +MelodyProgram value (range 0-127).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.MelodyProgram = v.integer; }},
    {"DrumsProgram", ParameterForm::Integer, 0, 127, kStatusInvalidDrumsProgram, "Invalid +DrumsProgram value (range 0-127).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.DrumsProgram = v.integer; }},
    {"BassVelocity", ParameterForm::Integer, 1, 127, kStatusInvalidBassVelocity, "Invalid +BassVelocity value (range 1-127).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.BassVelocity = static_cast<std::uint8_t>(v.integer); }},
    {"MelodyVelocity", ParameterForm::Integer, 1, 127, kStatusInvalidMelodyVelocity, "Invalid +MelodyVelocity value (range 1-127).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.MelodyVelocity = static_cast<std::uint8_t>(v.integer); }},
    {"DrumsVelocity", ParameterForm::Integer, 1, 127, kStatusInvalidDrumsVelocity, "Invalid +DrumsVelocity value (range 1-127).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.DrumsVelocity = static_cast<std::uint8_t>(v.integer); }},
    {"ChordMarkers", ParameterForm::Switch, 0, 1, kStatusInvalidChordMarkers, "Invalid +ChordMarkers value (valid: 0 or 1).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.ChordMarkers = v.integer == 1; }},
    {"Spelling", ParameterForm::Choice, 0, 0, kStatusInvalidSpelling, "Invalid +Spelling value (valid: flats or key).",
     [](Parameters& p, const ParameterRow&, const ParameterValue& v) { p.spelling = v.integer == 1 ? Spelling::Key : Spelling::Flats; }, 0, kSpellingNames},
};
// clang-format on

constexpr std::size_t CountWeightRows() {
    std::size_t count = 0;
    for (const ChordTypeRow& type : kChordTypes) {
        if (!type.weightParameter.empty()) ++count;
    }
    return count;
}

}  // namespace parametertable

inline constexpr std::size_t kParameterCount =
    std::size(parametertable::kOwnRows) + parametertable::CountWeightRows();

// The parameter table: its own rows, then one weight row per chord type that random
// chords draw. The index is the parameter number.
inline constexpr std::array<ParameterRow, kParameterCount> kParameters = [] {
    std::array<ParameterRow, kParameterCount> rows{};
    std::size_t next = 0;
    for (const ParameterRow& row : parametertable::kOwnRows) rows[next++] = row;
    for (std::size_t i = 0; i < kChordTypeCount; ++i) {
        const ChordTypeRow& type = kChordTypes[i];
        if (type.weightParameter.empty()) continue;
        rows[next++] = {type.weightParameter,
                        ParameterForm::Integer,
                        0,
                        100000,
                        type.weightStatus,
                        "",
                        &parametertable::StoreChordTypeWeight,
                        i};
    }
    return rows;
}();

// Name text of a parameter number.
std::string_view ParameterName(int number);

// Exact, case-sensitive lookup.
std::optional<int> FindParameter(std::string_view name);

// The message a refused value of the row gives.
std::string RefusalText(const ParameterRow& row);
