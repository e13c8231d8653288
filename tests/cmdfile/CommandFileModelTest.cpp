/*
 * Checks that a freshly constructed CommandFile starts with empty text, no music and the default
 * Parameters. It also checks that constructing one advances the global random engine, and that the
 * parameter table maps names and numbers both ways.
 */
#include <gtest/gtest.h>

#include "cmdfile/CommandFile.h"
#include "util/Random.h"

// The chord-type weights are compared as one 17-entry array, so a change of order or count in the
// defaults fails here as well as a changed value.
TEST(CommandFileModel, FreshFileHoldsEveryDefault) {
    const CommandFile file("song.txt");
    const Parameters& p = file.params;
    EXPECT_EQ(file.fileName, "song.txt");
    EXPECT_TRUE(file.lines.empty());
    EXPECT_TRUE(file.statusText.empty());
    EXPECT_EQ(file.music.firstMusicLine, 0);
    EXPECT_EQ(file.parameterLines, std::vector<int>(50, 0));
    EXPECT_EQ(p.TrackName, "Made by VORLAX");
    EXPECT_EQ(p.TransposeThreshold, 48);
    EXPECT_EQ(p.AutoChordsNumBars, 4);
    EXPECT_EQ(p.AutoChordsShortNoteBiasPercent, 35);
    EXPECT_EQ(p.AutoRhythmConsecutiveNoteChancePercentage, 25);
    EXPECT_EQ(p.FunkStrumVelDeclineIncrement, 5);
    EXPECT_EQ(p.arpStepTicks, 48);
    EXPECT_FLOAT_EQ(p.ArpGatePercent, 0.5f);
    EXPECT_EQ(p.ArpTime, 8);
    EXPECT_EQ(p.Velocity, 80);
    EXPECT_EQ(p.OctaveRegister, "3");
    EXPECT_DOUBLE_EQ(p.FunkStrumUpStrokeAttenuation, 1.0);
    EXPECT_EQ(p.AutoChordsMajorChordBias, "22, 42, 32");
    EXPECT_EQ(p.AutoChordsMinorChordBias, "22, 42, 32");
    EXPECT_EQ(p.AutoRhythmNoteLenBias, "0, 0, 4, 8, 4, 2");
    EXPECT_EQ(p.AutoRhythmGapLenBias, "0, 0, 0, 4, 8, 1");
    EXPECT_EQ(p.outputRuler, "$ . . . | . . . | . . . | . . . ");
    EXPECT_EQ(p.oldRuler, "[......|.......|.......|.......]");
    EXPECT_EQ(p.SYS_RCRHistoryCount, 0);
    EXPECT_EQ(p.Program, -1);
    EXPECT_FALSE(file.autoChordsMode);
    EXPECT_FALSE(file.replacementActive);
    const std::array<std::int32_t, 17> weights = {1000, 100, 10, 10, 10, 80, 15, 15, 10,
                                                  10,   1000, 100, 10, 10, 0,  1,  1};
    EXPECT_EQ(p.chordTypeWeights, weights);
}

// Seeding first gives a known starting state; each of the two constructions must then leave the
// global engine in a state different from the one it found.
TEST(CommandFileModel, ConstructionReseedsTheGlobalEngine) {
    GlobalRandom().seed(5489);
    const auto before = GlobalRandom();
    CommandFile first("");
    const auto afterFirst = GlobalRandom();
    CommandFile second("");
    EXPECT_NE(afterFirst, before);
    EXPECT_NE(GlobalRandom(), afterFirst);
}

// Numbers 0 to 49 must each survive a trip through ParameterName and FindParameter; lookup is by
// exact name, so a lower-case spelling or an empty name finds nothing.
TEST(ParameterTable, NamesRoundTripAndFollowTheFixedNumbering) {
    for (int number = 0; number < 50; ++number) {
        EXPECT_EQ(FindParameter(ParameterName(number)), number);
    }
    EXPECT_EQ(ParameterName(0), "AllMelodyNotes");
    EXPECT_EQ(ParameterName(47), "WriteOldRuler");
    EXPECT_EQ(ParameterName(48), "SYS_RCRHistoryCount");
    EXPECT_EQ(ParameterName(49), "Program");
    EXPECT_FALSE(FindParameter("velocity").has_value());
    EXPECT_FALSE(FindParameter("").has_value());
    // The parser's name order visits every parameter once.
    std::vector<int> seen(50, 0);
    // Counting per number catches both a duplicate and a missing entry, since any count other than
    // 1 fails the comparison.
    for (int number : kParserNameOrder) ++seen[static_cast<std::size_t>(number)];
    EXPECT_EQ(seen, std::vector<int>(50, 1));
}
