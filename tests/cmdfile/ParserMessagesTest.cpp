/*
 * Runs RunVorlax with -p on a temporary command file for each way the parser can refuse input.
 * Each run checks the exact error text on standard error, an exit code of 1, and that the file on
 * disk still holds exactly what was written. The cases cover the range message of each parameter,
 * the messages for lines and whole files, and a missing input file. Each case builds its own
 * TempDir, so no file carries over from one case to the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"

// Every refusal of the parser as a user meets it: a small command file tried with -p.
// The first parse shows the message, and the file stays as it was.

namespace {

using namespace testsupport;
using Lines = std::vector<std::string>;

// Four groups of eight columns, 32 in all, make one bar.
const std::string kRulerLine = "$ . . . | . . . | . . . | . . . ";
// Strikes at columns 1, 5, 9 and 17: four pluses, matching the four chords that WithMusic appends.
const std::string kFourStrikes = "+###+###+#######+###############";

Lines WithMusic(Lines head) {
    head.insert(head.end(), {kRulerLine, kFourStrikes, "C, Am, F, G"});
    return head;
}

struct MessageCase {
    Lines lines;
    std::string message;
};

// Each case writes its lines to song.txt in a fresh directory and runs the program on it. The
// joined content is streamed into each failed expectation so the failing row can be identified.
void ExpectShown(const MessageCase& c) {
    TempDir dir;
    const std::string name = dir.File("song.txt");
    const std::string content = JoinLines(c.lines);
    WriteFile(name, content);
    const auto result = RunVorlax({"-p", "+Velocity=80", name});
    // The message is framed by a leading newline, an "ERROR! " prefix and a trailing blank line.
    EXPECT_EQ(result.err, "\nERROR! " + c.message + "\n\n") << content;
    EXPECT_EQ(result.exitCode, 1) << content;
    // A refused parse must leave the input file unchanged.
    EXPECT_EQ(ReadFile(name), content);
}

}  // namespace

// Several value forms are refused for the integer weights: "x", "-1", "1.5", "1e3", "+1" and
// "200000". For the chord-bias parameters, four numbers give only the first message line. A sum of
// 101, as in 50+50+1, adds the second line about 100%.
TEST(ParserMessages, ShowsEveryParameterMessage) {
    const MessageCase cases[] = {
        {WithMusic({"+AllMelodyNotes=2"}), "Invalid +AllMelodyNotes value (valid: 0 or 1)."},
        {WithMusic({"+Arpeggiator=14"}), "Invalid +Arpeggiator value (range 0-13)."},
        {WithMusic({"+ArpGatePercent=0"}), "Invalid +ArpGatePercent value (range 1-200)."},
        {WithMusic({"+ArpOctaveSteps=-7"}), "Invalid +ArpOctaveSteps value (range -6 to 6)."},
        {WithMusic({"+ArpTime=64"}), "Invalid +ArpTime value (Valid: 1, 2, 4, 8, 16, 32)."},
        {WithMusic({"+AutoChords_CTV_7=100001"}),
         "Invalid +AutoChords_CTV_7 value (range 0-100000)."},
        {WithMusic({"+AutoChords_CTV_7sus2=x"}),
         "Invalid +AutoChords_CTV_7sus2 value (range 0-100000)."},
        {WithMusic({"+AutoChords_CTV_7sus4=-1"}),
         "Invalid +AutoChords_CTV_7sus4 value (range 0-100000)."},
        {WithMusic({"+AutoChords_CTV_9=1.5"}), "Invalid +AutoChords_CTV_9 value (range 0-100000)."},
        {WithMusic({"+AutoChords_CTV_add9=1e3"}),
         "Invalid +AutoChords_CTV_add9 value (range 0-100000)."},
        {WithMusic({"+AutoChords_CTV_dim=+1"}),
         "Invalid +AutoChords_CTV_dim value (range 0-100000)."},
        {WithMusic({"+AutoChords_CTV_dim7=200000"}),
         "Invalid +AutoChords_CTV_dim7 value (range 0-100000)."},
        {WithMusic({"+AutoChords_CTV_m7=a"}), "Invalid +AutoChords_CTV_m7 value (range 0-100000)."},
        {WithMusic({"+AutoChords_CTV_m7b5=a"}),
         "Invalid +AutoChords_CTV_m7b5 value (range 0-100000)."},
        {WithMusic({"+AutoChords_CTV_m9=a"}), "Invalid +AutoChords_CTV_m9 value (range 0-100000)."},
        {WithMusic({"+AutoChords_CTV_madd9=a"}),
         "Invalid +AutoChords_CTV_madd9 value (range 0-100000)."},
        {WithMusic({"+AutoChords_CTV_maj=a"}),
         "Invalid +AutoChords_CTV_maj value (range 0-100000)."},
        {WithMusic({"+AutoChords_CTV_maj7=a"}),
         "Invalid +AutoChords_CTV_maj7 value (range 0-100000)."},
        {WithMusic({"+AutoChords_CTV_maj9=a"}),
         "Invalid +AutoChords_CTV_maj9 value (range 0-100000)."},
        {WithMusic({"+AutoChords_CTV_min=a"}),
         "Invalid +AutoChords_CTV_min value (range 0-100000)."},
        {WithMusic({"+AutoChords_CTV_sus2=a"}),
         "Invalid +AutoChords_CTV_sus2 value (range 0-100000)."},
        {WithMusic({"+AutoChords_CTV_sus4=a"}),
         "Invalid +AutoChords_CTV_sus4 value (range 0-100000)."},
        {WithMusic({"+AutoChordsMajorChordBias=1,2,3,4"}),
         "Invalid +_sAutoChordsMajorChordBias parameter."},
        {WithMusic({"+AutoChordsMajorChordBias=50,50,1"}),
         "Invalid +_sAutoChordsMajorChordBias parameter.\nThe 3 values must not exceed 100%"},
        {WithMusic({"+AutoChordsMinorChordBias=a,b,c"}),
         "Invalid +_sAutoChordsMinorChordBias parameter."},
        {WithMusic({"+AutoChordsMinorChordBias=0,0,101"}),
         "Invalid +_sAutoChordsMinorChordBias parameter.\nThe 3 values must not exceed 100%"},
        {WithMusic({"+AutoChordsNumBars=6"}),
         "Invalid +AutoChordsNumBars value (valid: 2, 4, 8 or 16)."},
        {WithMusic({"+AutoChordsShortNoteBiasPercent=101"}),
         "Invalid +AutoChordsShortNoteBiasPercent value (range 0-100)."},
        {WithMusic({"+AutoMelody=yes"}), "Invalid +AutoMelody value (valid: 0 or 1)."},
        {WithMusic({"+AutoMelodyDontUsePentatonic=-1"}),
         "Invalid +AutoMelodyDontUsePentatonic value (valid: 0 or 1)."},
        {WithMusic({"+AutoRhythmConsecutiveNoteChancePercentage=101"}),
         "Invalid +AutoRhythmConsecutiveNoteChancePercentage value (range 0-100)."},
        {WithMusic({"+AutoRhythmGapLenBias=0,0,0,4,8"}),
         "Invalid +AutoRhythmGapLenBias parameter."},
        {WithMusic({"+AutoRhythmNoteLenBias=0,0,4,8,4,2000"}),
         "Invalid +AutoRhythmNoteLenBias parameter."},
        {WithMusic({"+BassNote=2"}), "Invalid +BassNote value (valid: 0 or 1)."},
        {WithMusic({"+FunkStrum=7"}), "Invalid +FunkStrum value (range 0-6)."},
        {WithMusic({"+FunkStrumUpStrokeAttenuation=1.01"}),
         "Invalid +FunkStrumUpStrokeAttenuation value (range 0.1 - 1.0)."},
        {WithMusic({"+FunkStrumVelDeclineIncrement=21"}),
         "Invalid +FunkStrumVelDeclineIncrement value (range 0-20)."},
        {WithMusic({"+ModalInterchangeChancePercentage=101"}),
         "Invalid +ModalInterchangeChancePercentage value (range 0-100)."},
        {WithMusic({"+NoteStagger=33"}), "Invalid +NoteStagger value (range -32 to 32)."},
        {WithMusic({"+OctaveRegister=8"}), "Invalid +OctaveRegister value (range 0-7)."},
        {WithMusic({"+RandNoteEndOffset=33"}), "Invalid +RandNoteEndOffset value (range 0-32)."},
        {WithMusic({"+RandNoteOffsetTrim=2"}),
         "Invalid +RandNoteOffsetTrim value (valid: 0 or 1)."},
        {WithMusic({"+RandNoteStartOffset=33"}),
         "Invalid +RandNoteStartOffset value (range 0-32)."},
        {WithMusic({"+RandVelVariation=128"}), "Invalid +RandVelVariation value (range 0-127)."},
        {WithMusic({"+RootNoteOnly=2"}), "Invalid +RootNoteOnly value (valid: 0 or 1)."},
        {WithMusic({"+TransposeThreshold=49"}), "Invalid +TransposeThreshold value (range 0-48)."},
        {WithMusic({"+Velocity=0"}), "Invalid +Velocity value (range 1-127)."},
        {WithMusic({"+WriteOldRuler=2"}), "Invalid +WriteOldRuler value (valid: 0 or 1)."},
        {WithMusic({"+SYS_RCRHistoryCount=10001"}),
         "Invalid +SYS_RCRHistoryCount value (range 0-10000)."},
    };
    // EXPECT rather than ASSERT inside ExpectShown lets every case run even after one fails.
    for (const MessageCase& c : cases) ExpectShown(c);
}

TEST(ParserMessages, ShowsEveryLineAndFileMessage) {
    // Five rulers make 160 columns, which is five bars, one more than the four allowed per line.
    const std::string fiveBars = kRulerLine + kRulerLine + kRulerLine + kRulerLine + kRulerLine;
    // Two message forms appear: most messages start with a "Line n: " label, while the
    // comment-block messages end with "(line n)" instead. Whole-file refusals carry no line at
    // all.
    const MessageCase cases[] = {
        {WithMusic({"# song", "+Velocity"}), "Line 2: Value not supplied for +Velocity"},
        {{kRulerLine, kFourStrikes, "C, Am, F"},
         "Number of chords does not match number of notes. (Check your + signs.)"},
        {WithMusic({"+Shuffle=60"}), "Invalid command file parameter: +Shuffle"},
        {{kRulerLine, "+##x"},
         "Illegal character in Note Positions line 2.\nValid characters: +, # and space."},
        {{"", kRulerLine, kFourStrikes + "#", "C, Am, F, G"},
         "Line 3: Too long - must not exceed length of ruler line."},
        {{kRulerLine + "$ . .", kFourStrikes, "C, Am, F, G"}, "Line 1: Invalid ruler line."},
        {{kRulerLine, "+###+###", "C, G", "M: 0, 2, seven"}, "Line 4: Invalid melody value: seven"},
        {{kRulerLine, kFourStrikes, "C, Am, F, Gx"}, "Line 3: Invalid/blank chord name: Gx"},
        {WithMusic({"+###"}),
         "Line 1: Stray Note Position line? Should be preceded by a ruler line."},
        {WithMusic({"Velocity=80"}), "Line 1: Invalid line."},
        {{kRulerLine}, "No valid chords specified."},
        {{fiveBars, kFourStrikes, "C, Am, F, G"}, "Line 1: Maximum of 4 bars per line."},
        {WithMusic({"# intro", "text (# comment"}),
         "Illegal text before start of comment block (line 2)"},
        {WithMusic({"(#", "comment #) text"}), "Illegal text after end of comment block (line 2)"},
        {WithMusic({"+Velocity=80", "", "+Velocity=90"}),
         "Line 3: Parameter '+Velocity' already specified at line 1."},
        {{kRulerLine, kFourStrikes, "C, Am, F, G", "+Velocity=90"},
         "Line 4: No parameters allowed after start of music data."},
        {{"# no music", "+Velocity=90"}, "You have not specified any music data."},
    };
    // Each row runs the program again on a fresh file, so one row's output cannot leak into the
    // next.
    for (const MessageCase& c : cases) ExpectShown(c);
}

TEST(ParserMessages, ShowsMissingFile) {
    TempDir dir;
    // The path is given but never created, so opening it fails before any parsing.
    const auto result = RunVorlax({"-p", "+Velocity=80", dir.File("missing.txt")});
    // After the error block, a separate note line names the path that could not be read.
    EXPECT_EQ(result.err, "\nERROR! Unable to open input file.\n\nnote: cannot read '" +
                              dir.File("missing.txt") + "': no such file\n");
    // A missing file gives the same exit code as a parse refusal.
    EXPECT_EQ(result.exitCode, 1);
}
