#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/Parse.h"
#include "util/Random.h"
#include "util/Status.h"

// One function per command: each reads its input, applies the file policy (an existing
// output only with -o, a safe write, the history write-back) in a fixed order of checks
// and writes what the subsystems return. Nothing means success.

// The file name that stands for standard input or standard output.
inline constexpr std::string_view kStandardStreamName = "-";

// Reads and parses a command file; status 1 when it cannot be opened.
Expected<ParsedFile> LoadCommandFile(const std::string& fileName, const ParseOptions& options,
                                     Random& random);

// vorlax <in> <out>: parse, refuse an existing output, render, write the melody file (with
// +AutoMelody), the MIDI file, and with "?" chords the command file's new history. When
// the file is refused by a message that names no line, `location` gets "FILE:LINE:COLUMN".
std::optional<Failure> RenderCommand(const std::string& inputName, const std::string& outputName,
                                     bool overwrite, Random& random,
                                     std::string* location = nullptr);

// The render of an already parsed command file once its output may be written.
std::optional<Failure> WriteRender(const ParsedFile& parsed, const std::string& inputName,
                                   const std::string& outputName, Random& random);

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

// One problem --check found: where (line and column count from 1; 0 when the problem
// belongs to no line) and today's message, with any hints for the lines after it.
struct Diagnostic {
    int line = 0;
    int column = 0;
    std::string text;
    std::vector<std::string> hints;
};

// Every problem in a command file that the format lets the reader go on after.
std::vector<Diagnostic> CheckCommandFile(const std::string& fileName, Random& random);
