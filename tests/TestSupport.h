#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "util/TextUtil.h"

namespace testsupport {

// What a run of build/vorlax printed and returned.
struct RunResult {
    std::string out;  // standard output
    std::string err;  // standard error
    int exitCode = -1;
};

// Runs the built program with the arguments (each quoted for the shell), in
// `workDir` when it is not empty, feeding `input` to its standard input.
RunResult RunVorlax(const std::vector<std::string>& args, const std::string& workDir = "",
                    const std::string& input = "");

// RunVorlax with environment settings before it ("NAME=value ...", each word safe for
// the shell as it stands).
RunResult RunVorlaxWithEnvironment(const std::string& settings,
                                   const std::vector<std::string>& args,
                                   const std::string& workDir = "");

// Runs a copy of the built program kept elsewhere, as RunVorlax does.
RunResult RunProgramCopy(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workDir);

// A fresh, empty directory that is removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Absolute path of a file inside the directory.
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

void WriteFile(const std::string& fileName, const std::string& content);
std::string ReadFile(const std::string& fileName);

// What ShowError prints for `message`.
std::string ErrorText(const std::string& message);

// Standard error without the lines a render adds after a message: "FILE:LINE:COLUMN: here"
// when the message names no line, and a "did you mean" hint.
std::string WithoutLocation(const std::string& err);

// The names of the files in a directory, to see that nothing was left behind.
std::set<std::string> FileNames(const TempDir& dir);

// A bundled example's path.
std::string ExamplePath(const std::string& name);

// (tick, data) of each meta event of `type` in track `track` (0 the first) of a file as
// this program writes it (no running status).
using Metas = std::vector<std::pair<std::uint32_t, std::string>>;
Metas MetaEvents(const std::string& midi, std::uint8_t type, int track = 0);

}  // namespace testsupport
