#pragma once

#include <optional>
#include <string>

#include "cmdfile/Parse.h"
#include "util/FileSafety.h"
#include "util/Random.h"
#include "util/Status.h"

// One function per command: each reads its input, applies the file policy (an existing
// output only with -o, a safe write, the history write-back) in a fixed order of checks
// and writes what the subsystems return. Nothing means success.

// Reads and parses a command file; status 1 when it cannot be read. With `lock` the file
// is read through it and stays locked until the lock goes, for a render that writes the
// history back.
Expected<ParsedFile> LoadCommandFile(const std::string& fileName, const ParseOptions& options,
                                     Random& random, LockedFile* lock = nullptr);

// vorlax <in> <out>: parse, refuse an existing output, render, write the melody file (with
// +AutoMelody), the MIDI file, and with "?" chords the command file's new history.
std::optional<Failure> RenderCommand(const std::string& inputName, const std::string& outputName,
                                     bool overwrite, Random& random);

// The render of an already parsed command file once its output may be written. `lock` is
// the command file as LoadCommandFile read it: when a "?" chord was replaced, the new
// history and the MIDI file are written together, and only while the command file is
// unchanged since it was read.
std::optional<Failure> WriteRender(const ParsedFile& parsed, const std::string& inputName,
                                   const std::string& outputName, Random& random,
                                   const LockedFile* lock);

// -rfg <out>
std::optional<Failure> FunkGrooveCommand(const std::string& outputName, bool overwrite,
                                         Random& random);

// -ar <in> <out>
std::optional<Failure> AutoRhythmCommand(const std::string& inputName,
                                         const std::string& outputName, bool overwrite,
                                         Random& random);

// -ac <in> <out>
std::optional<Failure> AutoChordsCommand(const std::string& inputName,
                                         const std::string& outputName, bool overwrite,
                                         Random& random);

// -grm <out>
std::optional<Failure> RandomMelodiesCommand(const std::string& outputName, bool overwrite,
                                             Random& random);

// -m <midi> <out>: with `append` an existing command file keeps everything before its
// music and takes the imported music after it.
std::optional<Failure> ImportMidiCommand(const std::string& midiName, const std::string& outputName,
                                         bool append, Random& random);

// -p "<parameter>" <file>: the file is parsed, edited, parsed again to check the value,
// and written back.
std::optional<Failure> SetParameterCommand(const std::string& parameterText,
                                           const std::string& fileName, Random& random);
