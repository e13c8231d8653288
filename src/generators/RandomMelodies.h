#pragma once

#include <string>
#include <string_view>

class Random;

// -grm: a thousand lines of 64 random melody values from the major pentatonic scale,
// each under a "#Melody <n>" comment, after a header naming the moment.
std::string MakeRandomMelodiesText(std::string_view timestamp, Random& random);
