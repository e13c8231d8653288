/*
 * Drives the built executable end to end through RunVorlax and checks its exit code together with
 * the exact text it writes to standard output and standard error. The cases cover help and
 * version, refused options and option values with their suggestions, where options may stand, the
 * "-" name for standard input or output, the --check listing with file:line:column locations, and
 * closest-spelling hints after a refused chord or parameter. Most cases run inside a fresh TempDir
 * and end by comparing FileNames(dir) with the files written beforehand, so a refused or failed
 * run is shown to leave nothing behind. In these expectations exit code 0 marks success, 1 a
 * failed run and 2 a refused command line.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "util/Random.h"

using namespace testsupport;

namespace {

// Opening of the usage screen. The tests match it only as a prefix, so the rest of the screen can
// change without breaking them.
const std::string kUsageStart = "\nQuorvane (VORLAX v0.45)\n";
// Last line of every refused-option message. It comes after the message and after any suggestion.
const std::string kHint = "Run 'vorlax --help' for the usage.\n";
// Exact error body for a malformed -ar command line. It is shared by the case with a stray switch
// after -ar and the case with an extra word.
const std::string kAutoRhythmForm =
    "Command specified incorrectly. The Auto-Rhythm command should be\nsomething like:\n\n"
    "    VORLAX.exe -ar mymidi.txt mymidi_groove.txt\n";

// Wraps a path in single quotes so the shell that std::system runs keeps a path containing spaces
// as one word.
std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

}  // namespace

TEST(CommandLine, HelpAndVersionGoToStandardOutputAndSucceed) {
    // The third list puts --help after a file name. Help still wins over the render that the file
    // name would otherwise start.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"-h"},
          std::vector<std::string>{"song.txt", "--help"}}) {
        const auto result = RunVorlax(args);
        // rfind with start position 0 can only match at index 0, so comparing its result with 0 is
        // a starts-with test.
        EXPECT_EQ(result.out.rfind(kUsageStart, 0), 0u) << args[0];
        // One line from the options part of the screen shows that the whole screen was printed,
        // not just the banner.
        EXPECT_NE(result.out.find("    --check <infile>"), std::string::npos) << args[0];
        // Unlike the refused command lines further down, help goes to standard output, and
        // standard error stays empty.
        EXPECT_EQ(result.err, "") << args[0];
        EXPECT_EQ(result.exitCode, 0) << args[0];
    }
    const auto version = RunVorlax({"--version"});
    EXPECT_EQ(version.out, "Version 0.45\n\n");
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.exitCode, 0);
}

TEST(CommandLine, UnknownOptionsAndMissingValuesAreRefusedByName) {
    TempDir dir;
    WriteFile(dir.File("a.txt"), ReadFile(ExamplePath("plain.txt")));
    // Each case gives the arguments and the exact first line of the error. The closest field holds
    // the optional suggestion, which sits between that line and kHint.
    const struct {
        std::vector<std::string> args;
        std::string message;
        std::string closest = "";  // what the second line suggests
    } cases[] = {
        {{"-y", "a.txt", "b.mid"}, "vorlax: unknown option '-y'\n"},
        {{"a.txt", "b.mid", "-O"}, "vorlax: unknown option '-O'\n"},
        {{"-rfg", "out.txt", "--sed", "4"},
         "vorlax: unknown option '--sed'\n",
         "Did you mean '--seed'? "},
        {{"-V", "x.mid"}, "vorlax: unknown option '-V'\n"},
        {{"a.txt", "b.mid", "--verbose"}, "vorlax: option '--verbose' applies only to -m\n"},
        {{"-rfg", "out.txt", "--tracks=2"}, "vorlax: option '--tracks' applies only to -m\n"},
        {{"-ar", "a.txt", "b.txt", "--check"},
         "vorlax: --check reads a command file and cannot be combined with '-ar'\n"},
    };
    // The message doubles as the failure label, so a mismatch shows which case broke.
    for (const auto& c : cases) {
        const auto result = RunVorlax(c.args, dir.path().string());
        EXPECT_EQ(result.out, "") << c.message;
        // Trace for the --sed case: the expected text is the unknown-option line, then "Did you
        // mean '--seed'? " with a trailing space and no newline, then kHint. The hint therefore
        // shares the suggestion's line.
        EXPECT_EQ(result.err, c.message + c.closest + kHint) << c.message;
        EXPECT_EQ(result.exitCode, 2) << c.message;
    }
    // A refused command line leaves only a.txt in the folder. No output such as b.mid or out.txt
    // appears.
    EXPECT_EQ(FileNames(dir), std::set<std::string>{"a.txt"});
}

TEST(CommandLine, OptionValuesAreRefusedWithTheirOwnMessages) {
    TempDir dir;
    WriteFile(dir.File("a.txt"), ReadFile(ExamplePath("plain.txt")));
    // Shared text for three refusals: a missing value, a non-number, and 18446744073709551616,
    // which is one above the top of the stated range.
    const std::string seed =
        "The --seed value must be a whole number from 0 to 18446744073709551615.";
    // These messages are compared through ErrorText rather than with a kHint suffix.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"a.txt", "b.mid", "--seed"}, seed},
        {{"a.txt", "b.mid", "--seed", "x"}, seed},
        {{"--seed", "18446744073709551616", "-rfg", "c.txt"}, seed},
        {{"a.txt", "b.mid", "--takes", "0"},
         "The --takes value must be a whole number from 1 to 1000."},
        {{"a.txt", "-", "--takes", "2"},
         "--takes writes one file per take, named by its seed: give an output file name, not "
         "standard output (-)."},
        {{"-rfg", "c.txt", "--roll", "c.svg"},
         "The --roll option applies to a render and to -m, eg:\n\n"
         "    VORLAX.exe song.txt song.mid --roll song.svg\n"},
        {{"-m", "a.mid", "b.txt", "--tracks", "x"},
         "Invalid --tracks list \"x\": give track numbers from 1, separated by commas, e.g. "
         "--tracks 2,3."},
    };
    // The cases cover range errors, such as 0 for --takes, and context errors, such as --roll with
    // -rfg, "-" as the output of --takes, and a non-numeric --tracks list. All are refused with
    // exit code 2.
    for (const auto& c : cases) {
        const auto result = RunVorlax(c.args, dir.path().string());
        EXPECT_EQ(result.out, "") << c.message;
        EXPECT_EQ(result.err, ErrorText(c.message)) << c.message;
        EXPECT_EQ(result.exitCode, 2) << c.message;
    }
    EXPECT_EQ(FileNames(dir), std::set<std::string>{"a.txt"});
}

TEST(CommandLine, ASwitchIsNeverAFileNameAndExtraWordsAreRefused) {
    TempDir dir;
    WriteFile(dir.File("song.txt"), ReadFile(ExamplePath("plain.txt")));
    // A switch such as -o is never taken as a file name, and a third positional word is refused.
    // Under -ar both of these get the Auto-Rhythm form message instead of the usage screen.
    const struct {
        std::vector<std::string> args;
        std::string err;  // empty: the usage screen
    } cases[] = {
        {{"song.txt", "-o"}, ""},
        {{"-rfg", "-o"}, ""},
        {{"song.txt", "out.mid", "extra"}, ""},
        {{"-grm", "a.txt", "b.txt"}, ""},
        {{"-ar", "song.txt", "-o"}, ErrorText(kAutoRhythmForm)},
        {{"-ar", "song.txt", "a.txt", "b.txt"}, ErrorText(kAutoRhythmForm)},
    };
    for (const auto& c : cases) {
        const auto result = RunVorlax(c.args, dir.path().string());
        EXPECT_EQ(result.out, "") << c.args[1];
        // Only the start of the usage screen is checked, using the same prefix test as the help
        // case.
        if (c.err.empty()) {
            EXPECT_EQ(result.err.rfind(kUsageStart, 0), 0u) << c.args[1];
        } else {
            EXPECT_EQ(result.err, c.err) << c.args[1];
        }
        EXPECT_EQ(result.exitCode, 2) << c.args[1];
    }
    EXPECT_EQ(FileNames(dir), std::set<std::string>{"song.txt"});
}

TEST(CommandLine, OptionsMayStandAnywhereAfterTheSwitch) {
    TempDir dir;
    WriteFile(dir.File("song.txt"), ReadFile(ExamplePath("plain.txt")));
    // A stale out.mid is written first. When the run succeeds, its first four bytes must have
    // become the MIDI header tag MThd, which shows the file was replaced when -o is given.
    WriteFile(dir.File("out.mid"), "old");
    // --seed and its value come before the input name, so options need not follow the positional
    // words.
    const auto result =
        RunVorlax({"--seed", "7", "song.txt", "-o", "out.mid"}, dir.path().string());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(ReadFile(dir.File("out.mid")).substr(0, 4), "MThd");
}

TEST(CommandLine, DiagnosticsGoToStandardError) {
    TempDir dir;
    // A velocity of 999 is outside the 1-127 range named in the --check test. The render therefore
    // fails with exit code 1 and a message that begins with a blank line and then ERROR!.
    WriteFile(dir.File("song.txt"), "+Velocity=999\n");
    const auto result = RunVorlax({"song.txt", "out.mid"}, dir.path().string());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("\nERROR! ", 0), 0u) << result.err;
    EXPECT_EQ(result.exitCode, 1);
}

TEST(StandardStreams, RenderToStandardOutputFeedsAPipe) {
    TempDir dir;
    const std::string csv = dir.File("plain.csv");
    // Builds a shell pipeline. The render writes MIDI to standard output through "-", a
    // MIDI-to-CSV converter reads it from the pipe, and the resulting table is redirected into
    // csv.
    const std::string command = Quote(VORLAX_EXE) + " " + Quote(ExamplePath("plain.txt")) +
                                " - | midicsv - > " + Quote(csv);
    // ASSERT stops the test when the pipeline fails, because reading csv afterwards would only
    // report a missing file.
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string table = ReadFile(csv);
    // A Header row at the start and an End_of_file row show that the converter received a whole
    // MIDI stream.
    EXPECT_EQ(table.rfind("0, 0, Header, ", 0), 0u) << table;
    EXPECT_NE(table.find("End_of_file"), std::string::npos);
}

TEST(StandardStreams, DashReadsStandardInputAndWritesStandardOutput) {
    TempDir dir;
    const std::string plain = ReadFile(ExamplePath("plain.txt"));
    WriteFile(dir.File("song.txt"), plain);
    // A seeded render to a real file gives the reference bytes. The same seed through standard
    // input and standard output must match them byte for byte.
    ASSERT_EQ(RunVorlax({"--seed", "3", "song.txt", "file.mid"}, dir.path().string()).exitCode, 0);
    const std::string fromFile = ReadFile(dir.File("file.mid"));
    // Here the third argument supplies the text that the program reads as standard input.
    const auto piped = RunVorlax({"--seed", "3", "-", "-"}, dir.path().string(), plain);
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.out, fromFile);

    // The MIDI just produced is converted back with -m, and the recovered command text must
    // contain the chord line checked below.
    const auto imported = RunVorlax({"-m", "-", "-"}, dir.path().string(), fromFile);
    EXPECT_EQ(imported.err, "");
    EXPECT_EQ(imported.exitCode, 0);
    EXPECT_NE(imported.out.find("\nC, Am, F, G, Dm7, G7, Cmaj7, Am7, C\n"), std::string::npos)
        << imported.out;

    const auto rhythm = RunVorlax({"-ar", "-", "-"}, dir.path().string(), plain);
    EXPECT_EQ(rhythm.err, "");
    EXPECT_EQ(rhythm.exitCode, 0);
    // Only the presence of a + strike marker is checked, because no seed is fixed for this run.
    EXPECT_NE(rhythm.out.find("+"), std::string::npos);

    const auto groove = RunVorlax({"-rfg", "-"}, dir.path().string());
    EXPECT_EQ(groove.err, "");
    EXPECT_EQ(groove.exitCode, 0);
    // -rfg writes a whole command file, so its text starts with the track name parameter.
    EXPECT_EQ(groove.out.rfind("+TrackName=Random Funk Groove\n", 0), 0u) << groove.out;

    const auto melodies = RunVorlax({"-grm", "-"}, dir.path().string());
    EXPECT_EQ(melodies.exitCode, 0);
    EXPECT_FALSE(melodies.out.empty());
    // Only song.txt and the reference file.mid remain. None of the "-" runs created a file of its
    // own.
    EXPECT_EQ(FileNames(dir), (std::set<std::string>{"file.mid", "song.txt"}));
}

TEST(StandardStreams, NothingReachesStandardOutputWhenARenderFails) {
    TempDir dir;
    // With both ends set to "-", no partial MIDI may reach standard output before the error, so
    // out stays empty.
    const auto result = RunVorlax({"-", "-"}, dir.path().string(), "+Velocity=999\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("\nERROR! ", 0), 0u);
    EXPECT_EQ(result.exitCode, 1);
}

TEST(StandardStreams, WriteBackNeedsARealFile) {
    TempDir dir;
    // Empty standard input is enough here, because the refusal concerns where -p would write back,
    // not what the file contains.
    const auto setParameter = RunVorlax({"-p", "+Velocity=80", "-"}, dir.path().string(), "");
    EXPECT_EQ(setParameter.out, "");
    EXPECT_EQ(setParameter.err,
              ErrorText("The Set Parameter command rewrites the command file, so it must be a "
                        "real file, not\nstandard input (-)."));
    EXPECT_EQ(setParameter.exitCode, 1);

    // Per the expected message, random_chords.txt holds "?" chords, whose history would be written
    // back into the input. A piped input cannot take that write, so the run fails.
    const auto history =
        RunVorlax({"-", "-"}, dir.path().string(), ReadFile(ExamplePath("random_chords.txt")));
    EXPECT_EQ(history.out, "");
    EXPECT_EQ(history.err, ErrorText("A command file with \"?\" chords gets its chord history "
                                     "written back, so it must be a\nreal file, not standard "
                                     "input (-)."));
    EXPECT_EQ(history.exitCode, 1);
    // Neither refusal may create a file in the working folder.
    EXPECT_TRUE(FileNames(dir).empty());
}

TEST(StandardStreams, AutomaticMelodyOfStandardInputGoesToTheCurrentFolder) {
    TempDir dir;
    const auto result =
        RunVorlax({"-", "song.mid"}, dir.path().string(), ReadFile(ExamplePath("melody.txt")));
    EXPECT_EQ(result.err, "");
    ASSERT_EQ(result.exitCode, 0);
    const std::set<std::string> names = FileNames(dir);
    // Besides song.mid exactly one more file must appear: the melody file made for the piped
    // input.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(names.contains("song.mid"));
    // The set is ordered, and "stdin_..." sorts after "song.mid" because 't' comes after 'o'. So
    // rbegin() picks the melody file.
    EXPECT_EQ(names.rbegin()->rfind("stdin_", 0), 0u) << *names.rbegin();
}

TEST(Check, ListsEveryProblemWithItsLineAndColumn) {
    TempDir dir;
    const std::string ruler = "$ . . . | . . . | . . . | . . . ";
    WriteFile(dir.File("five.txt"), "+Velocty = 80\n+Velocity = 300\n+TrackName = x\n" + ruler +
                                        "\n+###+###+###+###\nC, Cmj7, G, Am\nM: 1, z\n" + ruler +
                                        "\n  +" + std::string(30, '#') + "\nDm\n");
    const auto result = RunVorlax({"--check", "five.txt"}, dir.path().string());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "five.txt:1:1: Invalid command file parameter: +Velocty\n"
              "did you mean +Velocity?\n"
              "five.txt:2:1: Invalid +Velocity value (range 1-127).\n"
              "five.txt:6:4: Invalid/blank chord name: Cmj7\n"
              "did you mean Cmaj7?\n"
              "five.txt:7:1: Invalid melody value: z\n"
              "five.txt:9:3: Too long - must not exceed length of ruler line.\n");
    // --check lists every problem, not just the first, prints each suggestion after its line,
    // leaves standard output empty and exits with 1.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(FileNames(dir), std::set<std::string>{"five.txt"});

    // A render stops at the first; its message names no line, so the location follows.
    const auto render = RunVorlax({"five.txt", "five.mid"}, dir.path().string());
    EXPECT_EQ(render.out, "");
    EXPECT_EQ(render.err,
              "\nERROR! Invalid command file parameter: +Velocty\n\nfive.txt:1:1: here\n"
              "did you mean +Velocity?\n");
    EXPECT_EQ(render.exitCode, 1);

    // A file without problems prints nothing at all and exits with 0.
    const auto clean = RunVorlax({"--check", ExamplePath("plain.txt")});
    EXPECT_EQ(clean.out, "");
    EXPECT_EQ(clean.err, "");
    EXPECT_EQ(clean.exitCode, 0);

    const auto missing = RunVorlax({"--check", "none.txt"}, dir.path().string());
    EXPECT_EQ(missing.out, "");
    // An unreadable file is reported with its name as the only location, with no line or column.
    EXPECT_EQ(missing.err, "none.txt: Unable to open input file.\n");
    EXPECT_EQ(missing.exitCode, 1);
}

TEST(Hints, ARefusedChordIsFollowedByTheClosestSpelling) {
    TempDir dir;
    const std::string ruler = "$ . . . | . . . | . . . | . . . ";
    const struct {
        std::string chord;
        std::string hint;  // empty: none
    } cases[] = {
        {"Cmj7", "did you mean Cmaj7?\n"},
        {"Cmn", "did you mean Cm?\n"},
        {"Bbmj7/F", "did you mean Bbmaj7/F?\n"},
        {"F#mi7b5", "did you mean F#m7b5?\n"},
        {"Cxyz", ""},
        {"Hm7", ""},
    };
    // The last two cases expect no hint line, so not every refused chord gets a suggestion.
    for (const auto& c : cases) {
        WriteFile(dir.File("song.txt"), ruler + "\n+###+###\nAm, " + c.chord + "\n");
        const auto render = RunVorlax({"song.txt", "song.mid"}, dir.path().string());
        EXPECT_EQ(render.out, "") << c.chord;
        // The render names the line inside the message itself, while --check uses a
        // file:line:column prefix. The hint follows in both.
        EXPECT_EQ(render.err, ErrorText("Line 3: Invalid/blank chord name: " + c.chord) + c.hint)
            << c.chord;
        EXPECT_EQ(render.exitCode, 1) << c.chord;
        const auto check = RunVorlax({"--check", "song.txt"}, dir.path().string());
        EXPECT_EQ(check.err, "song.txt:3:5: Invalid/blank chord name: " + c.chord + "\n" + c.hint)
            << c.chord;
        EXPECT_EQ(check.exitCode, 1) << c.chord;
    }
    EXPECT_EQ(FileNames(dir), std::set<std::string>{"song.txt"});
}

TEST(Hints, AChordCountMismatchNamesBothCountsAndWhereOneRunsOut) {
    TempDir dir;
    const std::string ruler = "$ . . . | . . . | . . . | . . . ";
    const std::string mismatch =
        "Number of chords does not match number of notes. (Check your + signs.)";
    const struct {
        std::string music;
        std::string place;     // the first block whose own counts part
        std::string warnings;  // --check's, one per block that does not balance
        std::string hint;
    } cases[] = {
        // Lines 1-3 hold 4 strikes and 4 chords; lines 4-6 hold 4 strikes and 3 chords.
        {ruler + "\n+#+#+#+#\nC, Am, F, G\n" + ruler + "\n+#+#+#+#\nC, Am, F\n", "song.txt:6:1",
         "song.txt:6:1: warning: the block of line 4 has 3 chords for its 4 strikes.\n",
         "chords 7, strikes 8; the chords run out after line 6\n"},
        {ruler + "\n+#+#+#+#\nC, Am, F, G, Em\n" + ruler + "\n+###\nC, Am\n", "song.txt:3:1",
         "song.txt:3:1: warning: the block of line 1 has 5 chords for its 4 strikes.\n"
         "song.txt:6:1: warning: the block of line 4 has 2 chords for its 1 strikes.\n",
         "chords 7, strikes 5; the strikes run out after line 5\n"},
    };
    for (const auto& c : cases) {
        WriteFile(dir.File("song.txt"), c.music);
        const auto render = RunVorlax({"song.txt", "song.mid"}, dir.path().string());
        EXPECT_EQ(render.out, "");
        // A render gives the mismatch followed by a separate "here" line at the place. --check
        // prints its per-block warnings first and then the same place as the location of the
        // error.
        EXPECT_EQ(render.err, ErrorText(mismatch) + c.place + ": here\n" + c.hint);
        EXPECT_EQ(render.exitCode, 1);
        const auto check = RunVorlax({"--check", "song.txt"}, dir.path().string());
        EXPECT_EQ(check.err, c.warnings + c.place + ": " + mismatch + "\n" + c.hint);
        EXPECT_EQ(check.exitCode, 1);
    }
    // Chords handed on from one block to the next are legal: warnings alone exit with 0.
    WriteFile(dir.File("song.txt"),
              ruler + "\n+#+#+#+#\nC, Am, F, G, Em\n" + ruler + "\n+###+###\n  Am\n");
    // The fifth chord of block one is handed on to block two, so in total 5+1 chords match 4+2
    // strikes. Only the per-block warnings appear, the second at column 3 because of the indent,
    // and the exit code is 0.
    const auto check = RunVorlax({"--check", "song.txt"}, dir.path().string());
    EXPECT_EQ(check.out, "");
    EXPECT_EQ(check.err,
              "song.txt:3:1: warning: the block of line 1 has 5 chords for its 4 strikes.\n"
              "song.txt:6:3: warning: the block of line 4 has 1 chords for its 2 strikes.\n");
    EXPECT_EQ(check.exitCode, 0);
}

TEST(Hints, AnUnknownParameterOfSetParameterIsFollowedByTheClosestName) {
    TempDir dir;
    const std::string plain = ReadFile(ExamplePath("plain.txt"));
    WriteFile(dir.File("song.txt"), plain);
    // -p with a misspelt name is refused, and the closest valid name follows as a hint.
    const auto result = RunVorlax({"-p", "+Velocty = 80", "song.txt"}, dir.path().string());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              ErrorText("Invalid command file parameter: +Velocty") + "did you mean +Velocity?\n");
    EXPECT_EQ(result.exitCode, 1);
    // +Loudness gets the same error but no suggestion line.
    const auto far = RunVorlax({"-p", "+Loudness = 80", "song.txt"}, dir.path().string());
    EXPECT_EQ(far.err, ErrorText("Invalid command file parameter: +Loudness"));
    // After both refusals song.txt still holds exactly its original text.
    EXPECT_EQ(ReadFile(dir.File("song.txt")), plain);
}
