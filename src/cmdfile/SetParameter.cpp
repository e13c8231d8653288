#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/Hints.h"
#include "cmdfile/ParameterTable.h"
#include "cmdfile/Parse.h"
#include "util/TextUtil.h"

// Edits only the parameter's own line (or adds one before the music); the value is
// validated afterwards by parsing the edited lines, so nothing is checked here.
Expected<std::vector<std::string>> SetParameter(std::vector<std::string> lines,
                                                const ParsedFile& parsed,
                                                std::string_view parameterText) {
    std::vector<std::string> pieces = SplitAny(parameterText, "=");
    for (std::string& piece : pieces)
        piece = NormaliseSpaces(piece, kStripLeading | kStripTrailing);

    std::string name = pieces.empty() ? std::string() : pieces[0];
    if (!name.empty() && name.front() == '+') name.erase(0, 1);
    // The song's transposition is read with its form, so it has no row of the table.
    const bool transpose = name == "Transpose";
    const std::optional<int> number = transpose ? std::optional<int>(0) : FindParameter(name);
    if (!number) {
        Failure unknown{kStatusUnknownParameter, "Invalid command file parameter: +" + name};
        if (std::string hint = ParameterHint(name); !hint.empty()) {
            unknown.hints.push_back(std::move(hint));
        }
        return unknown;
    }

    const std::string value = pieces.size() >= 2 ? pieces[1] : std::string();
    std::string newLine = "+" + name + " = " + value;

    const std::size_t index = static_cast<std::size_t>(*number);
    int givenAt = index < parsed.parameterLines.size() ? parsed.parameterLines[index] : 0;
    if (transpose) givenAt = parsed.transposeLine;
    if (givenAt > 0 && static_cast<std::size_t>(givenAt) <= lines.size()) {
        lines[static_cast<std::size_t>(givenAt - 1)] = std::move(newLine);
        return lines;
    }
    // A parsed file always has music; should it not, the line goes at the end.
    std::size_t at = lines.size();
    const int firstMusicLine = parsed.music.firstMusicLine;
    if (firstMusicLine > 0 && static_cast<std::size_t>(firstMusicLine) <= lines.size()) {
        at = static_cast<std::size_t>(firstMusicLine - 1);
    }
    const auto where = std::next(lines.begin(), static_cast<std::ptrdiff_t>(at));
    lines.insert(where, {std::move(newLine), std::string()});
    return lines;
}
