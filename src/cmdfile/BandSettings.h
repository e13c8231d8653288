#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "cmdfile/Metre.h"

// The words the band parameters take, and the styles that set several of them at once.
// A parameter stores the index of its word; below 0 means not given.

enum class BassMode { None, Root, Root5, Walking, Follow, Pedal };
// +Spelling: the flat names (0) or the key's (1).
inline constexpr std::string_view kSpellingNames[] = {"flats", "key"};
inline constexpr std::string_view kBassModeNames[] = {"none",    "root",   "root5",
                                                      "walking", "follow", "pedal"};

enum class DrumPattern {
    None,
    Rock,
    Pop,
    Funk,
    Disco,
    Swing,
    Shuffle,
    Bossa,
    Samba,
    Reggae,
    Waltz,
    Ballad68
};
inline constexpr std::string_view kDrumPatternNames[] = {"none",  "rock",   "pop",     "funk",
                                                         "disco", "swing",  "shuffle", "bossa",
                                                         "samba", "reggae", "waltz",   "ballad68"};

// One genre: the bass, drums and swing it plays and the General MIDI programs of its
// chord, bass and melody parts. A parameter given in the file wins over its style.
struct StyleRow {
    std::string_view name;
    BassMode bass;
    DrumPattern drums;
    int swing;  // 0..100
    int chordsProgram;
    int bassProgram;
    int melodyProgram;
};

// clang-format off
inline constexpr StyleRow kStyles[] = {
    {"pop",        BassMode::Root5,   DrumPattern::Pop,      0,  0,  33, 73},
    {"rock",       BassMode::Follow,  DrumPattern::Rock,     0,  29, 34, 30},
    {"funk",       BassMode::Follow,  DrumPattern::Funk,     0,  27, 36, 61},
    {"swing",      BassMode::Walking, DrumPattern::Swing,    60, 0,  32, 65},
    {"jazzballad", BassMode::Walking, DrumPattern::Swing,    50, 4,  32, 66},
    {"bossa",      BassMode::Root5,   DrumPattern::Bossa,    0,  24, 32, 73},
    {"reggae",     BassMode::Root,    DrumPattern::Reggae,   0,  17, 33, 56},
    {"waltz",      BassMode::Root5,   DrumPattern::Waltz,    0,  0,  32, 40},
    {"ballad68",   BassMode::Root5,   DrumPattern::Ballad68, 0,  0,  33, 48},
};
// clang-format on

// The swing the swing and shuffle patterns play when +Swing is not given: the parts
// would otherwise lay straight eighths over a swung beat.
inline constexpr int kDrumPatternSwing = 66;

// The index of `word` in `names`, compared without regard to case; none when absent.
std::optional<int> FindWord(std::span<const std::string_view> names, std::string_view word);

// The one metre a pattern is written for (rock in 4/4, waltz in 3/4, ballad68 in 6/8).
Metre PatternMetre(DrumPattern pattern);

// The pattern a section in `metre` plays when the file's pattern is written for another:
// waltz in 3/4, ballad68 in 6/8, pop in 4/4; none for any other metre.
std::optional<DrumPattern> PatternInMetre(DrumPattern pattern, const Metre& metre);
