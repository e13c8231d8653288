#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/Status.h"
#include "util/TextUtil.h"

// Everything the commands do to the file system, in one place: reading inputs, the
// checks before an output is written, and the writing itself.

// The lines of a text file (SplitTextLines); nothing when it cannot be opened.
std::optional<std::vector<std::string>> ReadTextFile(const std::string& fileName);

// The bytes of a file; nothing when it cannot be opened.
std::optional<Bytes> ReadBinaryFile(const std::string& fileName);

// True when the file can be opened for reading.
bool FileExists(const std::string& fileName);

// Whether an output may be written: without "-o" an existing file is refused with status
// 33, "Output file already exists. Use the -o switch to <action>, eg:" and `example`.
std::optional<Failure> RefuseExistingOutput(const std::string& fileName, bool overwrite,
                                            std::string_view example,
                                            std::string_view action = "overwrite");

// True when the two names denote the same file, so writing one would destroy the other.
bool SameFile(const std::string& first, const std::string& second);

// True when the two names resolve to the same path ("a.svg" and "./a.svg"), whether or
// not the file exists yet.
bool ResolveToSamePath(const std::string& first, const std::string& second);

// Whether an output can be renamed into place, asked before anything is written: refused
// with the failure a write would give when a folder stands in its place, or its folder
// is missing or not writable.
std::optional<Failure> RefuseUnwritableOutput(const std::string& fileName);

// Writes the whole content to a temporary file beside the target and renames it over
// the target, so a failed write never leaves a truncated file behind. On failure the
// previous content is untouched and the failure says "Unable to write output file: ".
std::optional<Failure> WriteAtomically(const std::string& fileName, std::string_view content);
std::optional<Failure> WriteAtomically(const std::string& fileName, const Bytes& content);
std::optional<Failure> WriteLinesAtomically(const std::string& fileName,
                                            const std::vector<std::string>& lines);
