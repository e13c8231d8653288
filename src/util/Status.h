#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

// A fallible operation returns a Status (0 = success) with a whole sentence, or a value
// or a Failure.
using Status = std::uint16_t;

struct Failure {
    Status code = 0;
    std::string text;

    bool operator==(const Failure&) const = default;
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

// "Line <n>: " + text, the form of every message about one line.
inline Failure FailureAtLine(Status code, int lineNumber, std::string_view text) {
    std::string message = "Line ";
    message += std::to_string(lineNumber);
    message += ": ";
    message += text;
    return Failure{code, std::move(message)};
}

inline constexpr Status kStatusOk = 0;
inline constexpr Status kStatusCannotOpenInput = 1;
inline constexpr Status kStatusValueNotSupplied = 2;
inline constexpr Status kStatusChordCountMismatch = 5;
inline constexpr Status kStatusUnknownParameter = 18;
inline constexpr Status kStatusIllegalNoteCharacter = 19;
inline constexpr Status kStatusNoReplacementChord = 20;
inline constexpr Status kStatusNoteLineMustStartWithPlus = 21;
inline constexpr Status kStatusNoteLineTooLong = 22;
inline constexpr Status kStatusInvalidRuler = 23;
inline constexpr Status kStatusInvalidMelodyValue = 24;
inline constexpr Status kStatusInvalidChordName = 25;
inline constexpr Status kStatusStrayNoteLine = 26;
inline constexpr Status kStatusInvalidLine = 27;
inline constexpr Status kStatusNoValidChords = 28;
inline constexpr Status kStatusTooManyBars = 32;
inline constexpr Status kStatusOutputExists = 33;
inline constexpr Status kStatusInvalidReplacementKey = 39;
inline constexpr Status kStatusInvalidMidiChord = 64;
inline constexpr Status kStatusInvalidMidiFile = 65;
inline constexpr Status kStatusTextBeforeCommentBlock = 66;
inline constexpr Status kStatusTextAfterCommentBlock = 67;
inline constexpr Status kStatusDuplicateParameter = 68;
inline constexpr Status kStatusParameterAfterMusic = 69;
inline constexpr Status kStatusNoMusicData = 71;
inline constexpr Status kStatusWriteFailed = 72;
inline constexpr Status kStatusNoMidiChords = 73;
inline constexpr Status kStatusMidiTooLong = 74;
inline constexpr Status kStatusTrackNameTooLong = 75;
inline constexpr Status kStatusAudioUnavailable = 76;
inline constexpr Status kStatusSoundFontMissing = 77;
inline constexpr Status kStatusAudioFailed = 78;
inline constexpr Status kStatusOutputsCollide = 79;
// An output would replace a file the operation reads: a command-line error (exit 2).
inline constexpr Status kStatusOutputIsInput = 99;
inline constexpr Status kStatusInvalidSeed = 81;
inline constexpr Status kStatusInvalidTempo = 90;
inline constexpr Status kStatusInvalidTimeSignature = 91;
inline constexpr Status kStatusRulerContradictsMetre = 92;
inline constexpr Status kStatusInvalidVoicing = 96;
inline constexpr Status kStatusInvalidSpelling = 97;
inline constexpr Status kStatusInvalidChordMarkers = 93;
inline constexpr Status kStatusInvalidBass = 100;
inline constexpr Status kStatusInvalidDrums = 101;
inline constexpr Status kStatusInvalidDrumFill = 102;
inline constexpr Status kStatusInvalidMelodyTrack = 103;
inline constexpr Status kStatusInvalidSwing = 104;
inline constexpr Status kStatusInvalidStyle = 105;
inline constexpr Status kStatusInvalidBassProgram = 106;
inline constexpr Status kStatusInvalidMelodyProgram = 107;
inline constexpr Status kStatusInvalidDrumsProgram = 108;
inline constexpr Status kStatusInvalidBassVelocity = 109;
inline constexpr Status kStatusInvalidMelodyVelocity = 110;
inline constexpr Status kStatusInvalidDrumsVelocity = 111;
inline constexpr Status kStatusDrumsDoNotFitMetre = 112;
// --play found no sound output to play to.
inline constexpr Status kStatusNoSoundOutput = 140;
