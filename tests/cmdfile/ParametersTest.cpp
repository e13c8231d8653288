/*
 * Checks the defaults of a fresh Parameters and that parsing the same lines with the same seed
 * twice gives identical results. It also checks that the 68-entry parameter table maps names and
 * numbers both ways at fixed positions.
 */
#include <gtest/gtest.h>

#include "cmdfile/ParameterTable.h"
#include "cmdfile/Parse.h"
#include "cmdfile/ParseSupport.h"
#include "util/Random.h"

TEST(Parameters, HoldEveryDefault) {
    const Parameters p;
    EXPECT_EQ(p.TrackName, "Made by VORLAX");
    EXPECT_EQ(p.TransposeThreshold, 48);
    EXPECT_EQ(p.AutoChordsNumBars, 4);
    EXPECT_EQ(p.AutoChordsShortNoteBiasPercent, 35);
    EXPECT_EQ(p.AutoRhythmConsecutiveNoteChancePercentage, 25);
    EXPECT_EQ(p.FunkStrumVelDeclineIncrement, 5);
    EXPECT_EQ(p.arpStepTicks, 48);
    EXPECT_FLOAT_EQ(p.arpGate, 0.5f);
    EXPECT_EQ(p.ArpTime, 8);
    EXPECT_EQ(p.Velocity, 80);
    EXPECT_EQ(p.OctaveRegister, "3");
    EXPECT_DOUBLE_EQ(p.FunkStrumUpStrokeAttenuation, 1.0);
    EXPECT_EQ(p.AutoChordsMajorChordBias, "22, 42, 32");
    EXPECT_EQ(p.AutoChordsMinorChordBias, "22, 42, 32");
    EXPECT_EQ(p.AutoRhythmNoteLenBias, "0, 0, 4, 8, 4, 2");
    EXPECT_EQ(p.AutoRhythmGapLenBias, "0, 0, 0, 4, 8, 1");
    EXPECT_EQ(p.outputRuler, "$ . . . | . . . | . . . | . . . ");
    EXPECT_EQ(p.SYS_RCRHistoryCount, 0);
    EXPECT_EQ(p.Program, -1);
    EXPECT_TRUE(p.RandomChordReplacementKey.empty());
    // maj, 7, maj7, 9, maj9, add9, sus2, 7sus2, sus4, 7sus4, m, m7, m9, madd9, dim, dim7,
    // m7b5, and 5, which is never drawn.
    const ChordTypeWeights weights = {1000, 100,  10,  10, 10, 80, 15, 15, 10,
                                      10,   1000, 100, 10, 10, 0,  1,  1,  0};
    EXPECT_EQ(p.chordTypeWeights, weights);
}

// Both parses get seed 7, so the drawn replacement for ?C and the RandomGroove strikes must come
// out the same; +Velocity=90 sets baseVelocity.
TEST(ParseCommandFile, ParsingTheSameLinesTwiceGivesTheSameFile) {
    const std::vector<std::string> lines = {"+RandomChordReplacementKey=Am",
                                            "+Velocity=90",
                                            "$ . . . | . . . | . . . | . . . ",
                                            "RandomGroove",
                                            "?C",
                                            "M: 1, 2"};
    const parsetest::Parsed first = parsetest::Parse(lines, {}, 7);
    const parsetest::Parsed second = parsetest::Parse(lines, {}, 7);
    ASSERT_EQ(first.status, 0) << first.statusText;
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.lines, first.lines);
    EXPECT_EQ(parsetest::NoteLines(second.music), parsetest::NoteLines(first.music));
    EXPECT_EQ(parsetest::ChordNames(second.music), parsetest::ChordNames(first.music));
    EXPECT_EQ(second.parameterLines, first.parameterLines);
    EXPECT_EQ(second.params.baseVelocity, 90);
    // parameterLines keeps one entry per parameter, 68 in all.
    EXPECT_EQ(std::vector<int>(68, 0).size(), first.parameterLines.size());
}

// The numbers are fixed, so reordering the table fails here. Numbers 51 to 67 are the 17
// AutoChords_CTV rows, one per drawn chord type; the never-drawn 5 has a weight slot but no row.
TEST(ParameterTable, NamesRoundTripAndChordTypeWeightsFollowTheOwnRows) {
    ASSERT_EQ(kParameterCount, 68u);
    for (int number = 0; number < 68; ++number) {
        EXPECT_EQ(FindParameter(ParameterName(number)), number);
    }
    EXPECT_EQ(ParameterName(0), "AllMelodyNotes");
    EXPECT_EQ(ParameterName(30), "WriteOldRuler");
    EXPECT_EQ(ParameterName(31), "SYS_RCRHistoryCount");
    EXPECT_EQ(ParameterName(32), "Program");
    EXPECT_EQ(ParameterName(33), "Seed");
    EXPECT_EQ(ParameterName(34), "TimeSignature");
    EXPECT_EQ(ParameterName(35), "Tempo");
    EXPECT_EQ(ParameterName(36), "Voicing");
    EXPECT_EQ(ParameterName(37), "Bass");
    EXPECT_EQ(ParameterName(42), "Style");
    EXPECT_EQ(ParameterName(48), "DrumsVelocity");
    EXPECT_EQ(ParameterName(49), "ChordMarkers");
    EXPECT_EQ(ParameterName(50), "Spelling");
    EXPECT_EQ(ParameterName(51), "AutoChords_CTV_maj");
    EXPECT_EQ(ParameterName(67), "AutoChords_CTV_m7b5");
    // Lookup matches exact names only: a lower-case name, an empty name or the unlisted chord type
    // 5 gives no number.
    EXPECT_FALSE(FindParameter("velocity").has_value());
    EXPECT_FALSE(FindParameter("").has_value());
    EXPECT_FALSE(FindParameter("AutoChords_CTV_5").has_value());
}
