#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cmdfile/CommandFile.h"
#include "render/RenderTypes.h"
#include "util/TextUtil.h"

namespace rendertest {

// A command file filled by hand as a successful parse would leave it: one note-position
// line per entry (one bar each unless `bars` says otherwise), the chords, and the
// settings a parse derives (register 3, offsets active when their range is not 0,
// stagger, funk strum and arpeggiator exclusions, velocity lowered by half the
// variation).
struct Piece {
    std::vector<std::string> noteLines;
    std::vector<std::string> chords;
    std::vector<int> bars;
};
void FillMusic(CommandFile& file, const Piece& piece);
void DeriveEffectiveSettings(Parameters& params);

// One note event as a table row: tick, key, on (true) or off, velocity.
struct Row {
    int tick;
    int key;
    bool on;
    int velocity;
    bool operator==(const Row&) const = default;
};
std::vector<Row> Rows(const EventList& events);
std::string Describe(const std::vector<Row>& rows);

// A small reader of the files the writer produces, independent of it: every rule of a
// written file is checked on the bytes. Returns an empty text when the file obeys them
// all, otherwise what is wrong; `notes` receives the note messages read.
std::string CheckWrittenFile(const Bytes& file, std::vector<Row>* notes = nullptr);

}  // namespace rendertest
