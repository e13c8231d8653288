#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The chords the harmony analysis can choose from and the one function that spells
// them. A new chord type is one more row; a bass other than the root is named in one
// place.

// Pitch classes as bits above a root: bit 0 the root, bit 7 the fifth.
using ToneSet = std::uint16_t;

constexpr ToneSet Tones(std::initializer_list<int> semitones) {
    ToneSet set = 0;
    for (int semitone : semitones) set = static_cast<ToneSet>(set | (1u << semitone));
    return set;
}

enum class Quality : std::uint8_t { Major, Minor, Other };

struct ChordTemplate {
    std::string_view suffix;  // as written after the root; "" for a major triad
    ToneSet tones;            // all chord tones, the root included
    ToneSet defining;         // tones that must sound for this name (the root always must)
    float plainness;          // the evidence the name costs: 0 for a triad, more the rarer it is
    Quality quality;          // of its triad, for evaluation against major/minor labels
};

// Ordered by preference: where the evidence is equal the earlier row wins.
inline constexpr ChordTemplate kChordTemplates[] = {
    {"", Tones({0, 4, 7}), Tones({4}), 0.00f, Quality::Major},
    {"m", Tones({0, 3, 7}), Tones({3}), 0.00f, Quality::Minor},
    {"7", Tones({0, 4, 7, 10}), Tones({4, 10}), 0.04f, Quality::Major},
    {"m7", Tones({0, 3, 7, 10}), Tones({3, 10}), 0.04f, Quality::Minor},
    {"maj7", Tones({0, 4, 7, 11}), Tones({4, 11}), 0.05f, Quality::Major},
    {"dim", Tones({0, 3, 6}), Tones({3, 6}), 0.06f, Quality::Other},
    {"m7b5", Tones({0, 3, 6, 10}), Tones({3, 6, 10}), 0.07f, Quality::Other},
    {"dim7", Tones({0, 3, 6, 9}), Tones({3, 6, 9}), 0.08f, Quality::Other},
    {"9", Tones({0, 2, 4, 7, 10}), Tones({2, 4, 10}), 0.08f, Quality::Major},
    {"m9", Tones({0, 2, 3, 7, 10}), Tones({2, 3, 10}), 0.09f, Quality::Minor},
    {"maj9", Tones({0, 2, 4, 7, 11}), Tones({2, 4, 11}), 0.09f, Quality::Major},
    {"sus4", Tones({0, 5, 7}), Tones({5}), 0.08f, Quality::Other},
    {"7sus4", Tones({0, 5, 7, 10}), Tones({5, 10}), 0.10f, Quality::Other},
    {"sus2", Tones({0, 2, 7}), Tones({2}), 0.10f, Quality::Other},
    {"7sus2", Tones({0, 2, 7, 10}), Tones({2, 10}), 0.12f, Quality::Other},
    {"add9", Tones({0, 2, 4, 7}), Tones({2, 4}), 0.10f, Quality::Major},
    {"madd9", Tones({0, 2, 3, 7}), Tones({2, 3}), 0.10f, Quality::Minor},
    // Only where nothing but root and fifth sounds.
    {"5", Tones({0, 7}), Tones({7}), 0.00f, Quality::Other},
};
inline constexpr int kChordTemplateCount = static_cast<int>(std::size(kChordTemplates));
inline constexpr int kPowerChordTemplate = kChordTemplateCount - 1;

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
