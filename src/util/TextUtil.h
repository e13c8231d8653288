#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Lines of text, whitespace folding and strict number reading shared by every
// subsystem. The number readers decide exactly when a command-file value is
// refused, so their acceptance rules are part of the file format.

using Bytes = std::vector<std::uint8_t>;

// The lines of a text without their line ends. A final carriage return is removed (CR LF
// text reads like LF text) and a UTF-8 byte-order mark at the very start is ignored.
std::vector<std::string> SplitTextLines(std::string_view content);

// Every line followed by "\n".
std::string JoinLines(const std::vector<std::string>& lines);

// The items separated by ", ".
std::string JoinWithCommas(const std::vector<std::string>& items);
std::string JoinNumbers(const std::vector<int>& numbers);

inline constexpr unsigned kStripLeading = 1;
inline constexpr unsigned kStripTrailing = 2;
inline constexpr unsigned kRemoveAll = 4;
inline constexpr unsigned kCollapse = 8;

// Folds the six standard whitespace characters by the option bits above; every
// surviving whitespace character becomes a plain space.
std::string NormaliseSpaces(std::string_view text, unsigned options);
// The same into `result`, whose storage is reused: for a caller that folds line after
// line. `text` must not lie in `result`.
void NormaliseSpacesInto(std::string_view text, unsigned options, std::string& result);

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

// The entity XML text needs in place of `c` ("&amp;", "&lt;", "&gt;", "&quot;"), or an
// empty view for a character that stands as itself.
constexpr std::string_view XmlEntity(char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        default:
            return {};
    }
}

// The fewest single-character insertions, deletions and substitutions that turn one text
// into the other, byte by byte; letters compared without case when asked.
std::size_t EditDistance(std::string_view a, std::string_view b, bool ignoreCase = false);

// Length of the longest sequence of bytes both texts hold in the same order.
std::size_t CommonSubsequenceLength(std::string_view a, std::string_view b);

// The longest line of a message shown whole; a longer one (a user's 10 MB chord name)
// is cut there and ends in "...".
inline constexpr std::size_t kMaxShownLineBytes = 1000;

// A message as it may reach a terminal: every control character but the line feed, and
// the UTF-8 C1 controls, written as a visible escape ("\x1b"), so that text from a
// user's file can neither retitle nor clear the terminal; each line at most
// kMaxShownLineBytes long, cut on a character boundary.
std::string ShownText(std::string_view message);

// Local date and time as YYMMDDhhmmss.
std::string MakeTimestamp();

// Whitespace as the standard library's isspace sees it in the "C" locale.
inline bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A seed as written: decimal digits only, 0..2^64-1.
std::optional<std::uint64_t> ParseSeed(std::string_view text);
