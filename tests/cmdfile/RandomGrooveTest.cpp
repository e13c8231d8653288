/*
 * Checks MakeRandomGrooveLine, which draws a rhythm line of 32 columns a bar from a seeded Random,
 * against the shape every drawn line must have: whole two-column steps, no note going on across a
 * quarter, none of a set of figures, and at least one note start. It also checks that two draws in
 * a row from one generator differ.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "cmdfile/RandomGroove.h"
#include "util/Random.h"

namespace {

// Substrings that no drawn line may hold anywhere, whatever their offset.
constexpr std::string_view kForbiddenFigures[] = {"+#+#+#+#", "      ", "+#######+#######",
                                                  "+###+###+###"};

// Every two-column step is a rest, a note start or a note going on, and a note never
// goes on across a quarter note (eight columns).
void ExpectWellFormed(const std::string& line, int bars) {
    ASSERT_EQ(line.size(), static_cast<std::size_t>(32 * bars)) << line;
    for (std::size_t column = 0; column < line.size(); column += 2) {
        const std::string_view step = std::string_view(line).substr(column, 2);
        EXPECT_TRUE(step == "  " || step == "+#" || step == "##") << line << " at " << column;
        if (column % 8 == 0) {
            EXPECT_NE(step, "##") << line << " crosses a quarter at " << column;
        }
    }
    for (std::string_view figure : kForbiddenFigures) {
        EXPECT_EQ(line.find(figure), std::string::npos) << line << " holds \"" << figure << "\"";
    }
    // A line made only of rests would pass the step checks, so at least one note start is
    // required.
    EXPECT_NE(line.find('+'), std::string::npos) << line;
}

}  // namespace

TEST(MakeRandomGrooveLine, DrawsWellFormedLinesForEveryBarCount) {
    for (int bars = 1; bars <= 4; ++bars) {
        // Seeding with the bar count makes each of the 4 × 500 draws repeatable.
        Random random(static_cast<std::uint32_t>(bars));
        for (int draw = 0; draw < 500; ++draw) {
            ExpectWellFormed(MakeRandomGrooveLine(bars, random), bars);
        }
    }
}

TEST(MakeRandomGrooveLine, DrawsIndependentLinesInARow) {
    Random random(11);
    const std::string first = MakeRandomGrooveLine(4, random);
    EXPECT_NE(MakeRandomGrooveLine(4, random), first);
}
