#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cmdfile/Grid.h"

// A time signature N/D. The column grid stays one 32nd note a column, so a bar holds
// 32 x N / D columns; D is 2, 4, 8 or 16, N 1..16.
struct Metre {
    int beats = 4;  // N
    int unit = 4;   // D

    constexpr int ColumnsPerBar() const { return kColumnsPerBar * beats / unit; }
    constexpr int TicksPerBar() const { return ColumnsPerBar() * kTicksPerColumn; }
    // Ticks of one note of the unit D.
    constexpr int TicksPerUnit() const { return kTicksPerBar / unit; }
    // 6/8, 9/8, 12/8 (and their /16 cousins) are felt in dotted beats of three units.
    constexpr bool IsCompound() const { return unit >= 8 && beats > 3 && beats % 3 == 0; }
    constexpr int ColumnsPerBeat() const { return kColumnsPerBar / unit * (IsCompound() ? 3 : 1); }
    constexpr bool IsCommonTime() const { return beats == 4 && unit == 4; }

    bool operator==(const Metre&) const = default;
};

inline constexpr int kMaxMetreBeats = 16;
inline constexpr int kMetreUnits[] = {2, 4, 8, 16};

// "N/D" with blanks already removed; none when N or D is out of range.
std::optional<Metre> ReadMetre(std::string_view text);

// "3/4".
std::string MetreText(const Metre& metre);

// One bar of ruler. The new form marks every second column: `$` at the bar start, `|` at
// each beat, `.` between, each mark followed by a blank. The old form fills every column:
// `[` first, `]` last, `|` on the column before each beat. Common time gives today's
// kRuler and kOldRuler.
std::string RulerBar(const Metre& metre, bool oldForm = false);

// The metre whose ruler bar (either form) is exactly `bar`; none when no metre's is.
std::optional<Metre> MetreOfRulerBar(std::string_view bar);

// Tempo in hundredths of a beat per minute (a quarter note a beat) as written: "72",
// "92.5", "60.25"; none outside 20..400 or with more than two decimals.
std::optional<int> ReadTempo(std::string_view text);

// The value text of a tempo in hundredths: "120", "92.5", "60.25".
std::string TempoText(int hundredths);

// Microseconds per quarter note of a tempo in hundredths of a beat per minute, rounded.
int MicrosecondsPerQuarter(int hundredths);
