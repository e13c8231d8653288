/*
 * Shared text helpers: splitting and joining lines, folding whitespace, reading numbers strictly,
 * measuring how far two strings differ, and making messages fit for a terminal. Each number reader
 * checks the characters itself before handing the whole text to ConvertWhole, so the accepted
 * syntax is decided here and not by the conversion. NormaliseSpaces wraps NormaliseSpacesInto,
 * which writes into a buffer sized to the input and cuts it to length once.
 */
#include "util/TextUtil.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <locale>
#include <sstream>

namespace {

// Also true for an empty text: ParseInt("-", negative min) passes this check and is refused by the
// conversion instead.
bool AllDigits(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The whole text as one number of the standard conversion, within min..max.
template <typename Number, typename... Format>
bool ConvertWhole(std::string_view text, Number min, Number max, Number& out, Format... format) {
    Number value{};
    const char* first = text.data();
    const char* last = first + text.size();
    // The requires-expression takes from_chars when the library has an overload for Number with
    // these format arguments, and the stream otherwise.
    if constexpr (requires { std::from_chars(first, last, value, format...); }) {
        const auto [end, error] = std::from_chars(first, last, value, format...);
        if (error != std::errc() || end != last) return false;
    } else {
        // Standard libraries without a floating-point from_chars (LLVM's before 17): the
        // classic locale's reading, whatever locale the program runs in.
        std::istringstream in{std::string(text)};
        in.imbue(std::locale::classic());
        in >> value;
        if (in.fail() || in.peek() != std::char_traits<char>::eof()) return false;
    }
    // out is written only after every check passes; the public readers zero it beforehand, so a
    // refusal leaves 0.
    if (value < min || value > max) return false;
    out = value;
    return true;
}

}  // namespace

std::vector<std::string> SplitTextLines(std::string_view content) {
    std::vector<std::string> lines;
    // Sized once: a file of short lines would otherwise hold two copies while it grows.
    lines.reserve(static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n')) + 1);
    std::size_t start = 0;
    if (content.substr(0, 3) == "\xEF\xBB\xBF") start = 3;
    // The loop stops once start reaches the end, so a final line feed adds no empty line: "a\nb\n"
    // gives two lines, "a\n\nb" three, and empty content none.
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = content.size();
        std::size_t lineEnd = end;
        // Only the single carriage return right before the line end is removed, also on a last
        // line without a line feed; any others stay in the text.
        if (lineEnd > start && content[lineEnd - 1] == '\r') --lineEnd;
        lines.emplace_back(content.substr(start, lineEnd - start));
        start = last ? end : end + 1;
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::size_t size = 0;
    // Sizes are summed first so the result is allocated once; an empty list gives an empty string.
    for (const std::string& line : lines) size += line.size() + 1;
    std::string content;
    content.reserve(size);
    for (const std::string& line : lines) {
        content += line;
        content += '\n';
    }
    return content;
}

namespace {

template <typename Item, typename Append>
std::string JoinItems(const std::vector<Item>& items, Append append) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += ", ";
        append(text, items[i]);
    }
    return text;
}

}  // namespace

std::string JoinWithCommas(const std::vector<std::string>& items) {
    return JoinItems(items, [](std::string& text, const std::string& item) { text += item; });
}

std::string JoinNumbers(const std::vector<int>& numbers) {
    return JoinItems(numbers, [](std::string& text, int n) { text += std::to_string(n); });
}

std::string NormaliseSpaces(std::string_view text, unsigned options) {
    std::string result;
    NormaliseSpacesInto(text, options, result);
    return result;
}

void NormaliseSpacesInto(std::string_view text, unsigned options, std::string& result) {
    const bool removeAll = (options & kRemoveAll) != 0;
    // kRemoveAll overrides the leading and collapse options; kStripTrailing is still read below,
    // though nothing remains for it to strip.
    const bool stripLeading = !removeAll && (options & kStripLeading) != 0;
    const bool collapse = !removeAll && (options & kCollapse) != 0;
    // Written through a pointer and cut to length at the end: every line of a command
    // file passes through here, and appending character by character costs a length
    // check and a terminator each time.
    result.resize(text.size());
    char* const begin = result.data();
    char* out = begin;
    bool seenOther = false;
    bool lastWasSpace = false;
    if (removeAll || (!stripLeading && !collapse)) {
        // The two forms the parser asks of every line, without a branch per character:
        // megabytes of music lines pass through here.
        // The blanks IsSpace knows, as bits of the character codes up to the space.
        constexpr std::uint64_t kBlanks = 0x1'0000'3E00ULL;
        const auto blank = [](char c) {
            const auto code = static_cast<unsigned char>(c);
            return code <= ' ' && ((kBlanks >> code) & 1U) != 0;
        };
        if (removeAll) {
            for (const char c : text) {
                *out = c;
                // Every character is written, but out moves only past non-blanks, so the next
                // character overwrites a blank.
                out += blank(c) ? 0 : 1;
            }
        } else {
            for (const char c : text) *out++ = blank(c) ? ' ' : c;
        }
        text = {};
    }
    // With kStripLeading | kCollapse, "  a \t b " becomes "a b "; kStripTrailing would then drop
    // the last space.
    for (const char c : text) {
        if (IsSpace(c)) {
            if (removeAll) continue;
            if (stripLeading && !seenOther) continue;
            if (collapse && lastWasSpace) continue;
            *out++ = ' ';
            lastWasSpace = true;
        } else {
            *out++ = c;
            seenOther = true;
            lastWasSpace = false;
        }
    }
    if ((options & kStripTrailing) != 0) {
        while (out != begin && out[-1] == ' ') --out;
    }
    result.resize(static_cast<std::size_t>(out - begin));
}

std::vector<std::string> SplitAny(std::string_view text, std::string_view delimiters) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "a,,b," with delimiter "," gives "a", "", "b": the empty middle piece stays, and nothing
        // follows the last comma.
        if (delimiters.find(text[i]) != std::string_view::npos) {
            pieces.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < text.size()) pieces.emplace_back(text.substr(start));
    return pieces;
}

bool ParseInt(std::string_view text, int min, int max, int& out) {
    out = 0;
    if (text.empty()) return false;
    std::string_view digits = text;
    // A minus is allowed only when the range admits negatives, and a plus never, since AllDigits
    // refuses it.
    if (min < 0 && digits.front() == '-') digits.remove_prefix(1);
    // The whole text, sign included, goes to the conversion; a value beyond 32 bits such as
    // "99999999999" fails there as out of range.
    return AllDigits(digits) && ConvertWhole(text, min, max, out);
}

bool ParseDouble(std::string_view text, double min, double max, double& out) {
    out = 0.0;
    if (text.empty()) return false;
    std::string_view body = text;
    if (min < 0.0 && body.front() == '-') body.remove_prefix(1);
    int points = 0;
    for (char c : body) {
        if (c == '.') {
            ++points;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    // "-", "." and "1.2.3" are refused here, while ".5" and "5." pass this check and are left to
    // the fixed-format conversion.
    if (points > 1 || body.empty() || body == ".") return false;
    return ConvertWhole(text, min, max, out, std::chars_format::fixed);
}

bool ReadLeadingInt(std::string_view text, int& out) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    std::size_t start = i;
    // A plus sign is stepped over because from_chars refuses one, while a minus stays inside the
    // converted range: " +42abc" reads 42.
    if (i < text.size() && text[i] == '+')
        start = ++i;
    else if (i < text.size() && text[i] == '-')
        ++i;
    std::size_t digitsStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digitsStart) return false;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + i, value);
    if (error != std::errc() || end != text.data() + i) return false;
    out = value;
    return true;
}

std::string MakeTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // Each field is zero-padded to two digits and the year is taken modulo 100, giving a
    // twelve-character result.
    std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02d",
                  (local.tm_year + 1900 - 2000) % 100, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::size_t EditDistance(std::string_view a, std::string_view b, bool ignoreCase) {
    const auto fold = [ignoreCase](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // Only ASCII A to Z are folded, so other bytes, including each byte of a multi-byte
        // character, compare exactly.
        return ignoreCase && byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + ('a' - 'A')) : c;
    };
    // One row of the distance table, reused: before row[j] is overwritten, diagonal holds the
    // previous row's value at j-1. "cat" and "cut" give 1, one substitution.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const std::size_t change = fold(a[i - 1]) == fold(b[j - 1]) ? 0 : 1;
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + change});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::size_t CommonSubsequenceLength(std::string_view a, std::string_view b) {
    // Same rolling row as EditDistance: "abc" and "acb" give 2, the length of "ab" or "ac".
    std::vector<std::size_t> row(b.size() + 1, 0);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = 0;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = a[i - 1] == b[j - 1] ? diagonal + 1 : std::max(row[j], row[j - 1]);
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string ShownText(std::string_view message) {
    constexpr std::string_view kHex = "0123456789abcdef";
    std::string shown;
    shown.reserve(std::min(message.size(), kMaxShownLineBytes * 4) + 16);
    std::size_t lineBytes = 0;
    bool cut = false;
    const auto escape = [&](unsigned char byte) {
        shown += "\\x";
        shown += kHex[byte >> 4];
        shown += kHex[byte & 0xF];
    };
    for (std::size_t i = 0; i < message.size(); ++i) {
        const auto byte = static_cast<unsigned char>(message[i]);
        if (byte == '\n') {
            shown += '\n';
            lineBytes = 0;
            cut = false;
            continue;
        }
        if (cut) continue;
        // A continuation byte never starts what is cut off, so a character stays whole.
        if (lineBytes >= kMaxShownLineBytes && (byte & 0xC0) != 0x80) {
            shown += "...";
            cut = true;
            continue;
        }
        // lineBytes counts input bytes, not shown ones: escapes can make a shown line up to four
        // times longer than the limit.
        ++lineBytes;
        if (byte < 0x20 || byte == 0x7F) {
            escape(byte);
        } else if (byte == 0xC2 && i + 1 < message.size() &&
                   static_cast<unsigned char>(message[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(message[i + 1]) <= 0x9F) {
            // U+0080..U+009F: terminals read them as the 8-bit forms of escape sequences.
            escape(byte);
            // ++i consumes the second byte of the pair, and lineBytes counts the pair as one.
            escape(static_cast<unsigned char>(message[++i]));
        } else {
            shown += static_cast<char>(byte);
        }
    }
    return shown;
}

std::optional<std::uint64_t> ParseSeed(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::uint64_t seed = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seed);
    // Digits beyond 2^64-1, such as twenty nines, fail here as out of range.
    if (error != std::errc() || stop != end) return std::nullopt;
    return seed;
}
