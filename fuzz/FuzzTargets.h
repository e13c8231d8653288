#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cmdfile/Parse.h"

// The bodies of the fuzz targets. libFuzzer calls them through the *_fuzzer.cpp entry
// points; the ordinary test run replays fuzz/corpus/ through them as well. Each must
// return without crashing, hanging or touching the disk, whatever the bytes; a written
// file that breaks a rule stops it.

// The bytes as the lines of a command file; when they parse, the render into memory,
// whose bytes must obey every written-file rule.
int FuzzCommandFile(const std::uint8_t* data, std::size_t size);

// The bytes as a MIDI file: the whole import, plain and analysed, and the plain
// import's steps one by one: read, pair, group, name and lay out as music data.
int FuzzMidiImport(const std::uint8_t* data, std::size_t size);

// The bytes as the parameter text of -p over a valid command file, then the check parse
// and, when it passes, the render, whose bytes must obey every written-file rule.
int FuzzSetParameter(const std::uint8_t* data, std::size_t size);

// The bytes as a text holding iReal Pro links: every song read and written as a command
// file, which must read back; a song with a chord must render.
int FuzzIRealChart(const std::uint8_t* data, std::size_t size);

// The bytes as a MusicXML score, or as a compressed one (.mxl) unpacked first: read, and
// when it has chord symbols written as a command file, which must read back.
int FuzzMusicXml(const std::uint8_t* data, std::size_t size);

// The render of a parsed file with a fixed seed, checked against the written-file rules:
// empty when the bytes obey them all, otherwise what is wrong.
std::string RenderAndCheck(const ParsedFile& file);
