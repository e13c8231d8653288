#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// From project(VERSION) in CMakeLists.txt.
inline constexpr std::string_view kProgramVersion = VORLAX_VERSION;

// Process exit codes: success (also -v and a wizard ended by the user), an operation
// that failed, and a command line of the wrong form.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// What the program is run with beyond the command itself.
struct ProgramOptions {
    // Every draw of the run comes from one engine seeded with this; a fresh seed from
    // the platform's non-deterministic source when none is given.
    std::optional<std::uint64_t> seed;
    // --takes: how many takes a render or generator writes; 0 for the one plain output.
    int takes = 0;
};

// Chooses one operation from the argument list (element 0 is the program name), runs
// it and returns the process exit code. Diagnostics go to standard error; standard output carries
// only what was asked for (the usage for --help, the version, data written to "-").
int RunProgram(const std::vector<std::string>& args, const ProgramOptions& options = {});

// Error beep, then "\nERROR! " + text + "\n\n".
void ShowError(std::string_view text);

// Banner and usage text.
void ShowUsage(std::ostream& out);

// One BEL byte on standard error, only when it is a terminal, so that piped output
// never carries it.
void Beep();
