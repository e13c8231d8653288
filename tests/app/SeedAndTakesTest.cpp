/*
 * Checks that every operation that draws random numbers follows the --seed option and the +Seed
 * parameter in the command file. It also checks that --takes writes several outputs, each named by
 * its seed, and that seeded runs of the examples stay byte-identical to checked-in golden files.
 * Helpers build small command files around the ruler from Grid.h and run one operation in a fresh
 * TempDir. They return everything that run wrote as one string, so two runs can be compared with a
 * single equality. Lines that record the time of the run are cut off first. kOperations lists one
 * runner for each random operation, for the table-driven seed test, and GoldenRuns reads the list
 * of golden runs from the source tree.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "app/Takes.h"
#include "cmdfile/Grid.h"

using namespace testsupport;

namespace {

// Turned into a std::string once, so it can be joined with + in the builders below.
const std::string kRulerLine(kRuler);

// Builds a one-line command file: the head parameters, the ruler, a fixed rhythm line and the
// chords.
std::string Song(const std::string& head, const std::string& chords = "C, Am, F, G") {
    return head + kRulerLine + "\n+###+###+#######+###############\n" + chords + "\n";
}

// Variation in velocity and timing makes the MIDI bytes depend on the random draws.
const std::string kHumanised =
    Song("+RandVelVariation=40\n+RandNoteStartOffset=8\n+RandNoteEndOffset=8\n");
// Eight "?" chords under a replacement key; the draws rewrite the command file itself, which
// RenderOutput includes in its result.
const std::string kReplacement = "+RandomChordReplacementKey=Am\n" + kRulerLine +
                                 "\n+#+#+#+#+#+#+#+#\n" + "?C, ?Am, ?F, ?G, ?C, ?Am, ?F, ?G\n";
const std::string kGroove =
    kRulerLine + kRulerLine + kRulerLine + kRulerLine + "\nRandomGroove\nAm\n";

// Everything after the first line: the lines that name the moment of the run.
std::string AfterFirstLine(const std::string& text) {
    // Text without a newline gives an empty string, so a one-line output compares as empty.
    const std::size_t end = text.find('\n');
    return end == std::string::npos ? std::string() : text.substr(end + 1);
}

// The one file in `dir` whose name starts with `prefix` and is not `except`.
std::string ReadOnlyFileStartingWith(const TempDir& dir, const std::string& prefix) {
    // rfind(prefix, 0) tests only position 0, so it acts as a starts-with test. If no name
    // matches, or several do, a check fails but a value is still returned: empty for none, or the
    // last match in the set's sorted order.
    std::string found;
    for (const std::string& name : FileNames(dir)) {
        if (name.rfind(prefix, 0) != 0) continue;
        EXPECT_TRUE(found.empty()) << "two files start with " << prefix;
        found = name;
    }
    EXPECT_FALSE(found.empty()) << "no file starts with " << prefix;
    return found.empty() ? std::string() : ReadFile(dir.File(found));
}

// One operation that draws, run through the command line in a fresh folder with a seed
// option; what it wrote, as one text.
struct SeededOperation {
    const char* name;
    // Takes the seed arguments, empty for an unseeded run, and returns everything the run wrote as
    // one string.
    std::function<std::string(const std::vector<std::string>& seedArgs)> run;
};

// args is taken by value, so the caller's list is copied and then extended.
std::vector<std::string> Join(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// What a render wrote: the MIDI file, the command file as left (rewritten by "?" chords;
// without its first line with `dropFirstFileLine`, the +Seed line the runs compared
// differ in) and the melody file's content.
std::string RenderOutput(const std::string& commandFile, const std::vector<std::string>& seedArgs,
                         bool withMelodyFile = false, bool dropFirstFileLine = false) {
    TempDir dir;
    WriteFile(dir.File("song.txt"), commandFile);
    const auto result = RunVorlax(Join({"song.txt", "song.mid"}, seedArgs), dir.path().string());
    EXPECT_EQ(result.exitCode, 0) << result.out;
    // The command file is read back after the run because "?" chords rewrite it.
    const std::string file = ReadFile(dir.File("song.txt"));
    // The MIDI bytes come first, so a prefix of this string is exactly the MIDI file; a later test
    // relies on this.
    std::string written =
        ReadFile(dir.File("song.mid")) + (dropFirstFileLine ? AfterFirstLine(file) : file);
    // The melody file's name and its first line carry the time of the render.
    if (withMelodyFile) written += AfterFirstLine(ReadOnlyFileStartingWith(dir, "song_"));
    return written;
}

// Used where two command files differ only in their leading +Seed line, so that the line does not
// count against equality.
std::string RenderWithoutSeedLine(const std::string& commandFile,
                                  const std::vector<std::string>& seedArgs) {
    return RenderOutput(commandFile, seedArgs, false, true);
}

// Every generator gets the same input file and writes out.txt; -rfg and -grm do not name in.txt in
// their arguments.
std::string GeneratorOutput(const std::vector<std::string>& args,
                            const std::vector<std::string>& seedArgs, bool skipFirstLine = false) {
    TempDir dir;
    WriteFile(dir.File("in.txt"), Song("+AutoChordsNumBars=16\n"));
    const auto result = RunVorlax(Join(args, seedArgs), dir.path().string());
    EXPECT_EQ(result.exitCode, 0) << result.out;
    const std::string written = ReadFile(dir.File("out.txt"));
    return skipFirstLine ? AfterFirstLine(written) : written;
}

// One entry per kind of random draw: three renders, the melody file, and the four generators. Each
// entry is run again with several seeds by the test below.
const SeededOperation kOperations[] = {
    {"render with humanisation", [](const auto& seed) { return RenderOutput(kHumanised, seed); }},
    {"auto melody",
     [](const auto& seed) { return RenderOutput(Song("+AutoMelody=1\n"), seed, true); }},
    {"\"?\" replacement", [](const auto& seed) { return RenderOutput(kReplacement, seed); }},
    {"RandomGroove", [](const auto& seed) { return RenderOutput(kGroove, seed); }},
    {"-rfg",
     [](const auto& seed) {
         return GeneratorOutput({"-rfg", "out.txt"}, seed);
     }},
    {"-ar",
     [](const auto& seed) {
         return GeneratorOutput({"-ar", "in.txt", "out.txt"}, seed);
     }},
    {"-ac",
     [](const auto& seed) {
         return GeneratorOutput({"-ac", "in.txt", "out.txt"}, seed);
     }},
    // Its first line names the moment it was made.
    {"-grm",
     [](const auto& seed) {
         return GeneratorOutput({"-grm", "out.txt"}, seed, true);
     }},
};

}  // namespace

// The non-empty check keeps two failed runs, which would both return nothing, from passing the
// equality. 18446744073709551615 is the largest 64-bit unsigned value.
TEST(SeedOption, EveryRandomOperationRepeatsItsSeedAndDiffersUnderAnother) {
    for (const SeededOperation& operation : kOperations) {
        const std::string first = operation.run({"--seed", "42"});
        EXPECT_FALSE(first.empty()) << operation.name;
        EXPECT_EQ(operation.run({"--seed", "42"}), first) << operation.name;
        EXPECT_NE(operation.run({"--seed", "43"}), first) << operation.name;
        // The largest seed repeats too.
        EXPECT_EQ(operation.run({"--seed", "18446744073709551615"}),
                  operation.run({"--seed", "18446744073709551615"}))
            << operation.name;
    }
}

TEST(SeedOption, WithoutASeedEachRunDrawsAfresh) {
    // Two unseeded renders must differ, so the default seed changes from run to run.
    EXPECT_NE(RenderOutput(kHumanised, {}), RenderOutput(kHumanised, {}));
}

// Each bad value must exit with 2, print the exact message and write nothing. Values with signs
// are refused, and 18446744073709551616 is one past the largest seed. --takes is refused for -p
// and for the wizard -w.
TEST(SeedOption, BadValuesAreRefusedAsUsageErrors) {
    const std::string seedMessage =
        "The --seed value must be a whole number from 0 to 18446744073709551615.";
    const std::string takesMessage = "The --takes value must be a whole number from 1 to 1000.";
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-rfg", "out.txt", "--seed", "abc"}, seedMessage},
        {{"-rfg", "out.txt", "--seed", "-1"}, seedMessage},
        {{"-rfg", "out.txt", "--seed", "+5"}, seedMessage},
        {{"-rfg", "out.txt", "--seed", "18446744073709551616"}, seedMessage},
        {{"-rfg", "out.txt", "--seed"}, seedMessage},
        {{"-rfg", "out.txt", "--takes", "0"}, takesMessage},
        {{"-rfg", "out.txt", "--takes", "1001"}, takesMessage},
        {{"-rfg", "out.txt", "--takes", "two"}, takesMessage},
        {{"-p", "+Velocity=9", "song.txt", "--takes", "2"},
         "--takes works only with a render, -rfg, -ar, -ac or -grm."},
        {{"-w", "--takes", "2"}, "--takes works only with a render, -rfg, -ar, -ac or -grm."},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto result = RunVorlax(c.args, dir.path().string());
        // c.args.back() labels the failing case by its last argument.
        EXPECT_EQ(result.exitCode, 2) << c.args.back();
        EXPECT_EQ(result.out, "") << c.args.back();
        EXPECT_EQ(result.err, ErrorText(c.message)) << c.args.back();
        EXPECT_TRUE(FileNames(dir).empty()) << c.args.back();
    }
}

TEST(SeedParameter, AFileSeedRepeatsTheRunAndTheCommandLineWins) {
    const std::string seeded = "+Seed = 7\n" + kHumanised;
    EXPECT_EQ(RenderOutput(seeded, {}), RenderOutput(seeded, {}));
    // The seed is the file's: what --seed 7 gives the same file.
    EXPECT_EQ(RenderOutput(seeded, {}), RenderOutput(seeded, {"--seed", "7"}));
    // Once its +Seed line is dropped, the seeded file renders exactly like the plain file under
    // --seed 7, so +Seed changes nothing but the seed.
    EXPECT_EQ(RenderWithoutSeedLine(seeded, {}), RenderOutput(kHumanised, {"--seed", "7"}));
    EXPECT_NE(RenderOutput(seeded, {}), RenderOutput(seeded, {"--seed", "8"}));
    EXPECT_EQ(RenderOutput(seeded, {"--seed", "8"}), RenderOutput(seeded, {"--seed", "8"}));
}

TEST(SeedParameter, GovernsTheDrawsOfTheParseItself) {
    // "?" chords and RandomGroove are drawn while the file is read; +Seed comes first.
    for (const std::string& drawn : {kReplacement, kGroove}) {
        const std::string seeded = "+Seed=123\n" + drawn;
        const std::string first = RenderOutput(seeded, {});
        EXPECT_EQ(RenderOutput(seeded, {}), first);
        // A file that seeds 124, run with --seed 123, matches a file that seeds 123, so the
        // command line wins even for draws made while the file is read; the only difference, the
        // +Seed lines, is dropped.
        EXPECT_EQ(RenderWithoutSeedLine("+Seed=124\n" + drawn, {"--seed", "123"}),
                  RenderWithoutSeedLine(seeded, {}));
        EXPECT_NE(RenderWithoutSeedLine("+Seed=124\n" + drawn, {}),
                  RenderWithoutSeedLine(seeded, {}));
    }
}

TEST(SeedParameter, IsSetLikeAnyParameterAndRefusesBadValues) {
    TempDir dir;
    WriteFile(dir.File("song.txt"), kHumanised);
    auto result = RunVorlax({"-p", "+Seed = 7", "song.txt"}, dir.path().string());
    EXPECT_EQ(result.exitCode, 0) << result.out;
    const std::string set = ReadFile(dir.File("song.txt"));
    EXPECT_NE(set.find("\n+Seed = 7\n"), std::string::npos) << set;
    // The MIDI file the set seed gives is the one --seed 7 gives.
    const std::size_t midiEnd = RenderOutput(kHumanised, {"--seed", "7"}).find("+RandVel");
    EXPECT_EQ(RenderOutput(set, {}).substr(0, midiEnd),
              RenderOutput(kHumanised, {"--seed", "7"}).substr(0, midiEnd));
    EXPECT_NE(RenderOutput(set, {}).substr(0, midiEnd),
              RenderOutput(kHumanised, {"--seed", "8"}).substr(0, midiEnd));
    // A value with trailing letters is refused with exit 1, and the file keeps the seed set above.
    result = RunVorlax({"-p", "+Seed = 7x", "song.txt"}, dir.path().string());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              ErrorText("Invalid +Seed value (a whole number from 0 to 18446744073709551615)."));
    EXPECT_EQ(ReadFile(dir.File("song.txt")), set);
}

TEST(Takes, SeededTakesAreNamedByTheirSeedsAndRenderAgainFromThem) {
    TempDir dir;
    WriteFile(dir.File("song.txt"), Song("+AutoMelody=1\n+RandVelVariation=30\n"));
    const auto result =
        RunVorlax({"song.txt", "song.mid", "--takes", "3", "--seed", "10"}, dir.path().string());
    ASSERT_EQ(result.exitCode, 0) << result.out;
    EXPECT_EQ(result.out, "");
    // "MThd" is the header chunk of a standard MIDI file, so each take is a MIDI file.
    for (const char* take : {"song.seed-10.mid", "song.seed-11.mid", "song.seed-12.mid"}) {
        EXPECT_EQ(ReadFile(dir.File(take)).substr(0, 4), "MThd") << take;
    }
    EXPECT_NE(ReadFile(dir.File("song.seed-10.mid")), ReadFile(dir.File("song.seed-11.mid")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("song.mid")));
    // Each take has its own melody file, its seed in the name too.
    int melodyFiles = 0;
    for (const std::string& name : FileNames(dir)) {
        if (name.rfind("song_", 0) == 0) {
            ++melodyFiles;
            // ".seed-1" matches the seeds 10, 11 and 12 alike.
            EXPECT_NE(name.find(".seed-1"), std::string::npos) << name;
        }
    }
    EXPECT_EQ(melodyFiles, 3);
    // Again over existing takes: refused without -o, nothing touched; with -o rewritten.
    const std::string take11 = ReadFile(dir.File("song.seed-11.mid"));
    // Running again over existing takes without -o must fail.
    EXPECT_EQ(
        RunVorlax({"song.txt", "song.mid", "--takes", "3", "--seed", "10"}, dir.path().string())
            .exitCode,
        1);
    // Rendering seed 11 alone must reproduce take 11 byte for byte, so a take is just a seeded
    // render.
    EXPECT_EQ(RunVorlax({"song.txt", "again.mid", "--seed", "11"}, dir.path().string()).exitCode,
              0);
    EXPECT_EQ(ReadFile(dir.File("again.mid")), take11);
}

TEST(Takes, UnseededTakesCarryFreshSeedsThatRenderThemAgain) {
    TempDir dir;
    WriteFile(dir.File("song.txt"), kHumanised);
    ASSERT_EQ(RunVorlax({"song.txt", "song.mid", "--takes", "2"}, dir.path().string()).exitCode, 0);
    // Captures the decimal seed from each take's name, so that the seed can be fed back to --seed.
    const std::regex takeName(R"(song\.seed-(\d+)\.mid)");
    int takes = 0;
    for (const std::string& name : FileNames(dir)) {
        std::smatch match;
        if (!std::regex_match(name, match, takeName)) continue;
        ++takes;
        ASSERT_EQ(RunVorlax({"song.txt", "again.mid", "--seed", match[1].str(), "-o"},
                            dir.path().string())
                      .exitCode,
                  0);
        EXPECT_EQ(ReadFile(dir.File("again.mid")), ReadFile(dir.File(name))) << name;
    }
    EXPECT_EQ(takes, 2);
}

// The first seed comes from --seed or, for -ar without it, from the input's +Seed=500. The -grm
// take has no extension because the given name has none.
TEST(Takes, GeneratorTakesAndTheFileSeedStartTheTakes) {
    TempDir dir;
    WriteFile(dir.File("in.txt"), "+Seed=500\n" + Song(""));
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> written;
    } cases[] = {
        {{"-rfg", "groove.txt", "--takes", "2", "--seed", "5"},
         {"groove.seed-5.txt", "groove.seed-6.txt"}},
        {{"-grm", "melodies", "--seed", "5", "--takes", "1"}, {"melodies.seed-5"}},
        {{"-ar", "in.txt", "rhythm.txt", "--takes", "2"},
         {"rhythm.seed-500.txt", "rhythm.seed-501.txt"}},
        {{"-ac", "in.txt", "ac.txt", "--takes", "1", "--seed", "9"}, {"ac.seed-9.txt"}},
    };
    for (const auto& c : cases) {
        const auto result = RunVorlax(c.args, dir.path().string());
        EXPECT_EQ(result.exitCode, 0) << c.args[1] << result.out;
        for (const std::string& name : c.written) {
            EXPECT_TRUE(std::filesystem::exists(dir.File(name))) << name;
        }
    }
    // The -ar take of seed 501 is what --seed 501 writes.
    ASSERT_EQ(RunVorlax({"-ar", "in.txt", "r.txt", "--seed", "501"}, dir.path().string()).exitCode,
              0);
    EXPECT_EQ(ReadFile(dir.File("r.txt")), ReadFile(dir.File("rhythm.seed-501.txt")));
}

TEST(Takes, AQuestionMarkRenderIsRefusedAndItsFileKept) {
    TempDir dir;
    WriteFile(dir.File("song.txt"), kReplacement);
    // Refused with exit 2 before the "?" chords are drawn, so the command file keeps its original
    // text and no output appears.
    const auto result = RunVorlax({"song.txt", "song.mid", "--takes", "2"}, dir.path().string());
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              ErrorText("--takes cannot render a command file with \"?\" chords: every take would "
                        "rewrite the same chord history. Render one take at a time with --seed "
                        "instead."));
    EXPECT_EQ(ReadFile(dir.File("song.txt")), kReplacement);
    EXPECT_EQ(FileNames(dir), std::set<std::string>{"song.txt"});
}

// The takes' seeds count up from the first; one that would pass the largest seed is
// refused before anything is written, whether it came from --seed or from +Seed.
TEST(Takes, AFirstSeedWhoseTakesWouldWrapIsRefused) {
    TempDir dir;
    WriteFile(dir.File("song.txt"), Song(""));
    WriteFile(dir.File("seeded.txt"), Song("+Seed = 18446744073709551614\n"));
    // For 2 takes from 18446744073709551615 the second seed would be one past the maximum. The
    // message then names the largest allowed first seed, the maximum minus (takes - 1):
    // 18446744073709551614 for 2 takes and 18446744073709551613 for 3.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"song.txt", "t.mid", "--takes", "2", "--seed", "18446744073709551615"},
         "The first seed, 18446744073709551615, is too large for 2 takes: the last take's seed "
         "would pass 18446744073709551615. Give a first seed of at most 18446744073709551614."},
        {{"seeded.txt", "t.mid", "--takes", "3"},
         "The first seed, 18446744073709551614, is too large for 3 takes: the last take's seed "
         "would pass 18446744073709551615. Give a first seed of at most 18446744073709551613."},
    };
    for (const auto& c : cases) {
        const auto result = RunVorlax(c.args, dir.path().string());
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, ErrorText(c.message));
    }
    // Neither refused run wrote a take.
    EXPECT_EQ(FileNames(dir), (std::set<std::string>{"seeded.txt", "song.txt"}));
    // The largest allowed first seed works, and its second take is named by the maximum seed
    // itself.
    const auto last =
        RunVorlax({"song.txt", "t.mid", "--takes", "2", "--seed", "18446744073709551614"},
                  dir.path().string());
    EXPECT_EQ(last.exitCode, 0) << last.err;
    EXPECT_TRUE(std::filesystem::exists(dir.File("t.seed-18446744073709551615.mid")));
}

TEST(Takes, ATakeNamedLikeItsInputIsRefusedEvenWithOverwrite) {
    TempDir dir;
    const std::string source = Song("");
    WriteFile(dir.File("in.seed-5.txt"), source);
    // The only take's name, in.seed-5.txt, is the input's own name, so the run is refused as a
    // usage error even with -o and the input survives.
    const auto result =
        RunVorlax({"-ar", "in.seed-5.txt", "in.txt", "--takes", "1", "--seed", "5", "-o"},
                  dir.path().string());
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, ErrorText("Input and output filenames must not be the same."));
    EXPECT_EQ(ReadFile(dir.File("in.seed-5.txt")), source);
}

// Golden files: the bundled examples and the generators with a fixed seed, compared byte
// for byte. They guard every later change that must not change what is written. To
// regenerate after an intended change: tests/data/golden/regenerate.sh.
namespace {

// One line of runs.txt.
struct GoldenRun {
    std::vector<std::string> args;  // run in a folder holding a copy of every example
    std::string output;             // the file written there; "name_*": the one so named
    std::string golden;             // its name in tests/data/golden
    bool skipFirstLine = false;     // the line that names the moment of the run
};

// The runs are listed once, in tests/data/golden/runs.txt, for this test and for
// compare.sh, which checks builds without the unit tests.
std::vector<GoldenRun> GoldenRuns() {
    std::vector<GoldenRun> runs;
    std::istringstream list(
        ReadFile(std::string(VORLAX_SOURCE_DIR) + "/tests/data/golden/runs.txt"));
    std::string line;
    while (std::getline(list, line)) {
        if (line.empty() || line.front() == '#') continue;
        std::istringstream words(line);
        GoldenRun run;
        int skip = 0;
        // Each line that is not blank or a comment reads: golden name, output name, then 1 to skip
        // the first line (any other number keeps it), then the arguments.
        words >> run.golden >> run.output >> skip;
        run.skipFirstLine = skip == 1;
        for (std::string arg; words >> arg;) run.args.push_back(arg);
        runs.push_back(run);
    }
    // The fixed count catches a list that was cut short or emptied, which would otherwise pass
    // with fewer checks.
    EXPECT_EQ(runs.size(), 22u) << "runs.txt lost or gained a run";
    return runs;
}

}  // namespace

TEST(Golden, SeededExamplesAndGeneratorsWriteTheCheckedInBytes) {
    const std::string goldenDir = std::string(VORLAX_SOURCE_DIR) + "/tests/data/golden/";
    // With VORLAX_REGENERATE_GOLDEN set to any value, the written bytes replace the golden files
    // instead of being compared.
    const bool regenerate = std::getenv("VORLAX_REGENERATE_GOLDEN") != nullptr;
    for (const GoldenRun& run : GoldenRuns()) {
        TempDir dir;
        // Each run gets its own copy of every example, so no run sees another run's outputs.
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(VORLAX_SOURCE_DIR) + "/examples")) {
            std::filesystem::copy_file(entry.path(), dir.path() / entry.path().filename());
        }
        const auto result = RunVorlax(run.args, dir.path().string());
        ASSERT_EQ(result.exitCode, 0) << run.golden << result.out;
        std::string written =
            run.output.ends_with("_*")
                ? ReadOnlyFileStartingWith(dir, run.output.substr(0, run.output.size() - 1))
                : ReadFile(dir.File(run.output));
        if (run.skipFirstLine) written = AfterFirstLine(written);
        if (regenerate) {
            WriteFile(goldenDir + run.golden, written);
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(goldenDir + run.golden)) << run.golden;
        // EXPECT_TRUE on the comparison keeps a mismatch from printing both whole files.
        EXPECT_TRUE(ReadFile(goldenDir + run.golden) == written) << run.golden << " differs";
    }
}

// The wizard takes its answers on standard input, including the input and output names. The file
// it writes must equal a command-line render with the same seed, and the two seeds must give
// different files.
TEST(SeedOption, TheWizardsMidiFormFollowsTheSeed) {
    TempDir dir;
    WriteFile(dir.File("song.txt"), kHumanised);
    for (const char* seed : {"9", "10"}) {
        const std::string output = std::string("w") + seed + ".mid";
        RunVorlax({"-w", "--seed", seed}, dir.path().string(),
                  "2\nsong.txt\n" + output + "\n\ny\n\n");
        ASSERT_EQ(
            RunVorlax({"song.txt", "cli.mid", "--seed", seed, "-o"}, dir.path().string()).exitCode,
            0);
        EXPECT_EQ(ReadFile(dir.File(output)).substr(0, 4), "MThd") << seed;
        EXPECT_EQ(ReadFile(dir.File(output)), ReadFile(dir.File("cli.mid"))) << seed;
    }
    EXPECT_NE(ReadFile(dir.File("w9.mid")), ReadFile(dir.File("w10.mid")));
}

TEST(Takes, TheSeedGoesBeforeTheExtensionOfTheFilesOwnName) {
    const struct {
        const char* name;
        const char* taken;
    } cases[] = {
        {"song.mid", "song.seed-1234567.mid"},
        {"groove.txt", "groove.seed-1234567.txt"},
        {"melodies", "melodies.seed-1234567"},
        {"my.song.mid", "my.song.seed-1234567.mid"},
        {"../v1.2/song", "../v1.2/song.seed-1234567"},
        {"dir\\a.b\\song.mid", "dir\\a.b\\song.seed-1234567.mid"},
        {".hidden", ".hidden.seed-1234567"},
    };
    for (const auto& c : cases) EXPECT_EQ(TakeFileName(c.name, 1234567), c.taken) << c.name;
}

TEST(Takes, SeedsCountUpFromAGivenSeedOrAreDistinctAndFresh) {
    // With a first seed, seeds count up and wrap from the maximum to 0, since TakeSeeds itself
    // does not refuse; the refusal comes from the command line. Without a first seed, 50 fresh
    // seeds must all differ.
    EXPECT_EQ(TakeSeeds(3, 18446744073709551614u),
              (std::vector<std::uint64_t>{18446744073709551614u, 18446744073709551615u, 0}));
    const std::vector<std::uint64_t> fresh = TakeSeeds(50, std::nullopt);
    EXPECT_EQ(std::set<std::uint64_t>(fresh.begin(), fresh.end()).size(), 50u);
}
