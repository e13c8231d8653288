#pragma once

#include <string>

class CommandFile;

// One random note-position line over the bar count of the file's last ruler line
// (32 columns a bar), drawn from GlobalRandom with weights by position in the beat.
// Candidates holding a monotonous figure are drawn again. Sets `generated` to true.
std::string MakeRandomGrooveLine(const CommandFile& file, bool& generated);
