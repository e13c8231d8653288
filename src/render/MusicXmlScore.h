#pragma once

#include <string>

#include "cmdfile/Parse.h"
#include "render/RenderDriver.h"

// A render as a MusicXML score a notation program opens: the title, the time signature
// and tempo marks, the chord names above the chord part at each change, the chord part's
// notes as the note-position lines strike and hold them (the 32nd-note grid written as
// note values, tied across beats and bar lines; timing and velocity humanisation are
// left out), and with a band each of its parts on a staff of its own, drums on a
// percussion staff. The pitches are the ones the render played.
std::string MusicXmlScoreOf(const ParsedFile& file, const RenderedEvents& rendered);

// True when the name ends in ".musicxml" in any case: a render then writes a score.
bool IsMusicXmlName(const std::string& fileName);
