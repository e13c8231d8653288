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

// The place of a type among the names the MIDI import's harmony analysis may give: its
// rank in the order of preference (1 first: where the evidence is equal the earlier rank
// wins; 0: never given) and the evidence the name costs (0 for a triad, more the rarer).
struct AnalysisPreference {
    int rank = 0;
    float plainness = 0.0f;
};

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
    // How the MIDI import's harmony analysis names the type: 0 for never.
    AnalysisPreference analysis{};
};

// The melody pool of a type without a hand-tuned one: the root and a perfect fifth five
// times, a third three times, every other tone (sevenths, sixths, tensions) twice.
constexpr MelodyPool ChordTonePool(IntervalList intervals) {
    MelodyPool pool;
    auto add = [&pool](int tone, int times) {
        for (int i = 0; i < times; ++i) pool.Push(tone);
    };
    add(0, 5);
    for (int interval : intervals.View()) {
        const bool third = interval == 3 || interval == 4;
        add(interval, interval == 7 ? 5 : third ? 3 : 2);
    }
    return pool;
}

// Within a quality, random chords list their suffixes in table order, and the first row
// of a quality is what it falls back to when all its weights are 0.
// clang-format off
inline constexpr ChordTypeRow kChordTypes[] = {
    {"maj",   "",      {4, 7},        ChordQuality::Major, "AutoChords_CTV_maj",   1000, kStatusInvalidWeightMaj, {0, 0, 0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 7},         PentatonicWidening::Major, {1, 0.00f}},
    {"7",     "7",     {4, 7, 10},    ChordQuality::Major, "AutoChords_CTV_7",     100,  kStatusInvalidWeight7, {0, 0, 0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 7, 10, 10}, PentatonicWidening::Major, {3, 0.04f}},
    {"maj7",  "maj7",  {4, 7, 11},    ChordQuality::Major, "AutoChords_CTV_maj7",  10,   kStatusInvalidWeightMaj7, {0, 0, 0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 7, 11, 11}, PentatonicWidening::Major, {5, 0.05f}},
    {"9",     "9",     {4, 7, 10, 14}, ChordQuality::Major, "AutoChords_CTV_9",    10,   kStatusInvalidWeight9, {0, 0, 0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 7},         PentatonicWidening::Major, {9, 0.08f}},
    {"maj9",  "maj9",  {4, 7, 11, 14}, ChordQuality::Major, "AutoChords_CTV_maj9", 10,   kStatusInvalidWeightMaj9, {0, 0, 0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 7},         PentatonicWidening::Major, {11, 0.09f}},
    {"add9",  "add9",  {4, 7, 14},    ChordQuality::Major, "AutoChords_CTV_add9",  80,   kStatusInvalidWeightAdd9, {0, 0, 0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 7},         PentatonicWidening::Major, {16, 0.10f}},
    {"sus2",  "sus2",  {2, 7},        ChordQuality::Major, "AutoChords_CTV_sus2",  15,   kStatusInvalidWeightSus2, {0, 0, 0, 0, 2, 2, 7, 7, 7},                     PentatonicWidening::None, {14, 0.10f}},
    {"7sus2", "7sus2", {2, 7, 10},    ChordQuality::Major, "AutoChords_CTV_7sus2", 15,   kStatusInvalidWeight7Sus2, {0, 0, 0, 0, 2, 2, 7, 7, 7, 10},                 PentatonicWidening::None, {15, 0.12f}},
    {"sus4",  "sus4",  {5, 7},        ChordQuality::Major, "AutoChords_CTV_sus4",  10,   kStatusInvalidWeightSus4, {0, 0, 0, 0, 5, 5, 7, 7, 7},                     PentatonicWidening::None, {12, 0.08f}},
    {"7sus4", "7sus4", {5, 7, 10},    ChordQuality::Major, "AutoChords_CTV_7sus4", 10,   kStatusInvalidWeight7Sus4, {0, 0, 0, 0, 5, 5, 7, 7, 7, 10},                 PentatonicWidening::None, {13, 0.10f}},
    {"m",     "m",     {3, 7},        ChordQuality::Minor, "AutoChords_CTV_min",   1000, kStatusInvalidWeightMin, {0, 0, 0, 0, 0, 3, 3, 3, 7, 7, 7, 7, 7},         PentatonicWidening::Minor, {2, 0.00f}},
    {"m7",    "m7",    {3, 7, 10},    ChordQuality::Minor, "AutoChords_CTV_m7",    100,  kStatusInvalidWeightMin7, {0, 0, 0, 0, 0, 3, 3, 3, 7, 7, 7, 7, 7},         PentatonicWidening::Minor, {4, 0.04f}},
    {"m9",    "m9",    {3, 7, 10, 14}, ChordQuality::Minor, "AutoChords_CTV_m9",   10,   kStatusInvalidWeightMin9, {0, 0, 0, 0, 0, 3, 3, 3, 7, 7, 7, 7, 7, 14, 14}, PentatonicWidening::Minor, {10, 0.09f}},
    {"madd9", "madd9", {3, 7, 14},    ChordQuality::Minor, "AutoChords_CTV_madd9", 10,   kStatusInvalidWeightMinAdd9, {0, 0, 0, 0, 0, 3, 3, 3, 7, 7, 7, 7, 7, 14, 14}, PentatonicWidening::Minor, {17, 0.10f}},
    {"dim",   "dim",   {3, 6},        ChordQuality::Diminished, "AutoChords_CTV_dim",  0, kStatusInvalidWeightDim, {0, 0, 0, 0, 0, 3, 3, 6, 6},                   PentatonicWidening::None, {6, 0.06f}},
    {"dim7",  "dim7",  {3, 6, 9},     ChordQuality::Diminished, "AutoChords_CTV_dim7", 1, kStatusInvalidWeightDim7, {0, 0, 0, 0, 0, 3, 3, 6, 6, 9},                PentatonicWidening::None, {8, 0.08f}},
    {"m7b5",  "m7b5",  {3, 6, 10},    ChordQuality::Diminished, "AutoChords_CTV_m7b5", 1, kStatusInvalidWeightMin7b5, {0, 0, 0, 0, 0, 3, 3, 6, 6, 10},               PentatonicWidening::None, {7, 0.07f}},
    {"5",     "5",     {7},           ChordQuality::Power, "", 0, kStatusOk,                             {0, 0, 0, 0, 0, 2, 4, 4, 7, 7, 7, 9},            PentatonicWidening::None, {18, 0.00f}},
    // Read, played and named by the import, never drawn at random.
    {"6", "6", {4, 7, 9}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 7, 9}), PentatonicWidening::None},
    {"m6", "m6", {3, 7, 9}, ChordQuality::Minor, "", 0, kStatusOk, ChordTonePool({3, 7, 9}), PentatonicWidening::None},
    {"69", "69", {4, 7, 9, 14}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 7, 9, 14}), PentatonicWidening::None},
    {"m69", "m69", {3, 7, 9, 14}, ChordQuality::Minor, "", 0, kStatusOk, ChordTonePool({3, 7, 9, 14}), PentatonicWidening::None},
    {"aug", "aug", {4, 8}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 8}), PentatonicWidening::None},
    {"m#5", "m#5", {3, 8}, ChordQuality::Minor, "", 0, kStatusOk, ChordTonePool({3, 8}), PentatonicWidening::None},
    {"7#5", "7#5", {4, 8, 10}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 8, 10}), PentatonicWidening::None},
    {"maj7#5", "maj7#5", {4, 8, 11}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 8, 11}), PentatonicWidening::None},
    {"7b5", "7b5", {4, 6, 10}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 6, 10}), PentatonicWidening::None},
    {"maj7b5", "maj7b5", {4, 6, 11}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 6, 11}), PentatonicWidening::None},
    {"mMaj7", "mMaj7", {3, 7, 11}, ChordQuality::Minor, "", 0, kStatusOk, ChordTonePool({3, 7, 11}), PentatonicWidening::None},
    {"m7b9", "m7b9", {3, 7, 10, 13}, ChordQuality::Minor, "", 0, kStatusOk, ChordTonePool({3, 7, 10, 13}), PentatonicWidening::None},
    {"7b9", "7b9", {4, 7, 10, 13}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 7, 10, 13}), PentatonicWidening::None},
    {"7#9", "7#9", {4, 7, 10, 15}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 7, 10, 15}), PentatonicWidening::None},
    {"7#11", "7#11", {4, 7, 10, 18}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 7, 10, 18}), PentatonicWidening::None},
    {"7b13", "7b13", {4, 7, 10, 20}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 7, 10, 20}), PentatonicWidening::None},
    {"7alt", "7alt", {4, 10, 13, 15, 20}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 10, 13, 15, 20}), PentatonicWidening::None},
    {"7#5#9", "7#5#9", {4, 8, 10, 15}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 8, 10, 15}), PentatonicWidening::None},
    {"7b9#5", "7b9#5", {4, 8, 10, 13}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 8, 10, 13}), PentatonicWidening::None},
    {"7b5b9", "7b5b9", {4, 6, 10, 13}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 6, 10, 13}), PentatonicWidening::None},
    {"7b5#9", "7b5#9", {4, 6, 10, 15}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 6, 10, 15}), PentatonicWidening::None},
    {"7b9b13", "7b9b13", {4, 7, 10, 13, 20}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 7, 10, 13, 20}), PentatonicWidening::None},
    {"7b9#11", "7b9#11", {4, 7, 10, 13, 18}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 7, 10, 13, 18}), PentatonicWidening::None},
    {"7#9#11", "7#9#11", {4, 7, 10, 15, 18}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 7, 10, 15, 18}), PentatonicWidening::None},
    {"7b9#9", "7b9#9", {4, 7, 10, 13, 15}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 7, 10, 13, 15}), PentatonicWidening::None},
    {"9#11", "9#11", {4, 7, 10, 14, 18}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 7, 10, 14, 18}), PentatonicWidening::None},
    {"9b5", "9b5", {4, 6, 10, 14}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 6, 10, 14}), PentatonicWidening::None},
    {"9#5", "9#5", {4, 8, 10, 14}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 8, 10, 14}), PentatonicWidening::None},
    {"maj7#11", "maj7#11", {4, 7, 11, 18}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 7, 11, 18}), PentatonicWidening::None},
    {"maj9#11", "maj9#11", {4, 7, 11, 14, 18}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 7, 11, 14, 18}), PentatonicWidening::None},
    {"11", "11", {7, 10, 14, 17}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({7, 10, 14, 17}), PentatonicWidening::None},
    {"m11", "m11", {3, 7, 10, 14, 17}, ChordQuality::Minor, "", 0, kStatusOk, ChordTonePool({3, 7, 10, 14, 17}), PentatonicWidening::None},
    {"13", "13", {4, 7, 10, 14, 21}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 7, 10, 14, 21}), PentatonicWidening::None},
    {"m13", "m13", {3, 7, 10, 14, 17, 21}, ChordQuality::Minor, "", 0, kStatusOk, ChordTonePool({3, 7, 10, 14, 17, 21}), PentatonicWidening::None},
    {"maj13", "maj13", {4, 7, 11, 14, 21}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 7, 11, 14, 21}), PentatonicWidening::None},
    {"13b9", "13b9", {4, 7, 10, 13, 21}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 7, 10, 13, 21}), PentatonicWidening::None},
    {"13#9", "13#9", {4, 7, 10, 15, 21}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 7, 10, 15, 21}), PentatonicWidening::None},
    {"13#11", "13#11", {4, 7, 10, 14, 18, 21}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 7, 10, 14, 18, 21}), PentatonicWidening::None},
    {"9sus4", "9sus4", {5, 10, 14}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({5, 10, 14}), PentatonicWidening::None},
    {"13sus4", "13sus4", {5, 10, 14, 21}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({5, 10, 14, 21}), PentatonicWidening::None},
    {"7b9sus4", "7b9sus4", {5, 7, 10, 13}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({5, 7, 10, 13}), PentatonicWidening::None},
    {"7b13sus4", "7b13sus4", {5, 7, 10, 20}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({5, 7, 10, 20}), PentatonicWidening::None},
    {"mb6", "mb6", {3, 7, 8}, ChordQuality::Minor, "", 0, kStatusOk, ChordTonePool({3, 7, 8}), PentatonicWidening::None},
    {"add11", "add11", {4, 7, 17}, ChordQuality::Major, "", 0, kStatusOk, ChordTonePool({4, 7, 17}), PentatonicWidening::None},
};
// clang-format on
inline constexpr std::size_t kChordTypeCount = std::size(kChordTypes);

// The first rows are the types read since the beginning. The MIDI import tries them on
// every inversion before any later type, so a chord it named before keeps its name.
inline constexpr std::size_t kFirstChordTypeCount = 18;
static_assert(kChordTypes[kFirstChordTypeCount - 1].suffix == "5");

// Other spellings of a suffix, each standing for the row whose suffix it names.
struct ChordSuffixAlias {
    std::string_view written;
    std::string_view suffix;
};
// clang-format off
inline constexpr ChordSuffixAlias kChordSuffixAliases[] = {
    {"", "maj"}, {"M", "maj"},
    // Major sevenths
    {"M7", "maj7"}, {"Δ", "maj7"}, {"Δ7", "maj7"}, {"M9", "maj9"}, {"Δ9", "maj9"},
    {"M13", "maj13"}, {"Δ13", "maj13"}, {"M7#5", "maj7#5"}, {"Δ7#5", "maj7#5"},
    {"M7b5", "maj7b5"}, {"Δ7b5", "maj7b5"}, {"M7#11", "maj7#11"}, {"Δ7#11", "maj7#11"},
    {"M9#11", "maj9#11"}, {"Δ9#11", "maj9#11"},
    // Minor
    {"min", "m"}, {"mi", "m"}, {"-", "m"}, {"min7", "m7"}, {"mi7", "m7"}, {"-7", "m7"},
    {"min9", "m9"}, {"mi9", "m9"}, {"-9", "m9"}, {"min6", "m6"}, {"mi6", "m6"}, {"-6", "m6"},
    {"min69", "m69"}, {"-69", "m69"}, {"6/9", "69"}, {"m6/9", "m69"}, {"-6/9", "m69"}, {"min11", "m11"}, {"mi11", "m11"}, {"-11", "m11"},
    {"min13", "m13"}, {"mi13", "m13"}, {"-13", "m13"}, {"minadd9", "madd9"}, {"-add9", "madd9"},
    {"min7b5", "m7b5"}, {"-7b5", "m7b5"}, {"min7b9", "m7b9"}, {"-7b9", "m7b9"},
    {"min#5", "m#5"}, {"-#5", "m#5"}, {"minb6", "mb6"}, {"-b6", "mb6"}, {"m(b6)", "mb6"},
    {"m(maj7)", "mMaj7"}, {"mM7", "mMaj7"}, {"m/maj7", "mMaj7"}, {"mmaj7", "mMaj7"},
    {"min(maj7)", "mMaj7"}, {"minMaj7", "mMaj7"}, {"-maj7", "mMaj7"}, {"-M7", "mMaj7"},
    {"-Δ7", "mMaj7"}, {"mΔ7", "mMaj7"},
    // Diminished and half-diminished
    {"°", "dim"}, {"o", "dim"}, {"°7", "dim7"}, {"o7", "dim7"},
    {"ø", "m7b5"}, {"ø7", "m7b5"}, {"h", "m7b5"}, {"h7", "m7b5"},
    // Augmented
    {"+", "aug"}, {"+7", "7#5"}, {"7+", "7#5"}, {"aug7", "7#5"}, {"7aug", "7#5"},
    {"+M7", "maj7#5"}, {"maj7+", "maj7#5"},
    // Suspended
    {"sus", "sus4"}, {"7sus", "7sus4"}, {"9sus", "9sus4"}, {"13sus", "13sus4"},
    {"7b9sus", "7b9sus4"}, {"7b13sus", "7b13sus4"}, {"7sus4b9", "7b9sus4"}, {"7susb9", "7b9sus4"},
    // Added tones, as charts write them
    {"2", "add9"}, {"add2", "add9"}, {"add4", "add11"}, {"omit3", "5"}, {"no3", "5"},
};
// clang-format on
inline constexpr std::size_t kChordSuffixAliasCount = std::size(kChordSuffixAliases);

// "N.C." (no chord): a strike that sounds nothing. It is read like a chord so that a chart's
// rests keep their place among the strikes, but it is no type of the table: nothing that
// draws, names or weights chord types ever meets it.
inline constexpr ChordTypeRow kNoChordType = {"N.C.", "N.C.",    {},  ChordQuality::Major,     "",
                                              0,      kStatusOk, {0}, PentatonicWidening::None};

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
