/*
 * Checks two import helpers by their output: LayOutBars turns timed chord spans into text blocks
 * (a bar heading, a ruler, a strike line and chord names), and SafeTrackName cleans a track name
 * for a +TrackName line. The second SafeTrackName test writes the cleaned name into a small
 * command file and parses it back, so the cleaning and the reader's comment rules are checked
 * together.
 */
#include <gtest/gtest.h>

#include "cmdfile/Grid.h"
#include "cmdfile/Parse.h"
#include "midiimport/MidiImport.h"
#include "util/Random.h"

TEST(LayOutBars, WritesBlocksOfFourBarsFromBarOne) {
    const auto span = [](std::uint32_t start, std::uint32_t end, int root) {
        ChordSpan chord;
        chord.start = start;
        chord.end = end;
        chord.chord = ChordLabel{root, 0, root};
        return chord;
    };
    ChordSpan rest;
    rest.start = 2304;
    rest.end = 4608;
    // One bar of ruler is 32 columns, and a bar is 384 ticks, so each column is 12 ticks. C from
    // tick 96 starts after 8 blanks and lasts (384 - 96) / 12 = 24 columns.
    const std::string ruler = "$ . . . | . . . | . . . | . . . ";
    // F sounds from bar 2 into bar 5 and is struck again there; bars 7 to 10 are silent.
    const std::vector<ChordSpan> spans = {span(96, 384, 0), span(384, 1632, 5), span(1632, 2304, 7),
                                          rest, span(4608, 4992, 0)};
    // F is held past tick 1536, where bar 5 begins, so it is struck again as '+' at the head of
    // the second block and named in both blocks. A block lying wholly inside the rest gets no
    // strike line and reads Rest. The last block shows only bar 13.
    const std::vector<std::string> expected = {
        "# bars 1-4",
        ruler + ruler + ruler + ruler,
        "        "
        "+#######################+#################################################################"
        "##############################",
        "C, F",
        "# bars 5-8",
        ruler + ruler + ruler + ruler,
        "+#######+#######################################################                          "
        "                                      ",
        "F, G",
        "# bars 9-12: silent",
        ruler + ruler + ruler + ruler,
        "Rest",
        "# bar 13",
        ruler,
        "+###############################",
        "C",
    };
    EXPECT_EQ(LayOutBars(spans), expected);
    // A span list holding only a rest lays out to no lines at all.
    EXPECT_TRUE(LayOutBars({rest}).empty());
}

TEST(SafeTrackName, KeepsWhatAParameterLineCanHold) {
    const struct {
        std::string name;
        std::string safe;
    } cases[] = {
        {"Night Drive", "Night Drive"},
        {"  two   blanks  ", "two blanks"},
        {"a=b", "a b"},
        {"My (#1) Song", "My (1) Song"},
        {"tab\there\nand line", "tab here and line"},
        {"Caf\xE9", "Caf\xC3\xA9"},  // Latin-1 read as such
        {"Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"\x01\x02", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SafeTrackName(c.name), c.safe) << c.name;
}

// A name made safe reads back from its +TrackName line as itself: the reader looks for
// comment marks with the blanks taken out, and "=" ends a value.
TEST(SafeTrackName, ReadsBackFromItsParameterLine) {
    const std::string names[] = {"Song ( #1)", "x #)",      "x # )", "a=b=c",
                                 "( # ( # #)", "#)",        "(   #", "Tab\t(\t#",
                                 "end #",      "# ) start", "((##))"};
    for (const std::string& name : names) {
        const std::string safe = SafeTrackName(name);
        Random random(1);
        const Expected<ParsedFile> read = ParseCommandFile(
            std::vector<std::string>{"+TrackName=" + safe, "", std::string(kRuler), "+", "C"}, {},
            random);
        ASSERT_TRUE(read) << name << ": " << read.error().text;
        EXPECT_EQ(read->params.TrackName, safe) << name;
    }
}
