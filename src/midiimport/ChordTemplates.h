#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "harmony/ChordTypes.h"

// The chords the harmony analysis can choose from, taken from the chord table
// (harmony/ChordTypes.h) where the types offered to the analysis have a rank, and the one
// function that spells them. A bass other than the root is named in one place.

// Pitch classes as bits above a root: bit 0 the root, bit 7 the fifth.
using ToneSet = std::uint16_t;

constexpr ToneSet Tones(std::initializer_list<int> semitones) {
    ToneSet set = 0;
    for (int semitone : semitones) set = static_cast<ToneSet>(set | (1u << semitone));
    return set;
}

struct ChordTemplate {
    std::string_view suffix;  // as written after the root; "" for a major triad
    ToneSet tones;            // all chord tones, the root included
    ToneSet defining;         // tones that must sound for this name (the root always must)
    float plainness;          // the evidence the name costs: 0 for a triad, more the rarer it is
};

namespace chordtemplates {

constexpr int CountRanked() {
    int count = 0;
    for (const ChordTypeRow& type : kChordTypes) count += type.analysis.rank > 0 ? 1 : 0;
    return count;
}

// A type's tones within one octave. Every tone but the root and a perfect fifth must
// sound for its name; a power chord, which has no other, needs its fifth.
constexpr ChordTemplate TemplateOf(const ChordTypeRow& type) {
    ToneSet tones = 1;
    for (int interval : type.intervals.View()) {
        tones = static_cast<ToneSet>(tones | (1u << (interval % 12)));
    }
    auto defining = static_cast<ToneSet>(tones & ~Tones({0, 7}));
    if (defining == 0) defining = Tones({7});
    return {type.spelling, tones, defining, type.analysis.plainness};
}

}  // namespace chordtemplates

inline constexpr int kChordTemplateCount = chordtemplates::CountRanked();

// Ordered by preference: where the evidence is equal the earlier row wins.
inline constexpr std::array<ChordTemplate, kChordTemplateCount> kChordTemplates = [] {
    std::array<ChordTemplate, kChordTemplateCount> rows{};
    for (const ChordTypeRow& type : kChordTypes) {
        if (type.analysis.rank > 0) {
            rows[static_cast<std::size_t>(type.analysis.rank - 1)] =
                chordtemplates::TemplateOf(type);
        }
    }
    return rows;
}();

// Ranks run from 1 without a gap or a repeat: every row was filled.
static_assert([] {
    for (const ChordTemplate& row : kChordTemplates) {
        if (row.tones == 0) return false;
    }
    return true;
}());

// Only where nothing but root and fifth sounds: the last choice.
inline constexpr int kPowerChordTemplate = kChordTemplateCount - 1;
static_assert(kChordTemplates[kPowerChordTemplate].suffix == "5");

// A chord the analysis chose: a row of kChordTemplates on a root, over a bass.
struct ChordLabel {
    int root = 0;   // pitch class 0..11
    int templ = 0;  // index into kChordTemplates
    int bass = 0;   // pitch class of the lowest note

    bool operator==(const ChordLabel&) const = default;
};

// Slash chords ("C/E") for a bass that is not the root.
inline constexpr bool kNameBassNotes = true;

// The chord's name as a command file writes it: a flat-spelled root and the suffix.
std::string ChordName(const ChordLabel& chord);

// The pitch classes of the chord as absolute bits (bit 0 = C).
ToneSet PitchClassesOf(const ChordLabel& chord);
