#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "harmony/ChordTypes.h"

// Note names and the chord-name reader. All tables are constant
// data; note 60 is C3 (note = 12 x (octave + 2) + pitch class).

// Flat-spelled pitch-class names twice over, so a root index 0..11 plus an offset up
// to 11 stays inside the list.
inline constexpr std::array<std::string_view, 24> NoteNameList = {
    "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B",
    "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};

struct NamedPitchClass {
    std::string_view name;
    int pitchClass;
};

// 17 spellings; no Cb, Fb, E#, B#, no double accidentals; case-sensitive.
inline constexpr std::array<NamedPitchClass, 17> kPitchClassNames = {{{"C", 0},
                                                                      {"C#", 1},
                                                                      {"Db", 1},
                                                                      {"D", 2},
                                                                      {"D#", 3},
                                                                      {"Eb", 3},
                                                                      {"E", 4},
                                                                      {"F", 5},
                                                                      {"F#", 6},
                                                                      {"Gb", 6},
                                                                      {"G", 7},
                                                                      {"G#", 8},
                                                                      {"Ab", 8},
                                                                      {"A", 9},
                                                                      {"A#", 10},
                                                                      {"Bb", 10},
                                                                      {"B", 11}}};

// The twelve flat spellings, in pitch-class order.
inline constexpr std::array<NamedPitchClass, 12> kFlatPitchClassNames = {{{"C", 0},
                                                                          {"Db", 1},
                                                                          {"D", 2},
                                                                          {"Eb", 3},
                                                                          {"E", 4},
                                                                          {"F", 5},
                                                                          {"Gb", 6},
                                                                          {"G", 7},
                                                                          {"Ab", 8},
                                                                          {"A", 9},
                                                                          {"Bb", 10},
                                                                          {"B", 11}}};

std::optional<int> PitchClassByName(std::string_view name);
std::optional<int> FlatPitchClassByName(std::string_view name);
// Flat name of a pitch class 0..11.
std::string_view FlatNameOfPitchClass(int pitchClass);

struct ParsedNote {
    int note = 0;        // MIDI note number
    int accidental = 0;  // 0 none, 1 sharp, 2 flat
};

// A note with an octave digit 0..7, two or three characters ("C3", "Db4", "f#2").
std::optional<ParsedNote> ParseNote(std::string_view text);

struct ParsedChord {
    int rootNote = 0;  // in the octave register given
    const ChordTypeRow* type = nullptr;
    // The pitch class a slash chord ("C/E") puts lowest, or below 0 for none.
    int bassPitchClass = -1;

    bool HasBass() const { return bassPitchClass >= 0; }
    // "N.C.": the strike stays silent.
    bool IsSilent() const { return type == &kNoChordType; }

    std::string_view Suffix() const { return type->suffix; }  // "maj" when the name had none
    std::span<const int> Intervals() const { return type->intervals.View(); }
};

// Reads a chord name such as "Bbm7", "CΔ7", "B♭m7", "C7(b9)" or "C/E" with the octave
// register text appended to its root; "N.C." and "NC" read as a silent strike. A slash chord names
// its lowest note after the last "/", read by the rules of a root. Answers only; callers word their
// own errors.
std::optional<ParsedChord> ParseChordName(std::string_view name, std::string_view octaveRegister);

// The name with "♭" and "♯" written as "b" and "#".
std::string WithPlainAccidentals(std::string_view name);

// Whether a chord list may hold the name as a chord: a spelling ParseChordName reads.
bool IsChordSpelling(std::string_view name);

// The chord name a refused one most likely meant: its root and any "/bass" kept, its
// suffix replaced by the closest spelling of the vocabulary (a chord type or an alias,
// written as the type's own spelling: "Cmj7" -> "Cmaj7", "Cmn" -> "Cm"). Empty when the
// root is no note or no spelling is close.
std::string ClosestChordName(std::string_view name);
