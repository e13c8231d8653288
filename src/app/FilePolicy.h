#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/FileSafety.h"
#include "util/Status.h"
#include "util/TextUtil.h"

// How the commands word what the file layer (util/FileSafety) reports, and the checks
// before an output is written. No command touches a file any other way.

// The whole content of an input file, or "Unable to open input file." (status 1); a file
// over the size limit is refused with its own message before it is read.
std::optional<Failure> ReadInputFile(const std::string& fileName, std::string& content);

// The failure for a read of an input that did not succeed (kOk gives nothing).
std::optional<Failure> InputFailure(FileResult result);

// The bytes as text, for the writes that take text.
std::string_view AsText(const Bytes& bytes);

// Command files with more lines are refused: every line costs memory of its own however
// short it is, and no piece needs anywhere near so many.
inline constexpr std::size_t kMaxCommandFileLines = 2'000'000;

// The lines of a command file's content (SplitTextLines), or "Input file is too large: the
// limit is 2000000 lines." (status 1).
Expected<std::vector<std::string>> CommandFileLines(std::string_view content);

// The lines of a text file (SplitTextLines); nothing when it cannot be read.
std::optional<std::vector<std::string>> ReadTextFile(const std::string& fileName);

// The bytes of a file; nothing when it cannot be read.
std::optional<Bytes> ReadBinaryFile(const std::string& fileName);

// True when something exists under the name (decided without opening it).
bool FileExists(const std::string& fileName);

// Up to `size` first bytes of a regular file, to tell what it is; empty for anything else.
Bytes ReadFileHead(const std::string& fileName, std::size_t size);

inline constexpr std::string_view kCannotOpenInput = "Unable to open input file.";

// Why a file cannot be read, for the note after "Unable to open input file.": "cannot
// read 'song.txt': no such file", "... is a folder", "... permission denied". Empty when
// the file reads.
std::string UnreadableFileNote(const std::string& fileName);

// Whether an output may be written: without "-o" an existing file (OutputNeedsOverwrite)
// is refused with status 33, "Output file already exists. Use the -o switch to <action>,
// eg:" and `example`.
std::optional<Failure> RefuseExistingOutput(const std::string& fileName, bool overwrite,
                                            std::string_view example,
                                            std::string_view action = "overwrite");

// True when writing `output` would destroy `input`: the same name or the same file on disk.
bool SameInputAndOutput(const std::string& input, const std::string& output);

// "Input and output filenames must not be the same.": an output names a file the
// operation reads. A command-line error, so the run ends with exit status 2.
Failure InputIsOutput();

// "Unable to write output file: <name>", status 13.
Failure WriteFailed(std::string_view fileName);

// The failure a WriteReport stands for, nothing for kOk. `fileName` is the output named
// when the report names none, and for kChanged the command file that changed during the
// run (the message then names where VORLAX's version of it was kept).
std::optional<Failure> WriteFailure(const WriteReport& report, std::string_view fileName);

// True when the two names resolve to the same path ("a.svg" and "./a.svg"), whether or
// not the file exists yet, or name the same file on disk.
bool ResolveToSamePath(const std::string& first, const std::string& second);

// Whether an output can be put in place, asked before anything is written: refused with
// the failure a write would give when a folder stands in its place, or its folder is
// missing or not writable.
std::optional<Failure> RefuseUnwritableOutput(const std::string& fileName);

// Writes the whole content safely (WriteFileSafely); on failure the previous content is
// untouched and the failure says "Unable to write output file: ".
std::optional<Failure> WriteAtomically(const std::string& fileName, std::string_view content,
                                       const LockedFile* guard = nullptr);
std::optional<Failure> WriteAtomically(const std::string& fileName, const Bytes& content);
std::optional<Failure> WriteLinesAtomically(const std::string& fileName,
                                            const std::vector<std::string>& lines);
