/*
 * Turns file reads and writes into `Failure` values with the messages the commands show.
 * Whole-file reads go through `ReadWholeFile` and are mapped by `InputFailure`, while command
 * files are also capped by line count before splitting. Writes all funnel into the
 * `WriteAtomically` overload that calls `WriteFileSafely` and maps its report with `WriteFailure`.
 * The remaining helpers inspect paths to explain an unreadable input, peek at a file's first
 * bytes, and tell whether two names are one file.
 */
#include "app/FilePolicy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

// A view over the bytes without copying, so it is valid only while `bytes` lives and is unchanged.
std::string_view AsText(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::optional<Failure> InputFailure(FileResult result) {
    switch (result) {
        case FileResult::kOk:
            return std::nullopt;
        case FileResult::kTooLarge:
            // Integer division gives whole megabytes: a limit of 10485760 bytes shows as "10 MB".
            return Failure{kStatusCannotOpenInput,
                           "Input file is too large: the limit is " +
                               std::to_string(kMaxInputBytes / (1024 * 1024)) + " MB."};
        // Every other result gets the generic text, which `ShowFollowUp` in Dispatch matches in
        // order to add a note on why the file could not be read.
        default:
            return Failure{kStatusCannotOpenInput, std::string(kCannotOpenInput)};
    }
}

std::optional<Failure> ReadInputFile(const std::string& fileName, std::string& content) {
    return InputFailure(ReadWholeFile(fileName, content));
}

Expected<std::vector<std::string>> CommandFileLines(std::string_view content) {
    // Counts lines before splitting, so an oversized file is refused without building the vector:
    // "a\nb" and "a\nb\n" count 2, and empty content counts 0.
    std::size_t count = static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n'));
    if (!content.empty() && content.back() != '\n') ++count;
    if (count > kMaxCommandFileLines) {
        return Failure{kStatusCannotOpenInput, "Input file is too large: the limit is " +
                                                   std::to_string(kMaxCommandFileLines) +
                                                   " lines."};
    }
    return SplitTextLines(content);
}

std::optional<std::vector<std::string>> ReadTextFile(const std::string& fileName) {
    std::string content;
    // Any failure, size limit included, becomes nullopt, so callers cannot tell the reason.
    if (ReadWholeFile(fileName, content) != FileResult::kOk) return std::nullopt;
    return SplitTextLines(content);
}

std::optional<Bytes> ReadBinaryFile(const std::string& fileName) {
    std::string content;
    if (ReadWholeFile(fileName, content) != FileResult::kOk) return std::nullopt;
    return Bytes(content.begin(), content.end());
}

std::string UnreadableFileNote(const std::string& fileName) {
    std::string reason;
    switch (InspectPath(fileName)) {
        case PathKind::kMissing:
            reason = "no such file";
            break;
        case PathKind::kDanglingLink:
            reason = "a link to a file that does not exist";
            break;
        case PathKind::kDirectory:
            reason = "it is a folder";
            break;
        case PathKind::kSpecial:
            reason = "it is no regular file (a device, pipe or socket)";
            break;
        case PathKind::kRegular: {
            // The path is regular, so opening it is the only way to learn the reason; a successful
            // open returns an empty note, which callers skip.
            const int descriptor = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
            if (descriptor >= 0) {
                ::close(descriptor);
                return {};
            }
            // `errno` is read straight after the failed open, before `close` or another call can
            // change it.
            reason = errno == EACCES ? "permission denied" : std::strerror(errno);
            break;
        }
    }
    return "cannot read '" + fileName + "': " + reason;
}

Bytes ReadFileHead(const std::string& fileName, std::size_t size) {
    // Only regular files are opened, with O_NONBLOCK as well, so a FIFO or device never blocks the
    // caller. A single `read` may return fewer than `size` bytes.
    if (InspectPath(fileName) != PathKind::kRegular) return {};
    const int descriptor = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return {};
    Bytes head(size);
    const ssize_t got = ::read(descriptor, head.data(), size);
    ::close(descriptor);
    // A read error (-1) or an empty file both leave an empty head.
    head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return head;
}

bool FileExists(const std::string& fileName) {
    // Folders, devices and dangling links all count as existing; only a missing path does not.
    return InspectPath(fileName) != PathKind::kMissing;
}

std::optional<Failure> RefuseExistingOutput(const std::string& fileName, bool overwrite,
                                            std::string_view example, std::string_view action) {
    if (overwrite || !OutputNeedsOverwrite(fileName)) return std::nullopt;
    std::string text = "Output file already exists. Use the -o switch to ";
    text += action;
    text += ", eg:\n";
    text += example;
    return Failure{kStatusOutputExists, std::move(text)};
}

bool SameInputAndOutput(const std::string& input, const std::string& output) {
    return input == output || SameFileOnDisk(input, output);
}

bool ResolveToSamePath(const std::string& first, const std::string& second) {
    // The cheap check comes first. Paths are then made absolute and weakly canonical, so
    // "x/../b.txt" matches "b.txt" even before the file exists. Any resolution error answers
    // false.
    if (SameInputAndOutput(first, second)) return true;
    std::error_code error;
    const auto resolve = [&error](const std::string& name) {
        return std::filesystem::weakly_canonical(std::filesystem::absolute(name, error), error);
    };
    const std::filesystem::path left = resolve(first);
    if (error) return false;
    const std::filesystem::path right = resolve(second);
    return !error && left == right;
}

std::optional<Failure> RefuseUnwritableOutput(const std::string& fileName) {
    if (CheckWritable(fileName) == FileResult::kOk) return std::nullopt;
    return WriteFailed(fileName);
}

Failure InputIsOutput() {
    return Failure{kStatusOutputIsInput, "Input and output filenames must not be the same."};
}

Failure WriteFailed(std::string_view fileName) {
    std::string text = "Unable to write output file: ";
    text += fileName;
    return Failure{kStatusWriteFailed, std::move(text)};
}

std::optional<Failure> WriteFailure(const WriteReport& report, std::string_view fileName) {
    switch (report.result) {
        case FileResult::kOk:
            return std::nullopt;
        // The target changed under the lock, so the write stops and the message names where the
        // program's content was kept instead.
        case FileResult::kChanged: {
            std::string text(fileName);
            text += " was changed while VORLAX was working on it, so nothing was written. ";
            text += "VORLAX's version of it is kept as ";
            text += report.keptPath;
            text += ".";
            return Failure{kStatusWriteFailed, std::move(text)};
        }
        default:
            // `failedPath`, when set, names the file that actually failed, in place of the
            // requested name.
            return WriteFailed(report.failedPath.empty() ? fileName
                                                         : std::string_view(report.failedPath));
    }
}

std::optional<Failure> WriteAtomically(const std::string& fileName, std::string_view content,
                                       const LockedFile* guard) {
    return WriteFailure(WriteFileSafely(fileName, content, guard), fileName);
}

std::optional<Failure> WriteAtomically(const std::string& fileName, const Bytes& content) {
    return WriteAtomically(fileName, AsText(content));
}

std::optional<Failure> WriteLinesAtomically(const std::string& fileName,
                                            const std::vector<std::string>& lines) {
    return WriteAtomically(fileName, JoinLines(lines));
}
