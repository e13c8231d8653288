#pragma once

#include <string>
#include <string_view>

#include "harmony/Spelling.h"

// A chord name moved by whole semitones: its root and its slash bass move, the rest of the
// name stays. The new names follow `spelling` (flats, or the degrees of `key`), so they are
// always names the chord reader accepts. A name whose root cannot be read comes back as it
// is, for the reader to refuse where it was written.
std::string TransposeChordName(std::string_view chordName, int semitones, Spelling spelling,
                               const SpellingKey* key);
