#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/CommandFile.h"
#include "util/TextUtil.h"

// Edits only the parameter's own line (or adds one before the music); the value is
// validated afterwards by parsing the edited lines, so nothing is checked here.
Status CommandFile::SetParameter(std::vector<std::string>& editLines,
                                 std::string_view parameterText) {
    statusText = "We're golden!";
    std::vector<std::string> pieces = SplitAny(parameterText, "=");
    for (std::string& piece : pieces)
        piece = NormaliseSpaces(piece, kStripLeading | kStripTrailing);

    std::string name = pieces.empty() ? std::string() : pieces[0];
    if (!name.empty() && name.front() == '+') name.erase(0, 1);
    const std::optional<int> number = FindParameter(name);
    if (!number) return Fail(kStatusUnknownParameter, "Invalid command file parameter: +" + name);

    const std::string value = pieces.size() >= 2 ? pieces[1] : std::string();
    std::string newLine = "+" + name + " = " + value;

    const int givenAt = parameterLines[static_cast<std::size_t>(*number)];
    if (givenAt > 0 && static_cast<std::size_t>(givenAt) <= editLines.size()) {
        editLines[static_cast<std::size_t>(givenAt - 1)] = std::move(newLine);
        return kStatusOk;
    }
    // A parsed file always has music; should it not, the line goes at the end.
    std::size_t at = editLines.size();
    if (music.firstMusicLine > 0 &&
        static_cast<std::size_t>(music.firstMusicLine) <= editLines.size()) {
        at = static_cast<std::size_t>(music.firstMusicLine - 1);
    }
    const auto where = std::next(editLines.begin(), static_cast<std::ptrdiff_t>(at));
    editLines.insert(where, {std::move(newLine), std::string()});
    return kStatusOk;
}
