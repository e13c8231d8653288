/*
 * Names the numeric codes that fallible operations return as a 16-bit Status, where zero alone
 * means success and each other constant names one kind of failure.
 */
#pragma once

#include <cstdint>

// Every fallible operation returns a Status (0 = success) and leaves a whole sentence
// in the CommandFile's statusText.
using Status = std::uint16_t;

// Callers test a result against this zero value, so no failure code may reuse it.
inline constexpr Status kStatusOk = 0;
inline constexpr Status kStatusCannotOpenInput = 1;
inline constexpr Status kStatusValueNotSupplied = 2;
// -ac returns this when no rhythm, drawn up to 100 times, has enough strikes to give back the
// chords the first block borrowed.
inline constexpr Status kStatusChordCountMismatch = 5;
inline constexpr Status kStatusUnknownParameter = 18;
inline constexpr Status kStatusIllegalNoteCharacter = 19;
inline constexpr Status kStatusNoReplacementChord = 20;
inline constexpr Status kStatusNoteLineMustStartWithPlus = 21;
inline constexpr Status kStatusNoteLineTooLong = 22;
inline constexpr Status kStatusInvalidRuler = 23;
inline constexpr Status kStatusInvalidMelodyValue = 24;
// -ac reports this at the first block's chord line when the first sounding chord's name yields no
// key pools.
inline constexpr Status kStatusInvalidChordName = 25;
inline constexpr Status kStatusStrayNoteLine = 26;
inline constexpr Status kStatusInvalidLine = 27;
// -ac returns this when the file has no chords, no block, no note line in its first block, or only
// silent chords.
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
