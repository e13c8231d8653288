#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "util/Status.h"

// The chord vocabulary as one table. Everything that knows chord types reads it: the
// chord-name reader, the random chords of a key (quality, weight parameter and its
// default), the melody tones, the names the MIDI import gives, the wizard's template.
// A new chord type is a new row (and its tests).

// The quality a random chord of a key is drawn for; power chords are never drawn.
enum class ChordQuality : std::uint8_t { Major = 0, Minor = 1, Diminished = 2, Power = 3 };
inline constexpr std::size_t kDrawnQualityCount = 3;  // Major, Minor, Diminished

// A short list of small numbers that fits in a constant table row.
template <std::size_t Capacity>
struct SmallList {
    std::array<int, Capacity> values{};
    std::size_t count = 0;

    constexpr SmallList() = default;
    constexpr SmallList(std::initializer_list<int> list) {
        for (int value : list) Push(value);
    }
    constexpr void Push(int value) { values[count++] = value; }
    constexpr std::span<const int> View() const { return {values.data(), count}; }
};

using IntervalList = SmallList<8>;
using MelodyPool = SmallList<24>;

// Pentatonic tones a widened melody pool adds, twice each: a major chord lacks 2 and 9,
// a minor chord 5 and 10.
enum class PentatonicWidening : std::uint8_t { None, Major, Minor };

struct ChordTypeRow {
    std::string_view suffix;    // as a chord name writes it after the root; "" only by alias
    std::string_view spelling;  // how generated chord names write it ("" for maj)
    IntervalList intervals;     // semitones above the root, ascending, root not listed
    ChordQuality quality;
    // The +AutoChords_CTV_ parameter that weights the type among random chords of its
    // quality, its default, and the status its refusal returns; "" for a type never drawn.
    std::string_view weightParameter;
    int defaultWeight;
    Status weightStatus;
    // Offsets above the root a melody note may take; an offset listed k times is k times
    // as likely. Root and fifth are favoured.
    MelodyPool melodyPool;
    PentatonicWidening widening;
};

// Within a quality, random chords list their suffixes in table order, and the first row
// of a quality is what it falls back to when all its weights are 0.
// clang-format off
inline constexpr ChordTypeRow kChordTypes[] = {
    {"maj",   "",      {4, 7},        ChordQuality::Major, "AutoChords_CTV_maj",   1000, 44, {0, 0, 0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 7},         PentatonicWidening::Major},
    {"7",     "7",     {4, 7, 10},    ChordQuality::Major, "AutoChords_CTV_7",     100,  45, {0, 0, 0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 7, 10, 10}, PentatonicWidening::Major},
    {"maj7",  "maj7",  {4, 7, 11},    ChordQuality::Major, "AutoChords_CTV_maj7",  10,   46, {0, 0, 0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 7, 11, 11}, PentatonicWidening::Major},
    {"9",     "9",     {4, 7, 10, 14}, ChordQuality::Major, "AutoChords_CTV_9",    10,   47, {0, 0, 0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 7},         PentatonicWidening::Major},
    {"maj9",  "maj9",  {4, 7, 11, 14}, ChordQuality::Major, "AutoChords_CTV_maj9", 10,   48, {0, 0, 0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 7},         PentatonicWidening::Major},
    {"add9",  "add9",  {4, 7, 14},    ChordQuality::Major, "AutoChords_CTV_add9",  80,   49, {0, 0, 0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 7},         PentatonicWidening::Major},
    {"sus2",  "sus2",  {2, 7},        ChordQuality::Major, "AutoChords_CTV_sus2",  15,   50, {0, 0, 0, 0, 2, 2, 7, 7, 7},                     PentatonicWidening::None},
    {"7sus2", "7sus2", {2, 7, 10},    ChordQuality::Major, "AutoChords_CTV_7sus2", 15,   51, {0, 0, 0, 0, 2, 2, 7, 7, 7, 10},                 PentatonicWidening::None},
    {"sus4",  "sus4",  {5, 7},        ChordQuality::Major, "AutoChords_CTV_sus4",  10,   52, {0, 0, 0, 0, 5, 5, 7, 7, 7},                     PentatonicWidening::None},
    {"7sus4", "7sus4", {5, 7, 10},    ChordQuality::Major, "AutoChords_CTV_7sus4", 10,   53, {0, 0, 0, 0, 5, 5, 7, 7, 7, 10},                 PentatonicWidening::None},
    {"m",     "m",     {3, 7},        ChordQuality::Minor, "AutoChords_CTV_min",   1000, 54, {0, 0, 0, 0, 0, 3, 3, 3, 7, 7, 7, 7, 7},         PentatonicWidening::Minor},
    {"m7",    "m7",    {3, 7, 10},    ChordQuality::Minor, "AutoChords_CTV_m7",    100,  55, {0, 0, 0, 0, 0, 3, 3, 3, 7, 7, 7, 7, 7},         PentatonicWidening::Minor},
    {"m9",    "m9",    {3, 7, 10, 14}, ChordQuality::Minor, "AutoChords_CTV_m9",   10,   56, {0, 0, 0, 0, 0, 3, 3, 3, 7, 7, 7, 7, 7, 14, 14}, PentatonicWidening::Minor},
    {"madd9", "madd9", {3, 7, 14},    ChordQuality::Minor, "AutoChords_CTV_madd9", 10,   57, {0, 0, 0, 0, 0, 3, 3, 3, 7, 7, 7, 7, 7, 14, 14}, PentatonicWidening::Minor},
    {"dim",   "dim",   {3, 6},        ChordQuality::Diminished, "AutoChords_CTV_dim",  0, 58, {0, 0, 0, 0, 0, 3, 3, 6, 6},                   PentatonicWidening::None},
    {"dim7",  "dim7",  {3, 6, 9},     ChordQuality::Diminished, "AutoChords_CTV_dim7", 1, 59, {0, 0, 0, 0, 0, 3, 3, 6, 6, 9},                PentatonicWidening::None},
    {"m7b5",  "m7b5",  {3, 6, 10},    ChordQuality::Diminished, "AutoChords_CTV_m7b5", 1, 60, {0, 0, 0, 0, 0, 3, 3, 6, 6, 10},               PentatonicWidening::None},
    {"5",     "5",     {7},           ChordQuality::Power, "", 0, 0,                             {0, 0, 0, 0, 0, 2, 4, 4, 7, 7, 7, 9},            PentatonicWidening::None},
};
// clang-format on
inline constexpr std::size_t kChordTypeCount = std::size(kChordTypes);

// Other spellings of a suffix, each standing for the row whose suffix it names.
struct ChordSuffixAlias {
    std::string_view written;
    std::string_view suffix;
};
inline constexpr ChordSuffixAlias kChordSuffixAliases[] = {
    {"", "maj"},
};

// One weight per chord type, in table order; types never drawn keep 0.
using ChordTypeWeights = std::array<std::int32_t, kChordTypeCount>;

constexpr ChordTypeWeights DefaultChordTypeWeights() {
    ChordTypeWeights weights{};
    for (std::size_t i = 0; i < kChordTypeCount; ++i) weights[i] = kChordTypes[i].defaultWeight;
    return weights;
}

// The row of a suffix as written (an alias included); exact and case-sensitive.
const ChordTypeRow* FindChordType(std::string_view written);

// Position of a row in kChordTypes.
std::size_t ChordTypeIndex(const ChordTypeRow& type);

// The intervals reduced to one octave, ascending, each pitch class once, the root's own
// class left out: how the type's notes look once octave doublings are dropped.
using PitchClassList = SmallList<12>;
constexpr PitchClassList PitchClassPattern(const ChordTypeRow& type) {
    std::array<bool, 12> present{};
    for (int interval : type.intervals.View())
        present[static_cast<std::size_t>(interval % 12)] = true;
    PitchClassList pattern;
    for (std::size_t pitchClass = 1; pitchClass < 12; ++pitchClass) {
        if (present[pitchClass]) pattern.Push(static_cast<int>(pitchClass));
    }
    return pattern;
}
