/*
 * End-to-end tests of the interactive mode started with -w. RunVorlax runs the program in a given
 * working folder with scripted standard input and returns its output, error text and exit code.
 * Expected output is built from the menu, the form titles and question lines as Ask draws them, so
 * each expectation reads as the screens in order. Written command files are compared with
 * CommandFileLines, which fills in the answered values and appends music blocks built by Block.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"

using namespace testsupport;

namespace {

// Drawn at start and again after every form, which is why each expected output ends with it.
const std::string kMainMenu =
    "\nMain Menu\n\n"
    "   1. Create VORLAX Command File\n"
    "   2. Create MIDI File\n"
    "\nChoose a menu option (/q to quit): ";

const std::string kCommandFormTitle =
    "\nCreate VORLAX Command File\n\n      (To quit the form enter /q)\n\n";
const std::string kMidiFormTitle = "\nCreate MIDI File\n\n      (To quit the form enter /q)\n\n";
// Shown after a form finishes. The program then takes one more input line before drawing the menu
// again, which is why several inputs carry an extra newline after the confirming y.
const std::string kPressAnyKey = "\n      Press any key to return to the menu";
const std::string kCreated = "\n      Creating VORLAX file...completed.\n";

// A question as drawn with its current answer.
std::string Ask(int number, const std::string& text, const std::string& answer) {
    // For example, Ask(2, "Overwrite file if it already exists", "N") gives three spaces, "2. ",
    // the text, " <N>", a question mark and a space. An empty answer drops the angle brackets, as
    // question 9 shows.
    std::string line = "   " + std::to_string(number) + ". " + text;
    if (!answer.empty()) line += " <" + answer + ">";
    return line + "? ";
}

// The command-file questions as drawn with their default answers.
const std::string kQ1 = Ask(1, "Name of output file", "vxc.txt");
const std::string kQ2 = Ask(2, "Overwrite file if it already exists", "N");
const std::string kQ3 = Ask(3, "Chord progression", "C, Am, F, G");
const std::string kQ4 = Ask(4, "Extra bass note", "N");
const std::string kQ5 = Ask(5, "Randomized velocity", "Y");
const std::string kQ6 = Ask(6, "Offset note positions", "Y");
// Questions 7 to 9 are kept together because few tests draw them apart. The tempo default shows as
// none, and the final question has no default.
const std::string kQ7 = Ask(7, "Time signature", "4/4") +
                        Ask(8, "Tempo in beats a minute", "none") +
                        Ask(9, "Are you ready to create the file", "");
const std::string kAllQuestions = kQ1 + kQ2 + kQ3 + kQ4 + kQ5 + kQ6 + kQ7;

// Menu item 1, then Enter for every default and "y" to confirm.
const std::string kAcceptDefaults = "1\n\n\n\n\n\n\n\n\ny\n";

// The file the wizard writes from the given values, music blocks appended.
std::vector<std::string> CommandFileLines(const std::string& name, const std::string& bass,
                                          const std::string& velocityVariation,
                                          const std::string& offset,
                                          const std::vector<std::string>& music) {
    // Only the file name, the bass flag, the velocity variation and the note offset depend on
    // answers. With every default they come out as 0, 25 and 2. Answering y to bass gives 1, and n
    // to velocity or to offsets gives 0. The offset fills both the start and end offset lines. No
    // metre or tempo lines appear, matching the default 4/4 and none.
    std::vector<std::string> lines = {
        "# VORLAX Command File: " + name,
        "",
        "+TrackName=VORLAX",
        "",
        "+BassNote=" + bass,
        "+RootNoteOnly=0",
        "",
        "+Velocity=80",
        "+RandVelVariation=" + velocityVariation,
        "",
        "+OctaveRegister=3",
        "+TransposeThreshold=11",
        "",
        "+RandNoteStartOffset=" + offset,
        "+RandNoteEndOffset=" + offset,
        "+RandNoteOffsetTrim=1",
        "",
        "+AutoMelody=0",
        "+AutoRhythmNoteLenBias=0, 0, 4, 8, 4, 2",
        "+AutoRhythmGapLenBias=0, 0, 0, 4, 8, 1",
        "+AutoRhythmConsecutiveNoteChancePercentage=25",
        "",
        "# Parameters relating to Auto-Chords (-ac) feature.",
        "#",
        "+AutoChordsNumBars=4",
        "+AutoChordsMinorChordBias=22, 42, 32",
        "+AutoChordsMajorChordBias=22, 42, 32",
        "+AutoChordsShortNoteBiasPercent=35",
        "#",
        "# Chance of Chord Type Variations (CTV) for Major chords.",
        "# Note that you can specify a chance of suspended chords",
        "# replacing a major chord.",
        "#",
        "+AutoChords_CTV_maj     = 1000",
        "+AutoChords_CTV_7       = 100",
        "+AutoChords_CTV_maj7    = 10",
        "+AutoChords_CTV_9       = 10",
        "+AutoChords_CTV_maj9    = 10",
        "+AutoChords_CTV_add9    = 80",
        "+AutoChords_CTV_sus2    = 15",
        "+AutoChords_CTV_7sus2   = 15",
        "+AutoChords_CTV_sus4    = 10",
        "+AutoChords_CTV_7sus4   = 10",
        "#",
        "# Chance of Chord Type Variations (CTV) for Minor chords",
        "+AutoChords_CTV_min     = 1000",
        "+AutoChords_CTV_m7      = 100",
        "+AutoChords_CTV_m9      = 10",
        "+AutoChords_CTV_madd9   = 10",
        "#",
        "+AutoChords_CTV_dim     = 0",
        "+AutoChords_CTV_dim7    = 1",
        "+AutoChords_CTV_m7b5    = 1",
        "",
        "+RandomChordReplacementKey = Gm",
        "+ModalInterchangeChancePercentage = 0",
    };
    lines.insert(lines.end(), music.begin(), music.end());
    return lines;
}

// One 4/4 bar of the ruler line and the matching strike line; Block repeats each once per bar on
// its own line.
const std::string kRulerBar = "$ . . . | . . . | . . . | . . . ";
const std::string kStrikeBar = "+############################## ";

std::string Repeat(const std::string& text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) result += text;
    return result;
}

// One music block: bars of ruler and strikes, then the chord list.
std::vector<std::string> Block(int bars, const std::string& chordList) {
    // From the cases below, a block holds at most four chords, one bar per chord. Five chords make
    // Block(4) then Block(1), and nine make blocks of 4, 4 and 1.
    return {"", Repeat(kRulerBar, bars), Repeat(kStrikeBar, bars), chordList};
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The newline after kAcceptDefaults answers the press-any-key pause. /q at the menu then ends the
// program without a confirmation question, with exit code 0.
TEST(Wizard, AcceptingEveryDefaultWritesTheStandardFile) {
    TempDir dir;
    const auto result = RunVorlax({"-w"}, dir.path().string(), kAcceptDefaults + "\n/q\n");
    EXPECT_EQ(result.out,
              kMainMenu + kCommandFormTitle + kAllQuestions + kCreated + kPressAnyKey + kMainMenu);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(ReadFile(dir.File("vxc.txt")),
              JoinLines(CommandFileLines("vxc.txt", "0", "25", "2", Block(4, "C, Am, F, G"))));
}

TEST(Wizard, WritesTheAnswersIntoTheFile) {
    // Chord text is normalised: " c , a m " is written as C, Am, and the trailing comma of am,f,
    // adds no chord. In song.txt, y to bass gives 1, and n or N to velocity and offsets gives 0.
    const struct {
        const char* answers;  // name, overwrite, chords, bass, velocity, offsets
        const char* name;
        const char* bass;
        const char* velocity;
        const char* offset;
        std::vector<std::string> music;
    } cases[] = {
        {"five.txt\n\nC,Dm,Em,F,G\n\n\n\n", "five.txt", "0", "25", "2",
         Concat(Block(4, "C, Dm, Em, F"), Block(1, "G"))},
        {"song.txt\n\n c , a m \ny\nn\nN\n", "song.txt", "1", "0", "0", Block(2, "C, Am")},
        {"trail.txt\n\nam,f,\nN\nY\nn\n", "trail.txt", "0", "25", "0", Block(2, "Am, F")},
        {"nine.txt\n\nC,C,C,C,C,C,C,C,Bbm7\n\n\n\n", "nine.txt", "0", "25", "2",
         Concat(Concat(Block(4, "C, C, C, C"), Block(4, "C, C, C, C")), Block(1, "Bbm7"))},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // Each answers string covers questions 1 to 6. The run adds Enter for questions 7 and 8
        // and y to confirm.
        const auto result =
            RunVorlax({"-w"}, dir.path().string(), std::string("1\n") + c.answers + "\n\ny\n");
        EXPECT_EQ(result.exitCode, 0) << c.name;
        EXPECT_EQ(ReadFile(dir.File(c.name)),
                  JoinLines(CommandFileLines(c.name, c.bass, c.velocity, c.offset, c.music)))
            << c.name;
    }
}

TEST(Wizard, RefusedChordAsksAgainAndKeepsTheChordsShown) {
    TempDir dir;
    // "Dm, g" is accepted and shown as typed; after a jump back, bad lists are refused
    // and /l moves on, so the file carries the chords still shown.
    const auto result =
        RunVorlax({"-w"}, dir.path().string(), "1\n\n\nDm, g\n/3\nC, H7\nC,,F\n/l\n\n\n\n\n\ny\n");
    // Question 3 keeps showing Dm, g as typed, while the file gets Dm, G. C,,F is refused for its
    // empty name between commas, though a trailing comma was accepted in the previous test.
    const std::string q3Shown = Ask(3, "Chord progression", "Dm, g");
    EXPECT_EQ(result.out, kMainMenu + kCommandFormTitle + kQ1 + kQ2 + kQ3 + kQ4 + q3Shown +
                              "      Invalid chord: H7\n" + q3Shown + "      Invalid chord: \n" +
                              q3Shown + kQ4 + kQ5 + kQ6 + kQ7 + kCreated + kPressAnyKey +
                              kMainMenu);
    EXPECT_EQ(ReadFile(dir.File("vxc.txt")),
              JoinLines(CommandFileLines("vxc.txt", "0", "25", "2", Block(2, "Dm, G"))));
}

// Overwrite consent is asked at question 2 but acted on only once the form is confirmed. An empty
// answer takes the default N; both it and n end with the error and the old content, while y
// replaces the file.
TEST(Wizard, ExistingFileIsReplacedOnlyWhenAllowed) {
    const struct {
        const char* overwrite;
        bool replaced;
    } cases[] = {{"", false}, {"n", false}, {"y", true}};
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir.File("vxc.txt"), "keep\n");
        const auto result = RunVorlax({"-w"}, dir.path().string(),
                                      std::string("1\n\n") + c.overwrite + "\n\n\n\n\n\n\ny\n");
        const std::string q2Answered =
            c.replaced ? kCreated : "\n      Error: File already exists.\n";
        EXPECT_EQ(result.out, kMainMenu + kCommandFormTitle + kAllQuestions + q2Answered +
                                  kPressAnyKey + kMainMenu)
            << c.overwrite;
        EXPECT_EQ(ReadFile(dir.File("vxc.txt")) == "keep\n", !c.replaced) << c.overwrite;
    }
}

// A target in a folder that does not exist passes every question and fails only when written. The
// error repeats the path as typed, the menu returns and the exit code stays 0.
TEST(Wizard, UnwritableFileIsReportedAsFailed) {
    TempDir dir;
    const auto result =
        RunVorlax({"-w"}, dir.path().string(), "1\nno_such_dir/x.txt\n\n\n\n\n\n\n\ny\n");
    EXPECT_EQ(result.out, kMainMenu + kCommandFormTitle + kQ1 + kQ2 + kQ3 + kQ4 + kQ5 + kQ6 + kQ7 +
                              "\n      Creating VORLAX file...failed.\n"
                              "      Error! Unable to write output file: no_such_dir/x.txt\n\n" +
                              kPressAnyKey + kMainMenu);
    EXPECT_EQ(result.exitCode, 0);
}

// Trace: /b at question 1 redraws it, and four is too short. song.txt is kept when /b goes back,
// and Enter accepts it. With 1 to 3 answered, /5 is not reachable yet, /0 and /-1 are out of
// range, and /x and the capital /Q are invalid. /1 jumps, /4abc reads as 4, /l stays at 4 as the
// furthest question, and / 2 jumps back. /q asks first: n returns to question 2, while Yes leaves
// the form without writing song.txt.
TEST(Wizard, NavigationCommandsAndTheirMessages) {
    TempDir dir;
    const auto result = RunVorlax({"-w"}, dir.path().string(),
                                  "1\n/b\nfour\nsong.txt\n/b\n\n\n\n/5\n/0\n/x\n/Q\n/-1\n/1\n"
                                  "/4abc\n/l\n/ 2\n/q\nn\n/l\n/q\nYes\n/q\n");
    const std::string q1Song = Ask(1, "Name of output file", "song.txt");
    EXPECT_EQ(result.out, kMainMenu + kCommandFormTitle + kQ1 + kQ1 +
                              "      Input must be 5 to 256 characters.\n" + kQ1 + kQ2 + q1Song +
                              kQ2 + kQ3 + kQ4 + "      You cannot jump to this question yet.\n" +
                              kQ4 + "      Invalid option.\n" + kQ4 + "      Invalid input.\n" +
                              kQ4 + "      Invalid input.\n" + kQ4 + "      Invalid option.\n" +
                              kQ4 + q1Song + kQ4 + kQ4 + kQ2 +
                              "      Are you sure you want to quit (Y/N)? " + kQ2 + kQ4 +
                              "      Are you sure you want to quit (Y/N)? " + kMainMenu);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("song.txt")));
}

// End of input at the menu ends the program with exit code 0. Inside a form, or at the quit
// question, it returns to the menu, which is drawn once more before the end. The last case runs
// out right at the press-any-key pause.
TEST(Wizard, EndOfInputEndsTheProgram) {
    const struct {
        const char* input;
        std::string screens;
    } cases[] = {
        {"", kMainMenu},
        {"1\nsong.txt\n", kMainMenu + kCommandFormTitle + kQ1 + kQ2 + kMainMenu},
        {"1\nsong.txt\n/q\n", kMainMenu + kCommandFormTitle + kQ1 + kQ2 +
                                  "      Are you sure you want to quit (Y/N)? " + kMainMenu},
        {"1\n\n\n\n\n\n\n\n\ny\n",
         kMainMenu + kCommandFormTitle + kAllQuestions + kCreated + kPressAnyKey + kMainMenu},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto result = RunVorlax({"-w"}, dir.path().string(), c.input);
        EXPECT_EQ(result.out, c.screens) << c.input;
        EXPECT_EQ(result.exitCode, 0) << c.input;
    }
}

// 0 and /Q at the menu end the program at once. 3, -1, abc, /q with a trailing space, and an empty
// line each print the error and redraw the menu. +1 opens the first form, where /q needs a Y.
TEST(Wizard, MenuRefusesInvalidOptionsAndQuits) {
    const struct {
        const char* input;
        std::string screens;
    } cases[] = {
        {"0\n", kMainMenu},
        {"/Q\n", kMainMenu},
        {"3\n-1\nabc\n/q \n\n0\n", Repeat(kMainMenu + "Error! Invalid option.\n", 5) + kMainMenu},
        {"+1\n/q\nY\n/q\n", kMainMenu + kCommandFormTitle + kQ1 +
                                "      Are you sure you want to quit (Y/N)? " + kMainMenu},
    };
    for (const auto& c : cases) {
        const auto result = RunVorlax({"-w"}, "", c.input);
        EXPECT_EQ(result.out, c.screens) << c.input;
        EXPECT_EQ(result.exitCode, 0) << c.input;
    }
}

// The MIDI form checks that the command file exists as soon as it is named, and asks again if it
// does not.
TEST(Wizard, MidiFormRefusesAMissingCommandFile) {
    TempDir dir;
    const auto result = RunVorlax({"-w"}, dir.path().string(), "2\nmissing.txt\n/q\ny\n");
    EXPECT_EQ(result.out, kMainMenu + kMidiFormTitle + Ask(1, "VORLAX Command File", "") +
                              "      File does not exist.\n" + Ask(1, "VORLAX Command File", "") +
                              "      Are you sure you want to quit (Y/N)? " + kMainMenu);
}

// Input: the command form with n for random velocity and for offsets, then the MIDI form twice
// with vxc.txt and defaults; the second run finds myMidi.mid and refuses. The same file rendered
// from the command line to cli.mid must print nothing and match byte for byte. MThd is the
// standard MIDI header chunk.
TEST(Wizard, MidiFormRendersLikeTheCommandLine) {
    TempDir dir;
    const std::string midiQuestions = Ask(1, "VORLAX Command File", "") +
                                      Ask(2, "MIDI Output File", "myMidi.mid") +
                                      Ask(3, "Overwrite file if it already exists", "N") +
                                      Ask(4, "Are you ready to create the file", "");
    // Without random velocity and offsets the render is the same on every run.
    const auto result = RunVorlax({"-w"}, dir.path().string(),
                                  "1\n\n\n\n\nn\nn\n\n\ny\n\n"
                                  "2\nvxc.txt\n\n\ny\n\n2\nvxc.txt\n\n\ny\n");
    EXPECT_EQ(result.out, kMainMenu + kCommandFormTitle + kAllQuestions + kCreated + kPressAnyKey +
                              kMainMenu + kMidiFormTitle + midiQuestions +
                              "\n      Creating MIDI file...completed.\n" + kPressAnyKey +
                              kMainMenu + kMidiFormTitle + midiQuestions +
                              "\n      Error: File already exists.\n" + kPressAnyKey + kMainMenu);
    ASSERT_EQ(RunVorlax({"vxc.txt", "cli.mid"}, dir.path().string()).out, "");
    const std::string midi = ReadFile(dir.File("myMidi.mid"));
    EXPECT_EQ(midi.substr(0, 4), "MThd");
    EXPECT_EQ(midi, ReadFile(dir.File("cli.mid")));
}

// Naming the command file as the MIDI output is refused after confirmation, even with overwrite
// answered y, and the command file still begins with its header line.
TEST(Wizard, MidiFormRefusesToRenderOverItsCommandFile) {
    TempDir dir;
    const auto result =
        RunVorlax({"-w"}, dir.path().string(), kAcceptDefaults + "\n2\nvxc.txt\nvxc.txt\ny\ny\n");
    EXPECT_EQ(result.out, kMainMenu + kCommandFormTitle + kAllQuestions + kCreated + kPressAnyKey +
                              kMainMenu + kMidiFormTitle + Ask(1, "VORLAX Command File", "") +
                              Ask(2, "MIDI Output File", "myMidi.mid") +
                              Ask(3, "Overwrite file if it already exists", "N") +
                              Ask(4, "Are you ready to create the file", "") +
                              "\n      Error! Input and output filenames must not be the same.\n" +
                              kPressAnyKey + kMainMenu);
    EXPECT_EQ(ReadFile(dir.File("vxc.txt")).substr(0, 22), "# VORLAX Command File:");
}

TEST(Wizard, MidiFormReportsFailuresAsErrors) {
    TempDir dir;
    WriteFile(dir.File("bad.txt"), "+Velocity=999\n");
    const std::string cliError =
        testsupport::WithoutLocation(RunVorlax({"bad.txt", "bad.mid"}, dir.path().string()).err);
    ASSERT_EQ(cliError.rfind("\nERROR! ", 0), 0u) << cliError;
    // The command-line error begins with a newline, ERROR! and a space, which is 8 characters.
    // substr also drops the last 2 characters, leaving the text the form must show after its own
    // Error! prefix.
    const std::string parseText = cliError.substr(8, cliError.size() - 10);

    const std::string questions = Ask(1, "VORLAX Command File", "") +
                                  Ask(2, "MIDI Output File", "myMidi.mid") +
                                  Ask(3, "Overwrite file if it already exists", "N") +
                                  Ask(4, "Are you ready to create the file", "");
    auto result = RunVorlax({"-w"}, dir.path().string(), "2\nbad.txt\n\n\ny\n");
    EXPECT_EQ(result.out, kMainMenu + kMidiFormTitle + questions + "\n      Error! " + parseText +
                              "\n" + kPressAnyKey + kMainMenu);

    // A MIDI target in a missing folder: rendering reports completed, and only the write fails, so
    // both lines appear in that order.
    result = RunVorlax({"-w"}, dir.path().string(),
                       kAcceptDefaults + "\n2\nvxc.txt\nno_such_dir/x.mid\n\ny\n");
    EXPECT_EQ(result.out, kMainMenu + kCommandFormTitle + kAllQuestions + kCreated + kPressAnyKey +
                              kMainMenu + kMidiFormTitle + questions +
                              "\n      Creating MIDI file...completed.\n"
                              "\n      Error! Unable to write output file: no_such_dir/x.mid\n" +
                              kPressAnyKey + kMainMenu);
}

}  // namespace

// The metre question refuses 3/5 and accepts 3 / 4 with spaces. The tempo question refuses fast
// and 19, then takes 92.5. The file gains TimeSignature and Tempo lines after the track name, with
// the metre written as 3/4.
TEST(Wizard, AsksForTheMetreAndTheTempo) {
    TempDir dir;
    const auto result = RunVorlax({"-w"}, dir.path().string(),
                                  "1\nwaltz.txt\n\nC, G7\n\n\n\n3/5\n3 / 4\nfast\n19\n92.5\ny\n");
    const std::string q7 = Ask(7, "Time signature", "4/4");
    const std::string q8 = Ask(8, "Tempo in beats a minute", "none");
    EXPECT_EQ(result.out,
              kMainMenu + kCommandFormTitle + Ask(1, "Name of output file", "vxc.txt") + kQ2 + kQ3 +
                  kQ4 + kQ5 + kQ6 + q7 +
                  "      Invalid time signature: N/D with N 1-16 and D 2, 4, 8 or 16.\n" + q7 + q8 +
                  "      Invalid tempo: 20 to 400 beats a minute, or none.\n" + q8 +
                  "      Invalid tempo: 20 to 400 beats a minute, or none.\n" + q8 +
                  Ask(9, "Are you ready to create the file", "") + kCreated + kPressAnyKey +
                  kMainMenu);
    const std::string written = ReadFile(dir.File("waltz.txt"));
    EXPECT_TRUE(
        written.starts_with("# VORLAX Command File: waltz.txt\n\n+TrackName=VORLAX\n\n"
                            "+TimeSignature=3/4\n+Tempo=92.5\n\n+BassNote=0\n"))
        << written;
    // A 3/4 bar is narrower than the 4/4 constants, so the lines are built here, and the two
    // chords make two bars.
    const std::string bar = "$ . . . | . . . | . . . ";
    std::string strike(24, '#');
    strike.front() = '+';
    strike.back() = ' ';
    EXPECT_TRUE(written.ends_with("\n" + bar + bar + "\n" + strike + strike + "\nC, G7\n"))
        << written;
    // The file the wizard wrote must also render through the command line.
    const auto render = RunVorlax({"waltz.txt", "waltz.mid"}, dir.path().string());
    EXPECT_EQ(render.exitCode, 0) << render.out;
}
