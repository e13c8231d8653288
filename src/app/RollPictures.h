#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cmdfile/Parse.h"
#include "midiimport/MidiImport.h"
#include "render/PianoRoll.h"
#include "render/RenderTypes.h"

// What the piano roll of each operation shows, gathered from data already in memory.

// For each strike of the parsed file, in order: true when it plays melody instead of
// its chord (an "M:" value, +AutoMelody or +AllMelodyNotes over a chord with melody tones).
std::vector<bool> MelodyStrikes(const ParsedFile& file);

// A finished render of the file: the events it wrote, its chord names at the first note
// of each strike, melody notes marked; titled with the track name.
RollPicture PictureOfRender(const ParsedFile& file, const EventList& events);

// A MIDI file as -m reads it: the notes of every track as played, and the chords the
// import found. Nothing when it is no MIDI file.
std::optional<RollPicture> PictureOfMidi(std::span<const std::uint8_t> midi, std::string title,
                                         const std::vector<ImportedChord>& chords);

// The file of page `page` (from 1) of a picture drawn as `pages` pages: the name given
// for one page; otherwise "-N" before its extension ("song.svg" -> "song-2.svg"), or at
// its end when it has none.
std::string RollPageName(const std::string& fileName, int page, int pages);
