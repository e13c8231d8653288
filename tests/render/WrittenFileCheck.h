#pragma once

#include <string>
#include <vector>

#include "render/RenderTypes.h"
#include "util/TextUtil.h"

// An oracle for written MIDI files, shared by the tests and the fuzz targets; it needs
// nothing of a test framework.
namespace rendertest {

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

// The same rules for a band's format 1 file: a conductor track of the name, metre, tempo
// and chord markers, then one track per part, each on a channel of its own.
std::string CheckWrittenBandFile(const Bytes& file);

}  // namespace rendertest
