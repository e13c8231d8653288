#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "cmdfile/Status.h"

// How a parameter value is read. Integer forms use ParseInt with the row's range;
// NumBars uses the standard decimal conversion ("8x" reads as 8); lists hold 3 or 6
// comma-separated numbers 0..1000; Text is taken as written.
enum class ParameterForm { Switch, Integer, PowerOfTwo, Real, List3, List6, NumBars, Text };

struct ParameterRow {
    std::string_view name;
    ParameterForm form;
    int min, max;
    std::string_view defaultText;
    Status code;  // 0: never refused
    std::string_view message;
};

// The index is the parameter number: 0..47 alphabetical ignoring case, then
// SYS_RCRHistoryCount, which the program maintains itself, then those added since.
inline constexpr ParameterRow kParameters[] = {
    {"AllMelodyNotes", ParameterForm::Switch, 0, 1, "0", 38, "Invalid +AllMelodyNotes value (valid: 0 or 1)."},  // 0
    {"Arpeggiator", ParameterForm::Integer, 0, 13, "0", 14, "Invalid +Arpeggiator value (range 0-13)."},  // 1
    {"ArpGatePercent", ParameterForm::Integer, 1, 200, "50", 16, "Invalid +ArpGatePercent value (range 1-200)."},  // 2
    {"ArpOctaveSteps", ParameterForm::Integer, -6, 6, "0", 17, "Invalid +ArpOctaveSteps value (range -6 to 6)."},  // 3
    {"ArpTime", ParameterForm::PowerOfTwo, 1, 32, "8", 15, "Invalid +ArpTime value (Valid: 1, 2, 4, 8, 16, 32)."},  // 4
    {"AutoChords_CTV_7", ParameterForm::Integer, 0, 100000, "100", 45, "Invalid +AutoChords_CTV_7 value (range 0-100000)."},  // 5
    {"AutoChords_CTV_7sus2", ParameterForm::Integer, 0, 100000, "15", 51, "Invalid +AutoChords_CTV_7sus2 value (range 0-100000)."},  // 6
    {"AutoChords_CTV_7sus4", ParameterForm::Integer, 0, 100000, "10", 53, "Invalid +AutoChords_CTV_7sus4 value (range 0-100000)."},  // 7
    {"AutoChords_CTV_9", ParameterForm::Integer, 0, 100000, "10", 47, "Invalid +AutoChords_CTV_9 value (range 0-100000)."},  // 8
    {"AutoChords_CTV_add9", ParameterForm::Integer, 0, 100000, "80", 49, "Invalid +AutoChords_CTV_add9 value (range 0-100000)."},  // 9
    {"AutoChords_CTV_dim", ParameterForm::Integer, 0, 100000, "0", 58, "Invalid +AutoChords_CTV_dim value (range 0-100000)."},  // 10
    {"AutoChords_CTV_dim7", ParameterForm::Integer, 0, 100000, "1", 59, "Invalid +AutoChords_CTV_dim7 value (range 0-100000)."},  // 11
    {"AutoChords_CTV_m7", ParameterForm::Integer, 0, 100000, "100", 55, "Invalid +AutoChords_CTV_m7 value (range 0-100000)."},  // 12
    {"AutoChords_CTV_m7b5", ParameterForm::Integer, 0, 100000, "1", 60, "Invalid +AutoChords_CTV_m7b5 value (range 0-100000)."},  // 13
    {"AutoChords_CTV_m9", ParameterForm::Integer, 0, 100000, "10", 56, "Invalid +AutoChords_CTV_m9 value (range 0-100000)."},  // 14
    {"AutoChords_CTV_madd9", ParameterForm::Integer, 0, 100000, "10", 57, "Invalid +AutoChords_CTV_madd9 value (range 0-100000)."},  // 15
    {"AutoChords_CTV_maj", ParameterForm::Integer, 0, 100000, "1000", 44, "Invalid +AutoChords_CTV_maj value (range 0-100000)."},  // 16
    {"AutoChords_CTV_maj7", ParameterForm::Integer, 0, 100000, "10", 46, "Invalid +AutoChords_CTV_maj7 value (range 0-100000)."},  // 17
    {"AutoChords_CTV_maj9", ParameterForm::Integer, 0, 100000, "10", 48, "Invalid +AutoChords_CTV_maj9 value (range 0-100000)."},  // 18
    {"AutoChords_CTV_min", ParameterForm::Integer, 0, 100000, "1000", 54, "Invalid +AutoChords_CTV_min value (range 0-100000)."},  // 19
    {"AutoChords_CTV_sus2", ParameterForm::Integer, 0, 100000, "15", 50, "Invalid +AutoChords_CTV_sus2 value (range 0-100000)."},  // 20
    {"AutoChords_CTV_sus4", ParameterForm::Integer, 0, 100000, "10", 52, "Invalid +AutoChords_CTV_sus4 value (range 0-100000)."},  // 21
    {"AutoChordsMajorChordBias", ParameterForm::List3, 0, 1000, "22, 42, 32", 42, "Invalid +_sAutoChordsMajorChordBias parameter."},  // 22
    {"AutoChordsMinorChordBias", ParameterForm::List3, 0, 1000, "22, 42, 32", 41, "Invalid +_sAutoChordsMinorChordBias parameter."},  // 23
    {"AutoChordsNumBars", ParameterForm::NumBars, 2, 16, "4", 40, "Invalid +AutoChordsNumBars value (valid: 2, 4, 8 or 16)."},  // 24
    {"AutoChordsShortNoteBiasPercent", ParameterForm::Integer, 0, 100, "35", 43, "Invalid +AutoChordsShortNoteBiasPercent value (range 0-100)."},  // 25
    {"AutoMelody", ParameterForm::Switch, 0, 1, "0", 34, "Invalid +AutoMelody value (valid: 0 or 1)."},  // 26
    {"AutoMelodyDontUsePentatonic", ParameterForm::Switch, 0, 1, "0", 62, "Invalid +AutoMelodyDontUsePentatonic value (valid: 0 or 1)."},  // 27
    {"AutoRhythmConsecutiveNoteChancePercentage", ParameterForm::Integer, 0, 100, "25", 37, "Invalid +AutoRhythmConsecutiveNoteChancePercentage value (range 0-100)."},  // 28
    {"AutoRhythmGapLenBias", ParameterForm::List6, 0, 1000, "0, 0, 0, 4, 8, 1", 36, "Invalid +AutoRhythmGapLenBias parameter."},  // 29
    {"AutoRhythmNoteLenBias", ParameterForm::List6, 0, 1000, "0, 0, 4, 8, 4, 2", 35, "Invalid +AutoRhythmNoteLenBias parameter."},  // 30
    {"BassNote", ParameterForm::Switch, 0, 1, "0", 3, "Invalid +BassNote value (valid: 0 or 1)."},  // 31
    {"FunkStrum", ParameterForm::Integer, 0, 6, "0", 29, "Invalid +FunkStrum value (range 0-6)."},  // 32
    {"FunkStrumUpStrokeAttenuation", ParameterForm::Real, 0, 0, "1.0", 30, "Invalid +FunkStrumUpStrokeAttenuation value (range 0.1 - 1.0)."},  // 33
    {"FunkStrumVelDeclineIncrement", ParameterForm::Integer, 0, 20, "5", 31, "Invalid +FunkStrumVelDeclineIncrement value (range 0-20)."},  // 34
    {"ModalInterchangeChancePercentage", ParameterForm::Integer, 0, 100, "0", 63, "Invalid +ModalInterchangeChancePercentage value (range 0-100)."},  // 35
    {"NoteStagger", ParameterForm::Integer, -32, 32, "0", 11, "Invalid +NoteStagger value (range -32 to 32)."},  // 36
    {"OctaveRegister", ParameterForm::Integer, 0, 7, "3", 12, "Invalid +OctaveRegister value (range 0-7)."},  // 37
    {"RandNoteEndOffset", ParameterForm::Integer, 0, 32, "0", 9, "Invalid +RandNoteEndOffset value (range 0-32)."},  // 38
    {"RandNoteOffsetTrim", ParameterForm::Switch, 0, 1, "0", 10, "Invalid +RandNoteOffsetTrim value (valid: 0 or 1)."},  // 39
    {"RandNoteStartOffset", ParameterForm::Integer, 0, 32, "0", 8, "Invalid +RandNoteStartOffset value (range 0-32)."},  // 40
    {"RandomChordReplacementKey", ParameterForm::Text, 0, 0, "", 0, ""},  // 41
    {"RandVelVariation", ParameterForm::Integer, 0, 127, "0", 7, "Invalid +RandVelVariation value (range 0-127)."},  // 42
    {"RootNoteOnly", ParameterForm::Switch, 0, 1, "0", 4, "Invalid +RootNoteOnly value (valid: 0 or 1)."},  // 43
    {"TrackName", ParameterForm::Text, 0, 0, "Made by VORLAX", 0, ""},  // 44
    {"TransposeThreshold", ParameterForm::Integer, 0, 48, "48", 13, "Invalid +TransposeThreshold value (range 0-48)."},  // 45
    {"Velocity", ParameterForm::Integer, 1, 127, "80", 6, "Invalid +Velocity value (range 1-127)."},  // 46
    {"WriteOldRuler", ParameterForm::Switch, 0, 1, "0", 61, "Invalid +WriteOldRuler value (valid: 0 or 1)."},  // 47
    {"SYS_RCRHistoryCount", ParameterForm::Integer, 0, 10000, "0", 70, "Invalid +SYS_RCRHistoryCount value (range 0-10000)."},  // 48
    {"Program", ParameterForm::Integer, 0, 127, "", 80, "Invalid +Program value (range 0-127)."},  // 49
};
inline constexpr std::size_t kParameterCount = std::size(kParameters);
static_assert(kParameterCount == 50);

// The real range of FunkStrumUpStrokeAttenuation, the one Real parameter.
inline constexpr double kAttenuationMin = 0.1;
inline constexpr double kAttenuationMax = 1.0;

// The second sentence of the chord-bias messages when the three values sum above 100.
inline constexpr std::string_view kBiasSumSentence = "\nThe 3 values must not exceed 100%";

// Parameter numbers by name, for code that handles one parameter specially.
namespace param {
inline constexpr int kAllMelodyNotes = 0;
inline constexpr int kArpeggiator = 1;
inline constexpr int kArpGatePercent = 2;
inline constexpr int kArpOctaveSteps = 3;
inline constexpr int kArpTime = 4;
inline constexpr int kAutoChords_CTV_7 = 5;
inline constexpr int kAutoChords_CTV_7sus2 = 6;
inline constexpr int kAutoChords_CTV_7sus4 = 7;
inline constexpr int kAutoChords_CTV_9 = 8;
inline constexpr int kAutoChords_CTV_add9 = 9;
inline constexpr int kAutoChords_CTV_dim = 10;
inline constexpr int kAutoChords_CTV_dim7 = 11;
inline constexpr int kAutoChords_CTV_m7 = 12;
inline constexpr int kAutoChords_CTV_m7b5 = 13;
inline constexpr int kAutoChords_CTV_m9 = 14;
inline constexpr int kAutoChords_CTV_madd9 = 15;
inline constexpr int kAutoChords_CTV_maj = 16;
inline constexpr int kAutoChords_CTV_maj7 = 17;
inline constexpr int kAutoChords_CTV_maj9 = 18;
inline constexpr int kAutoChords_CTV_min = 19;
inline constexpr int kAutoChords_CTV_sus2 = 20;
inline constexpr int kAutoChords_CTV_sus4 = 21;
inline constexpr int kAutoChordsMajorChordBias = 22;
inline constexpr int kAutoChordsMinorChordBias = 23;
inline constexpr int kAutoChordsNumBars = 24;
inline constexpr int kAutoChordsShortNoteBiasPercent = 25;
inline constexpr int kAutoMelody = 26;
inline constexpr int kAutoMelodyDontUsePentatonic = 27;
inline constexpr int kAutoRhythmConsecutiveNoteChancePercentage = 28;
inline constexpr int kAutoRhythmGapLenBias = 29;
inline constexpr int kAutoRhythmNoteLenBias = 30;
inline constexpr int kBassNote = 31;
inline constexpr int kFunkStrum = 32;
inline constexpr int kFunkStrumUpStrokeAttenuation = 33;
inline constexpr int kFunkStrumVelDeclineIncrement = 34;
inline constexpr int kModalInterchangeChancePercentage = 35;
inline constexpr int kNoteStagger = 36;
inline constexpr int kOctaveRegister = 37;
inline constexpr int kRandNoteEndOffset = 38;
inline constexpr int kRandNoteOffsetTrim = 39;
inline constexpr int kRandNoteStartOffset = 40;
inline constexpr int kRandomChordReplacementKey = 41;
inline constexpr int kRandVelVariation = 42;
inline constexpr int kRootNoteOnly = 43;
inline constexpr int kTrackName = 44;
inline constexpr int kTransposeThreshold = 45;
inline constexpr int kVelocity = 46;
inline constexpr int kWriteOldRuler = 47;
inline constexpr int kSYS_RCRHistoryCount = 48;
inline constexpr int kProgram = 49;
}  // namespace param

// The order in which the parser tests names against a parameter line.
inline constexpr std::array<int, kParameterCount> kParserNameOrder = {
    31, 43, 46, 42, 40, 38, 39, 36, 37, 45, 1,  4,  2,  3,  44, 32, 33,
    34, 26, 30, 29, 28, 0,  24, 23, 22, 25, 16, 5,  17, 8,  18, 9,  20,
    6,  21, 7,  19, 12, 14, 15, 11, 10, 13, 47, 41, 27, 35, 48, 49};

// Name text of parameter 0..48.
std::string_view ParameterName(int number);

// Exact, case-sensitive lookup in number order.
std::optional<int> FindParameter(std::string_view name);
