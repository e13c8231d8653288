#include "app/FilePolicy.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace {

std::string TemporaryNameFor(const std::string& fileName) {
    std::random_device device;
    return fileName + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(device() % 1000000);
}

Failure WriteFailed(std::string_view fileName) {
    std::string text = "Unable to write output file: ";
    text += fileName;
    return Failure{kStatusWriteFailed, std::move(text)};
}

}  // namespace

std::optional<std::vector<std::string>> ReadTextFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    return SplitTextLines(content);
}

std::optional<Bytes> ReadBinaryFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& fileName) {
    std::ifstream in(fileName);
    return static_cast<bool>(in);
}

std::optional<Failure> RefuseExistingOutput(const std::string& fileName, bool overwrite,
                                            std::string_view example, std::string_view action) {
    if (overwrite || !FileExists(fileName)) return std::nullopt;
    std::string text = "Output file already exists. Use the -o switch to ";
    text += action;
    text += ", eg:\n";
    text += example;
    return Failure{kStatusOutputExists, std::move(text)};
}

bool SameFile(const std::string& first, const std::string& second) {
    return first == second;
}

bool ResolveToSamePath(const std::string& first, const std::string& second) {
    if (first == second) return true;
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
    std::error_code error;
    std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    if (folder.empty()) folder = ".";
    if (!std::filesystem::is_directory(fileName, error) &&
        std::filesystem::is_directory(folder, error) && access(folder.c_str(), W_OK) == 0) {
        return std::nullopt;
    }
    return WriteFailed(fileName);
}

std::optional<Failure> WriteAtomically(const std::string& fileName, std::string_view content) {
    const std::string temporary = TemporaryNameFor(fileName);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return WriteFailed(fileName);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.flush();
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            return WriteFailed(fileName);
        }
    }
    if (std::rename(temporary.c_str(), fileName.c_str()) != 0) {
        std::remove(temporary.c_str());
        return WriteFailed(fileName);
    }
    return std::nullopt;
}

std::optional<Failure> WriteAtomically(const std::string& fileName, const Bytes& content) {
    return WriteAtomically(
        fileName, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

std::optional<Failure> WriteLinesAtomically(const std::string& fileName,
                                            const std::vector<std::string>& lines) {
    return WriteAtomically(fileName, JoinLines(lines));
}
