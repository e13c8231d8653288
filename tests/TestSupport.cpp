/*
 * Runs the built program through the shell and collects what it prints, and supplies the file,
 * directory and MIDI helpers the tests share. Every run goes through RunCommand, which builds one
 * shell command with each word single-quoted. It feeds standard input from a file and sends
 * standard error to another file, both inside a scratch TempDir removed when the run returns, and
 * reads standard output through the pipe. The public Run functions differ only in the prefix put
 * before the program and in which program runs.
 */
#include "TestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>

#include "ReadOnlyFolder.h"

namespace testsupport {

namespace {

// Wraps the text in single quotes, inside which the shell takes every character literally; each
// single quote inside becomes '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// Runs `program` behind `prefix` (a command that runs its arguments, or nothing).
RunResult RunCommand(const std::string& prefix, const std::string& program,
                     const std::vector<std::string>& args, const std::string& workDir,
                     const std::string& input) {
    // Standard input and standard error pass through files in this scratch directory, which is
    // removed only when the function returns, after both have been read.
    TempDir scratch;
    const std::string inputFile = scratch.File("stdin.txt");
    WriteFile(inputFile, input);
    std::string command;
    // The cd is joined with &&, so the program does not run at all if the folder cannot be
    // entered.
    if (!workDir.empty()) {
        command += "cd ";
        command += ShellQuote(workDir);
        command += " && ";
    }
    // The prefix goes in unquoted so that its own words stay separate; when not empty it must end
    // with a space.
    command += prefix;
    command += ShellQuote(program);
    for (const std::string& arg : args) {
        command += ' ';
        command += ShellQuote(arg);
    }
    command += " < ";
    command += ShellQuote(inputFile);
    const std::string errorFile = scratch.File("stderr.txt");
    command += " 2>";
    command += ShellQuote(errorFile);
    RunResult result;
    // The pipe carries only standard output, since standard error was redirected to errorFile
    // above.
    FILE* pipe = popen(command.c_str(), "r");
    // If the shell cannot be started, the result keeps exitCode -1 with empty out and err.
    if (pipe == nullptr) return result;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, count);
    const int status = pclose(pipe);
    // A program ended by a signal, such as a crash, reports -1 rather than an exit code.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = ReadFile(errorFile);
    return result;
}

}  // namespace

RunResult RunVorlax(const std::vector<std::string>& args, const std::string& workDir,
                    const std::string& input) {
    return RunCommand("", VORLAX_EXE, args, workDir, input);
}

RunResult RunVorlaxWithEnvironment(const std::string& settings,
                                   const std::vector<std::string>& args,
                                   const std::string& workDir) {
    // The settings go in unquoted, so each NAME=value word reaches env exactly as written.
    return RunCommand("env " + settings + " ", VORLAX_EXE, args, workDir, "");
}

RunResult RunProgramCopy(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workDir) {
    return RunCommand("", program, args, workDir, "");
}

RunResult RunVorlaxWithReadOnlyFolder(const std::filesystem::path& folder,
                                      const std::vector<std::string>& args,
                                      const std::string& workDir, const std::string& input) {
    namespace fs = std::filesystem;
    // The effective user id decides: a root process ignores the folder's mode, so the run is
    // handed to uid and gid 65534 with no supplementary groups.
    const bool root = geteuid() == 0;
    fs::permissions(folder,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    if (root) {
        // The other-user read and execute bits let the unprivileged run still list and enter the
        // folder.
        fs::permissions(folder, fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
    }
    const RunResult result =
        RunCommand(root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "", VORLAX_EXE,
                   args, workDir, input);
    // Only the owner's write bit is added back; the group and other write bits removed above, and
    // any bits added for root, stay as they are.
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    return result;
}

TempDir::TempDir() {
    std::random_device device;
    // Two draws from random_device are joined into the name, so separate TempDirs get different
    // folders.
    path_ = std::filesystem::temp_directory_path() /
            ("vorlax_test_" + std::to_string(device()) + std::to_string(device()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // The error_code form of remove_all reports failure instead of throwing, which a destructor
    // must not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& fileName, const std::string& content) {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string ReadFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ErrorText(const std::string& message) {
    return "\nERROR! " + message + "\n\n";
}

std::string WithoutLocation(const std::string& err) {
    // Matches only at the end of the text: the blank line after the message, then optionally a
    // "FILE:LINE:COLUMN: here" line and a "did you mean ...?" line. "\nERROR! x\n\nsong.txt:3:5:
    // here\n" becomes "\nERROR! x\n\n", which equals ErrorText("x").
    static const std::regex kLocation(
        R"(\n\n([^\n]*:[0-9]+:[0-9]+: here\n)?(did you mean [^\n]*\?\n)?$)");
    return std::regex_replace(err, kLocation, "\n\n");
}

std::set<std::string> FileNames(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::string ExamplePath(const std::string& name) {
    return std::string(VORLAX_SOURCE_DIR) + "/examples/" + name;
}

Metas MetaEvents(const std::string& midi, std::uint8_t type, int track) {
    Metas found;
    // A MIDI header chunk is 14 bytes: tag, 4-byte length and 6 data bytes. Every chunk after it
    // has an 8-byte head, the tag and a big-endian length, which length32 reads.
    std::size_t at = 14;  // past the header chunk
    const auto length32 = [&](std::size_t from) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            value = (value << 8) | static_cast<std::uint8_t>(midi[from + i]);
        }
        return value;
    };
    // Skips whole track chunks by their lengths; running off the end stops the loop early.
    for (int skipped = 0; skipped < track && at + 8 <= midi.size(); ++skipped) {
        at += 8 + length32(at + 4);
    }
    // A track index past the last chunk gives an empty list.
    if (at + 8 > midi.size()) return found;
    const std::size_t end = at + 8 + length32(at + 4);
    at += 8;
    std::uint32_t tick = 0;
    // Reads a variable-length number: seven bits per byte, a set top bit meaning more follow, so
    // 0x81 0x00 is 128. It never reads past the chunk's end.
    const auto number = [&] {
        std::uint32_t value = 0;
        while (at < end) {
            const auto byte = static_cast<std::uint8_t>(midi[at++]);
            value = (value << 7) | (byte & 0x7Fu);
            if ((byte & 0x80u) == 0) break;
        }
        return value;
    };
    while (at < end) {
        // Delta times add up to each event's absolute tick.
        tick += number();
        const auto status = static_cast<std::uint8_t>(midi[at++]);
        if (status == 0xFF) {
            const auto kind = static_cast<std::uint8_t>(midi[at++]);
            const std::uint32_t length = number();
            // A meta event is 0xFF, its kind, a variable-length size and that many data bytes;
            // only events of the wanted kind are kept, with their tick.
            if (kind == type) found.emplace_back(tick, midi.substr(at, length));
            at += length;
        } else {
            // Program-change events (0xC0 to 0xCF) carry one data byte; every other channel event
            // is taken as carrying two.
            at += (status & 0xF0) == 0xC0 ? 1 : 2;
        }
    }
    return found;
}

}  // namespace testsupport
