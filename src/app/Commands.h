#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/Parse.h"
#include "midiimport/MidiImport.h"
#include "render/RenderDriver.h"
#include "util/FileSafety.h"
#include "util/Status.h"
#include "util/TextUtil.h"

class Random;

// One function per command: each reads its input, applies the file policy (an existing
// output only with -o, a safe write, the history write-back) in a fixed order of checks
// and writes what the subsystems return. Nothing means success.

// The file name that stands for standard input or standard output.
inline constexpr std::string_view kStandardStreamName = "-";

// Reads and parses a command file; status 1 when it cannot be read. With `lock` the file
// is read through it and stays locked until the lock goes, for a render that writes the
// history back.
Expected<ParsedFile> LoadCommandFile(const std::string& fileName, const ParseOptions& options,
                                     Random& random, LockedFile* lock = nullptr);

// vorlax <in> <out>: parse, refuse an existing output, render, write the melody file (with
// +AutoMelody), the MIDI file, and with "?" chords the command file's new history. A take
// carries its seed into the melody file's name too.
std::optional<Failure> RenderCommand(const std::string& inputName, const std::string& outputName,
                                     bool overwrite, Random& random,
                                     std::optional<std::uint64_t> takeSeed = std::nullopt);

// The render of an already parsed command file once its output may be written.
// `lock` is the command file as LoadCommandFile read it: when a "?" chord was replaced,
// the new history and the MIDI file are written together, and only while the command
// file is unchanged since it was read.
std::optional<Failure> WriteRender(const ParsedFile& parsed, const std::string& inputName,
                                   const std::string& outputName, Random& random,
                                   std::optional<std::uint64_t> takeSeed = std::nullopt,
                                   const LockedFile* lock = nullptr);

// The refusal of an existing MIDI output without -o, as a render words it.
std::optional<Failure> RefuseExistingRender(const std::string& outputName, bool overwrite);

// A render held in memory before anything is written: the events exactly as the MIDI
// file holds them and, with +AutoMelody, the melody file.
struct RenderTake {
    RenderedEvents rendered;
    // The name the melody file wants (empty without +AutoMelody); an existing file of
    // that name is never replaced, so the written one may carry a number.
    std::string melodyFileName;
};

// Renders a command file read from `inputName`, whose name the melody file takes.
RenderTake TakeRender(const ParsedFile& parsed, const std::string& inputName, Random& random,
                      std::optional<std::uint64_t> takeSeed = std::nullopt);

// Another file made from the same render, such as a picture or a sound. The content is
// viewed, not owned: it must outlive the write.
struct RenderExtra {
    std::string fileName;
    std::string_view content;
};

// Writes a render's files in their fixed order, stopping at the first failure: the
// melody file (with +AutoMelody, under a name no file has yet), the MIDI file (unless
// `midiName` is empty), the extras in order. After "?" chords were replaced, the command
// file's new history, the MIDI file and the extras are written together, all or none, and
// only while the command file is as `lock` read it. A history that could not be written
// back is refused before anything is written; a piece too long for a MIDI file is refused
// by the callers, before it is rendered (CheckPieceLength).
std::optional<Failure> WriteRenderFiles(const ParsedFile& parsed, const std::string& inputName,
                                        const RenderTake& take, const std::string& midiName,
                                        const std::vector<RenderExtra>& extras = {},
                                        const LockedFile* lock = nullptr);

// -rfg <out>
std::optional<Failure> FunkGrooveCommand(const std::string& outputName, bool overwrite,
                                         Random& random, const std::string& style = {});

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

// -m <midi> <out> [options]: with `append` an existing command file keeps everything
// before its music and takes the imported music after it. The import's messages go to
// standard error: the plain import's at once, what was left out and approximations once
// the file is written.
std::optional<Failure> ImportMidiCommand(const std::string& midiName, const std::string& outputName,
                                         bool append, const ImportOptions& options, Random& random);

// What -m reads and would write, with every check of ImportMidiCommand done, the
// plain import's messages shown and nothing written yet.
struct MidiImport {
    Bytes midi;                         // the MIDI file as read
    std::vector<std::string> lines;     // the command file to write
    std::vector<ImportedChord> chords;  // the chords found, in time order
    std::string diagnostics;            // for standard error once the file is written
    // An existing command file being updated stays locked until it is written back, and
    // keeps its line ends; a new file has none.
    std::unique_ptr<LockedFile> existing;
};

// Writes the command file of a prepared import under its lock.
std::optional<Failure> WriteImportedLines(const std::string& outputName, const MidiImport& import);
Expected<MidiImport> PrepareMidiImport(const std::string& midiName, const std::string& outputName,
                                       bool append, const ImportOptions& options, Random& random);

// -p "<parameter>" <file>: the file is parsed, edited, parsed again to check the value,
// and written back.
std::optional<Failure> SetParameterCommand(const std::string& parameterText,
                                           const std::string& fileName, Random& random);

// Every problem in a command file that the format lets the reader go on after, in the
// order of the file, each placed in it; one problem of line 0 when the file cannot be
// read.
std::vector<Failure> CheckCommandFile(const std::string& fileName);

// Writes the lines to a file, or for "-" to standard output in one piece.
std::optional<Failure> WriteOutputLines(const std::string& fileName,
                                        const std::vector<std::string>& lines);

// Standard input as one text, read on first use and kept: a second look at a command
// file read from "-" (the location of its refusal) sees the same lines. Read at most to
// the input size limit, which an endless stream reaches with kTooLarge.
struct StandardInput {
    FileResult result = FileResult::kOk;
    std::string text;
};
const StandardInput& ReadStandardInput();
