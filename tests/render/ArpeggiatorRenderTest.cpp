/*
 * Renders short command files end to end, through the parser and RenderEvents, and compares the
 * resulting note rows with exact expected lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdfile/Parse.h"
#include "cmdfile/ParseSupport.h"
#include "render/RenderDriver.h"
#include "render/RenderTestSupport.h"
#include "util/Random.h"

namespace {

using rendertest::Row;

// EXPECT_EQ, not ASSERT, so a refused file is reported but the rows are still returned; seed 1
// keeps the render repeatable.
std::vector<Row> Render(const std::vector<std::string>& lines) {
    const parsetest::Parsed file = parsetest::Parse(lines);
    EXPECT_EQ(file.status, 0) << file.statusText;
    Random random(1);
    return rendertest::Rows(RenderEvents(file, random).events);
}

TEST(ArpeggiatedRender, PlaysTheChordAsEighthNotesFromStrikeToRelease) {
    const struct {
        const char* octaveSteps;
        int fourthKey;
    } cases[] = {{"0", 60}, {"1", 72}, {"-1", 36}};
    for (const auto& c : cases) {
        // The 16-character strike spans 192 ticks, giving four eighth steps of 48 ticks, each
        // sounding 24 ticks; the fourth step returns to the root moved by the octave pass (72 for
        // 1, 36 for -1).
        const std::vector<Row> expected = {{0, 60, true, 80},
                                           {24, 60, false, 80},
                                           {48, 64, true, 80},
                                           {72, 64, false, 80},
                                           {96, 67, true, 80},
                                           {120, 67, false, 80},
                                           {144, c.fourthKey, true, 80},
                                           {168, c.fourthKey, false, 80}};
        EXPECT_EQ(Render({"+Arpeggiator = 1", std::string("+ArpOctaveSteps = ") + c.octaveSteps,
                          std::string(kRuler), "+###############", "C"}),
                  expected)
            << rendertest::Describe(expected) << "octave steps " << c.octaveSteps;
    }
}

// Mode 5 with ArpTime 4 steps every 96 ticks; the melody note E (64) replaces the C chord as a
// one-note strike, and the G chord, held from 192 to 288, has room for a single step only.
TEST(ArpeggiatedRender, TakesAWrittenMelodyNoteAsAOneNoteStrike) {
    // Quarter-note steps: the melody note E repeats on both steps of its half note; the
    // G chord after it is released before its second step and sounds its first note only.
    EXPECT_EQ(Render({"+Arpeggiator = 5", "+ArpTime = 4", std::string(kRuler),
                      "+###############+#######", "C, G", "M: 4, -1"}),
              (std::vector<Row>{{0, 64, true, 80},
                                {48, 64, false, 80},
                                {96, 64, true, 80},
                                {144, 64, false, 80},
                                {192, 67, true, 80},
                                {240, 67, false, 80}}));
}

}  // namespace
