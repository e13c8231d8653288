#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "cmdfile/BandSettings.h"
#include "cmdfile/Metre.h"
#include "render/ChordTimeline.h"
#include "render/MetreMap.h"
#include "render/PartNotes.h"

// The drum part on the General MIDI kit. A pattern is one bar of sixteenths (24 ticks
// a step), written for one metre (BandSettings.h, PatternMetre). Every `fillEvery` bars
// (0 never) the bar is a fill instead; a crash sounds on the first beat of the piece and
// of the bar after each fill, and the last chord's strike is an ending hit of crash and
// bass drum, after which nothing plays. No hit falls outside the piece's bars.

inline constexpr int kDrumStepTicks = 24;

// General MIDI kit keys.
inline constexpr int kKick = 36;
inline constexpr int kSideStick = 37;
inline constexpr int kSnare = 38;
inline constexpr int kClosedHat = 42;
inline constexpr int kPedalHat = 44;
inline constexpr int kOpenHat = 46;
inline constexpr int kCrash = 49;
inline constexpr int kRide = 51;
inline constexpr int kHighTom = 50;
inline constexpr int kHighMidTom = 48;
inline constexpr int kLowTom = 45;
inline constexpr int kLowFloorTom = 41;
inline constexpr int kMaracas = 70;
inline constexpr int kLowestKitKey = 35;
inline constexpr int kHighestKitKey = 81;

// One instrument's line of a bar: a character a step, '.' silent, 'x' a hit, 'X' an
// accent, 'o' a soft hit.
struct DrumLine {
    int key;
    std::string_view steps;
};

// The bar of a pattern, or of the fill of the pattern's metre.
std::span<const DrumLine> PatternBar(DrumPattern pattern);
std::span<const DrumLine> FillBar(const Metre& metre);

// The velocity of a step character at the part's velocity; 0 for a silent step.
int StepVelocity(char step, int velocity);

PartNotes DrumPart(DrumPattern pattern, const ChordTimeline& timeline, const Metre& metre,
                   int fillEvery, int velocity);

// The same in a piece whose sections change the metre: each bar plays the pattern of its
// metre (PatternInMetre) and fills with that metre's fill.
PartNotes DrumPart(DrumPattern pattern, const ChordTimeline& timeline, const MetreMap& metres,
                   int fillEvery, int velocity);
