#pragma once

#include <string_view>

#include "charts/Chart.h"

// A MusicXML lead sheet (the uncompressed form notation programs export): the first part
// with chord symbols, its <harmony> elements at the beat where each stands, its measures,
// time signatures, first tempo mark and title; repeats, endings, D.C., D.S., Fine and
// Coda taken in playing order. `readable` is false when the text is no MusicXML score;
// a score without chord symbols gives no bars.
struct MusicXmlChart {
    bool readable = false;
    Chart chart;
};

MusicXmlChart ReadMusicXml(std::string_view text);

// Whether the text looks like a MusicXML score at all.
bool LooksLikeMusicXml(std::string_view text);
