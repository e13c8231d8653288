#pragma once

#include <cstddef>
#include <random>

// The program's three Mersenne Twister engines. Each starts at the standard default
// seed and is reseeded from the platform's non-deterministic source by its owner:
// GlobalRandom at every CommandFile construction, KeyRandom at every ChordPool
// creation, RhythmRandom whenever an automatic-chords note-length pool is built.
std::mt19937& GlobalRandom();
std::mt19937& KeyRandom();
std::mt19937& RhythmRandom();

// One 32-bit value from the non-deterministic source.
void ReseedFromDevice(std::mt19937& engine);

// Uniform integer in [lo, hi].
int DrawInt(std::mt19937& engine, int lo, int hi);

// Uniform index into a list of `size` entries (size > 0).
std::size_t DrawIndex(std::mt19937& engine, std::size_t size);
