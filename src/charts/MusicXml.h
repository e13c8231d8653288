#pragma once

#include <string_view>

#include "charts/Chart.h"

// A MusicXML lead sheet (the uncompressed form notation programs export): the first part
// with chord symbols, its <harmony> elements at the beat where each stands, its measures,
// time signatures, first tempo mark and title; repeats, endings, D.C., D.S., Fine and
// Coda taken in playing order. `readable` is false when the text is no MusicXML score.
// A score without chord symbols is heard instead: the notes of all its parts go through
// the MIDI import's harmony analysis, and each chord found stands where it starts; a
// score with no notes either gives no bars.
struct MusicXmlChart {
    bool readable = false;
    Chart chart;
};

MusicXmlChart ReadMusicXml(std::string_view text);

// Whether the text looks like a MusicXML score at all.
bool LooksLikeMusicXml(std::string_view text);
