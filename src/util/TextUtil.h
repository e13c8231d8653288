#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Line-based text files, whitespace folding and strict number reading shared by
// every subsystem. The number readers decide exactly when a command-file value is
// refused, so their acceptance rules are part of the file format.

using Bytes = std::vector<std::uint8_t>;

// Empties `lines`, then appends every line of the file without its line end. A final
// carriage return is removed (CR LF files read like LF files) and a UTF-8 byte-order
// mark at the very start is ignored. A file that cannot be opened gives no lines.
std::size_t ReadTextLines(const std::string& fileName, std::vector<std::string>& lines);

// The same splitting for text already in memory.
std::vector<std::string> SplitTextLines(std::string_view content);

// Writes every line followed by "\n" through WriteFileAtomically. False when the file
// cannot be written; the previous content is then untouched.
bool WriteTextLines(const std::vector<std::string>& lines, const std::string& fileName);

// Writes the whole content to a temporary file beside the target and renames it over
// the target, so a failed write never leaves a truncated file behind.
bool WriteFileAtomically(const std::string& fileName, std::string_view content);
bool WriteFileAtomically(const std::string& fileName, const Bytes& content);

// Reads a whole file as bytes; false when it cannot be opened.
bool ReadFileBytes(const std::string& fileName, Bytes& out);

// True when the file can be opened for reading.
bool FileExists(const std::string& fileName);

inline constexpr unsigned kStripLeading = 1;
inline constexpr unsigned kStripTrailing = 2;
inline constexpr unsigned kRemoveAll = 4;
inline constexpr unsigned kCollapse = 8;

// Folds the six standard whitespace characters by the option bits above; every
// surviving whitespace character becomes a plain space.
std::string NormaliseSpaces(std::string_view text, unsigned options);

// Every character of `delimiters` separates on its own. A piece followed by a
// separator is kept even when empty; the last piece only when it is not empty.
std::vector<std::string> SplitAny(std::string_view text, std::string_view delimiters);

// Decimal digits only, one leading "-" only when min < 0, 32-bit range, min..max
// inclusive. On refusal `out` is 0.
bool ParseInt(std::string_view text, int min, int max, int& out);

// Digits and at most one ".", one leading "-" only when min < 0.0, no exponent,
// min..max inclusive. On refusal `out` is 0.0.
bool ParseDouble(std::string_view text, double min, double max, double& out);

// The leading number of a text as the standard decimal conversion reads it: leading
// whitespace skipped, an optional sign, digits; the rest ignored. False when no digits
// can be read or the value does not fit in 32 bits.
bool ReadLeadingInt(std::string_view text, int& out);

// Local date and time as YYMMDDhhmmss.
std::string MakeTimestamp();

// Whitespace as the standard library's isspace sees it in the "C" locale.
inline bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
