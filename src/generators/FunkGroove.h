#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class Random;

// The chords of the random funk groove: minor sevenths above all, suspended chords
// kept for the last bar. Each chord stands as often as its weight, so a uniform draw
// over the pool is a weighted choice.
struct WeightedFunkChord {
    std::string_view name;
    int entries;
};

inline constexpr WeightedFunkChord kFunkChordWeights[] = {
    {"Em7", 12}, {"Am7", 8}, {"Bm7", 8},    {"Dm7", 4},    {"Em", 2},
    {"Am", 1},   {"Bm", 1},  {"E7sus4", 2}, {"A7sus4", 1}, {"B7sus4", 1}};

inline constexpr std::size_t kFunkChordPoolSize = 40;

inline constexpr std::array<std::string_view, kFunkChordPoolSize> FunkChordPool = [] {
    std::array<std::string_view, kFunkChordPoolSize> pool{};
    std::size_t next = 0;
    for (const WeightedFunkChord& chord : kFunkChordWeights) {
        for (int i = 0; i < chord.entries; ++i) pool[next++] = chord.name;
    }
    return pool;
}();

// The groove opens on this chord without a draw, and the last bar never returns to it.
inline constexpr std::string_view kFunkOpeningChord = "Em7";
inline constexpr int kFunkGrooveBars = 8;

// -rfg: a command file with an eight-bar random funk groove, its track name naming the
// file it is written to (none when `outputName` is empty).
std::vector<std::string> MakeFunkGroove(std::string_view outputName, Random& random);
