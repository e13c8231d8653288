#pragma once

#include <string>

#include "cmdfile/Metre.h"

class Random;

// One random note-position line of `bars` bars of the metre, drawn with weights by
// position in the beat. Candidates holding a monotonous figure are drawn again.
std::string MakeRandomGrooveLine(int bars, Random& random, const Metre& metre = {});
