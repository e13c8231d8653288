/*
 * Checks the import's report of skipped MIDI messages. GroupedCount puts a comma before each group
 * of three digits, and LeftOutLines gives one line per nonzero kind, drum notes first and zero
 * counts left out.
 */
#include <gtest/gtest.h>

#include "midiimport/ImportReport.h"

TEST(ImportReport, CountsEachKindOnce) {
    const struct {
        std::size_t count;
        std::string text;
    } counts[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1204, "1,204"}, {1234567, "1,234,567"}};
    for (const auto& c : counts) EXPECT_EQ(GroupedCount(c.count), c.text);

    LeftOut leftOut;
    // Indices 1, 2 and 4 come out as control changes, program changes and pitch bends.
    leftOut.messages = {0, 1204, 1, 0, 2, 0};
    leftOut.drumNotes = 1;
    leftOut.sustainPedalUsed = true;
    EXPECT_EQ(LeftOutLines(leftOut),
              (std::vector<std::string>{
                  "Skipped 1 drum note (channel 10)",
                  "Skipped 1,204 control changes (sustain pedal used as note length)",
                  "Skipped 1 program change", "Skipped 2 pitch bends"}));
    EXPECT_TRUE(LeftOutLines({}).empty());
}
