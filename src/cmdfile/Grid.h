#pragma once

#include <string_view>

// Timing is fixed: no parameter changes the division, the metre or the tempo.
inline constexpr int kTicksPerQuarter = 96;
inline constexpr int kTicksPerSixteenth = kTicksPerQuarter / 4;  // 24, the funk-strum grid
inline constexpr int kTicksPerColumn = kTicksPerQuarter / 8;     // 12, one 32nd note
inline constexpr int kTicksPerBar = kTicksPerQuarter * 4;        // 384, one 4/4 bar
inline constexpr int kColumnsPerBar = 32;

// One bar of each ruler form.
inline constexpr std::string_view kRuler = "$ . . . | . . . | . . . | . . . ";
inline constexpr std::string_view kOldRuler = "[......|.......|.......|.......]";
