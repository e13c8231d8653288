#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "charts/Chart.h"

// iReal Pro's shared charts: "irealb://" links (a playlist of one or many songs, their
// music scrambled) and the older "irealbook://" form, percent-encoded, anywhere in a
// text such as a web page or a mail.

struct IRealBook {
    std::string playlist;  // the playlist's name; empty for a single song
    std::vector<Chart> songs;
};

// Every song of every link in `text` that strikes a chord; no songs when the text holds
// no link.
IRealBook ReadIRealText(std::string_view text);

// Whether `text` holds a link at all.
bool HoldsIRealLink(std::string_view text);

// The music text of an "irealb://" song as its author typed it: the marker before it
// dropped and each full block of 50 characters put back in order.
std::string UnscrambleIRealMusic(std::string_view music);

// An iReal chord symbol ("D-7", "Bb^7#11", "Gh7", "C7b9sus/E") as the chord table names
// it; `approximated` is set when the table has no such chord and the nearest was taken.
// None when the symbol has no root.
std::optional<std::string> IRealChordName(std::string_view symbol, bool& approximated);
