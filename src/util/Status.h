#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// A fallible operation returns a value or a Failure: a diagnostic with its status, the
// whole message, and where it happened when the code that failed knows it.

// Every status, with its number: the number is what tests and scripts have always seen,
// so a status keeps it for good. A new status is one row here with an unused number; the
// compiler refuses a number given twice.
// clang-format off
#define VORLAX_STATUSES(X) \
    X(Ok, 0) \
    X(CannotOpenInput, 1) \
    X(ValueNotSupplied, 2) \
    X(InvalidBassNote, 3) \
    X(InvalidRootNoteOnly, 4) \
    X(ChordCountMismatch, 5) \
    X(InvalidVelocity, 6) \
    X(InvalidRandVelVariation, 7) \
    X(InvalidRandNoteStartOffset, 8) \
    X(InvalidRandNoteEndOffset, 9) \
    X(InvalidRandNoteOffsetTrim, 10) \
    X(InvalidNoteStagger, 11) \
    X(InvalidOctaveRegister, 12) \
    X(InvalidTransposeThreshold, 13) \
    X(InvalidArpeggiator, 14) \
    X(InvalidArpTime, 15) \
    X(InvalidArpGatePercent, 16) \
    X(InvalidArpOctaveSteps, 17) \
    X(UnknownParameter, 18) \
    X(IllegalNoteCharacter, 19) \
    X(NoReplacementChord, 20) \
    X(NoteLineMustStartWithPlus, 21) \
    X(NoteLineTooLong, 22) \
    X(InvalidRuler, 23) \
    X(InvalidMelodyValue, 24) \
    X(InvalidChordName, 25) \
    X(StrayNoteLine, 26) \
    X(InvalidLine, 27) \
    X(NoValidChords, 28) \
    X(InvalidFunkStrum, 29) \
    X(InvalidFunkStrumUpStrokeAttenuation, 30) \
    X(InvalidFunkStrumVelDeclineIncrement, 31) \
    X(TooManyBars, 32) \
    X(OutputExists, 33) \
    X(InvalidAutoMelody, 34) \
    X(InvalidAutoRhythmNoteLenBias, 35) \
    X(InvalidAutoRhythmGapLenBias, 36) \
    X(InvalidAutoRhythmConsecutiveNoteChance, 37) \
    X(InvalidAllMelodyNotes, 38) \
    X(InvalidReplacementKey, 39) \
    X(InvalidAutoChordsNumBars, 40) \
    X(InvalidMinorChordBias, 41) \
    X(InvalidMajorChordBias, 42) \
    X(InvalidAutoChordsShortNoteBias, 43) \
    X(InvalidWeightMaj, 44) \
    X(InvalidWeight7, 45) \
    X(InvalidWeightMaj7, 46) \
    X(InvalidWeight9, 47) \
    X(InvalidWeightMaj9, 48) \
    X(InvalidWeightAdd9, 49) \
    X(InvalidWeightSus2, 50) \
    X(InvalidWeight7Sus2, 51) \
    X(InvalidWeightSus4, 52) \
    X(InvalidWeight7Sus4, 53) \
    X(InvalidWeightMin, 54) \
    X(InvalidWeightMin7, 55) \
    X(InvalidWeightMin9, 56) \
    X(InvalidWeightMinAdd9, 57) \
    X(InvalidWeightDim, 58) \
    X(InvalidWeightDim7, 59) \
    X(InvalidWeightMin7b5, 60) \
    X(InvalidWriteOldRuler, 61) \
    X(InvalidAutoMelodyDontUsePentatonic, 62) \
    X(InvalidModalInterchangeChance, 63) \
    X(InvalidMidiChord, 64) \
    X(InvalidMidiFile, 65) \
    X(TextBeforeCommentBlock, 66) \
    X(TextAfterCommentBlock, 67) \
    X(DuplicateParameter, 68) \
    X(ParameterAfterMusic, 69) \
    X(InvalidRcrHistoryCount, 70) \
    X(NoMusicData, 71) \
    X(WriteFailed, 72) \
    X(NoMidiChords, 73) \
    X(MidiTooLong, 74) \
    X(TrackNameTooLong, 75) \
    X(AudioUnavailable, 76) \
    X(SoundFontMissing, 77) \
    X(AudioFailed, 78) \
    X(OutputsCollide, 79) \
    X(InvalidProgram, 80) \
    X(InvalidSeed, 81) \
    X(InvalidTempo, 90) \
    X(InvalidTimeSignature, 91) \
    X(RulerContradictsMetre, 92) \
    X(InvalidChordMarkers, 93) \
    X(InvalidVoicing, 96) \
    X(InvalidSpelling, 97) \
    X(OutputIsInput, 99) \
    X(InvalidBass, 100) \
    X(InvalidDrums, 101) \
    X(InvalidDrumFill, 102) \
    X(InvalidMelodyTrack, 103) \
    X(InvalidSwing, 104) \
    X(InvalidStyle, 105) \
    X(InvalidBassProgram, 106) \
    X(InvalidMelodyProgram, 107) \
    X(InvalidDrumsProgram, 108) \
    X(InvalidBassVelocity, 109) \
    X(InvalidMelodyVelocity, 110) \
    X(InvalidDrumsVelocity, 111) \
    X(DrumsDoNotFitMetre, 112) \
    X(InvalidChart, 113) \
    X(InvalidSectionLine, 120) \
    X(SectionCountMismatch, 121) \
    X(InvalidFormLine, 122) \
    X(InvalidTranspose, 123) \
    X(MusicOutsideSection, 124) \
    X(InvalidEnding, 125) \
    X(InvalidChangeLine, 126) \
    X(SectionDrumsDoNotFitMetre, 127) \
    X(NoSoundOutput, 140) \
    /* end of the list */
// clang-format on

// The status of an outcome: kStatusOk, or why it failed.
enum Status : std::uint16_t {
#define VORLAX_STATUS_ENUMERATOR(name, number) kStatus##name = number,
    VORLAX_STATUSES(VORLAX_STATUS_ENUMERATOR)
#undef VORLAX_STATUS_ENUMERATOR
};

namespace statuslist {

#define VORLAX_STATUS_ELEMENT(name, number) kStatus##name,
inline constexpr Status kAll[] = {VORLAX_STATUSES(VORLAX_STATUS_ELEMENT)};
#undef VORLAX_STATUS_ELEMENT

constexpr bool AllDistinct() {
    for (std::size_t i = 0; i < std::size(kAll); ++i) {
        for (std::size_t j = i + 1; j < std::size(kAll); ++j) {
            if (kAll[i] == kAll[j]) return false;
        }
    }
    return true;
}
static_assert(AllDistinct(), "two statuses share a number");

}  // namespace statuslist

// Where a diagnostic is about: a file, and a line and column counted from 1. Line 0 is
// the file as a whole (or nothing, when the file is empty too).
struct SourcePlace {
    std::string file{};
    int line = 0;
    int column = 0;

    bool operator==(const SourcePlace&) const = default;
};

struct Failure {
    Status code = kStatusOk;
    // The message, printed exactly as it stands.
    std::string text;
    SourcePlace place{};
    // The message names its line itself ("Line 4: ...", "(line 4)"): no place line follows.
    bool namesLine = false;
    // Characters of a leading "Line <n>: " label, which a list of problems by place drops.
    std::size_t lineLabelLength = 0;
    // Lines shown after the message (and its place) as they stand: what the writer likely
    // meant, the counts.
    std::vector<std::string> hints{};
    // Explanations after those, each shown as a line that starts "note: ".
    std::vector<std::string> notes{};

    bool operator==(const Failure&) const = default;

    // The message without its line label.
    std::string_view Message() const { return std::string_view(text).substr(lineLabelLength); }
};

// A value, or the Failure that stopped it.
template <typename T>
class Expected {
public:
    Expected(T value) : content_(std::move(value)) {}
    Expected(Failure failure) : content_(std::move(failure)) {}

    bool has_value() const { return content_.index() == 0; }
    explicit operator bool() const { return has_value(); }
    T& operator*() { return std::get<0>(content_); }
    const T& operator*() const { return std::get<0>(content_); }
    T* operator->() { return &std::get<0>(content_); }
    const T* operator->() const { return &std::get<0>(content_); }
    const Failure& error() const { return std::get<1>(content_); }

private:
    std::variant<T, Failure> content_;
};

// "Line <n>: " + text, the form of every message about one line, placed at that line.
inline Failure FailureAtLine(Status code, int lineNumber, std::string_view text) {
    std::string message = "Line ";
    message += std::to_string(lineNumber);
    message += ": ";
    const std::size_t label = message.size();
    message += text;
    Failure failure{code, std::move(message)};
    failure.place.line = lineNumber;
    failure.namesLine = true;
    failure.lineLabelLength = label;
    return failure;
}
