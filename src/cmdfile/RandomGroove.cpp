#include "cmdfile/RandomGroove.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "util/Random.h"

namespace {

// Note lengths in two-column steps; 0 is one step of silence. A note never crosses a
// quarter-note boundary counted from the bar start, nor the bar end, so a line can never
// run past its end.
constexpr std::array<int, 11> kOnQuarter = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 4};
constexpr std::array<int, 12> kOnEighth = {0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2};
constexpr std::array<int, 9> kOffBeat = {0, 0, 0, 0, 0, 1, 1, 1, 1};

constexpr std::string_view kForbiddenFigures[] = {
    "+#+#+#+#",          // three one-step notes followed by a further note
    "      ",            // three steps of silence
    "+#######+#######",  // two four-step notes in a row
    "+###+###+###",      // two two-step notes followed by a longer note
};

template <std::size_t N>
int Draw(const std::array<int, N>& weights, Random& random) {
    return weights[random.Index(N)];
}

std::string MakeCandidate(int bars, int stepsPerBar, Random& random) {
    static constexpr std::string_view kLongestNote = "+#######";
    const int steps = bars * stepsPerBar;
    std::string line;
    line.reserve(static_cast<std::size_t>(steps) * 2);
    int position = 0;
    while (position < steps) {
        const int inBar = position % stepsPerBar;
        int length = 0;
        if (inBar % 4 == 0) {
            length = Draw(kOnQuarter, random);
        } else if (inBar % 4 == 2) {
            length = Draw(kOnEighth, random);
        } else {
            length = Draw(kOffBeat, random);
        }
        // Only a bar that is not a whole number of quarter notes ends inside a quarter.
        length = std::min(length, stepsPerBar - inBar);
        if (length == 0) {
            line += "  ";
            position += 1;
        } else {
            line += kLongestNote.substr(0, static_cast<std::size_t>(2 * length));
            position += length;
        }
    }
    return line;
}

bool HasForbiddenFigure(const std::string& line) {
    for (std::string_view figure : kForbiddenFigures) {
        if (line.find(figure) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

std::string MakeRandomGrooveLine(int bars, Random& random, const Metre& metre) {
    // One step is two columns; every bar holds a whole number of steps.
    const int stepsPerBar = std::max(1, metre.ColumnsPerBar() / 2);
    std::string line;
    do {
        line = MakeCandidate(bars, stepsPerBar, random);
    } while (HasForbiddenFigure(line));
    return line;
}
