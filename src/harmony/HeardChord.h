#pragma once

#include <optional>
#include <string>
#include <vector>

// How a chord is named from its keys alone, as the MIDI import hears a group of notes
// and as the renderer checks what a voiced chord will be heard as.

// The chord's name with a flat-spelled root ("Db", "Bbm7", "C5"), found by trying the
// lowest note as root and raising it an octave at a time, at most ten tries, the types
// read since the beginning on every inversion before the later ones. Keys that match no
// type as they are but a chord of four tones or more with its perfect fifth left out (as
// a pianist thins it) take that chord's name, tried first with the lowest key as its root.
// Nothing when no chord type fits.
std::optional<std::string> HeardChordName(std::vector<int> keys);
