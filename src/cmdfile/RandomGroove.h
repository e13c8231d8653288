#pragma once

#include <string>

#include "util/Random.h"

// One random note-position line of `bars` bars (32 columns a bar), drawn with weights by
// position in the beat. Candidates holding a monotonous figure are drawn again.
std::string MakeRandomGrooveLine(int bars, Random& random);
