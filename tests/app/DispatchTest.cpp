/*
 * Runs the executable to check its dispatch layer: version output, the usage screen, the form
 * message of each command, and the order of the input checks. The usage constants pin the banner,
 * the end of the last historical block with the newer options section directly after it, and the
 * closing line. TextIsComplete counts newlines so that any line added or removed is caught. Each
 * case table pairs an argument list with the exact error text and exit code.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace testsupport;

namespace {

// The banner is the title line, a rule of 47 dashes and a blank line, followed by the first usage
// heading.
const std::string kUsageStart = "\nQuorvane (VORLAX v0.45)\n" + std::string(47, '-') + "\n\n" +
                                "Usage 1 - Create MIDI file from text command file:\n";
const std::string kUsageEnd =
    "Usage 8 - Command File Wizard:\n\n    VORLAX.exe -w\n\n"
    "Consult the manual for more information on all the above operations.\n\n";
// The short addition for the newer options follows the historical screen.
const std::string kUsageAdditionStart =
    "Options (anywhere after the switch; \"-\" as a file name is standard input/output):\n";
// The usage screen must end with this line.
const std::string kUsageAdditionEnd =
    "    -h, --help        this screen;  -v, --version  the version\n\n";

}  // namespace

TEST(Version, PrintsVersionLineAndSucceeds) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-v"}, std::vector<std::string>{"-version", "extra"}}) {
        const auto result = RunVorlax(args);
        EXPECT_EQ(result.out, "Version 0.45\n\n");
        EXPECT_EQ(result.exitCode, 0);
    }
}

TEST(Usage, ShownForMissingOrUnknownSingleArgument) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"-o"},
          std::vector<std::string>{"-grm"}, std::vector<std::string>{"song.txt"},
          std::vector<std::string>{"-rfg"}}) {
        const auto result = RunVorlax(args);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind(kUsageStart, 0), 0u) << result.err;
        // The newer options section must start immediately where the historical usage text ends.
        EXPECT_NE(result.err.find(kUsageEnd + kUsageAdditionStart), std::string::npos);
        ASSERT_GE(result.err.size(), kUsageAdditionEnd.size());
        EXPECT_EQ(result.err.substr(result.err.size() - kUsageAdditionEnd.size()),
                  kUsageAdditionEnd);
        // The screen must contain no bell character.
        EXPECT_EQ(result.err.find('\a'), std::string::npos);
        EXPECT_EQ(result.exitCode, 2);
    }
}

TEST(Usage, TextIsComplete) {
    const auto result = RunVorlax({});
    // 3 banner lines, then 48 usage lines, then 17 lines on the newer options.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 3 + 48 + 17);
    EXPECT_NE(result.err.find("and <outfile> is the name of a modified version of <infile> that \n"
                              "contains an automatically-generated rhythm.\n"),
              std::string::npos);
    EXPECT_NE(result.err.find("    VORLAX.exe -p \"<parameter>\" <infile>\n"), std::string::npos);
}

TEST(CommandLineForm, WrongArgumentFormsShowTheirMessage) {
    const std::string setParameter =
        "Command specified incorrectly. The Set Parameter command should\n"
        "have 4 arguments, eg.:\n\n    VORLAX.exe -p \"+AutoMelody = 1\" mymidi.txt\n\n";
    // Each command has its own form message. For -p, too many words are refused just like too few.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-p"}, setParameter},
        {{"-p", "+AutoMelody = 1"}, setParameter},
        {{"-p", "+AutoMelody = 1", "song.txt", "extra"}, setParameter},
        {{"-ar", "in.txt"},
         "Command specified incorrectly. The Auto-Rhythm command should be\nsomething like:\n\n"
         "    VORLAX.exe -ar mymidi.txt mymidi_groove.txt\n"},
        {{"-ac", "in.txt"},
         "Command specified incorrectly. The Auto-Chords command should be\nsomething like:\n\n"
         "    VORLAX.exe -ac mymidi.txt mymidi_ac.txt\n"},
        {{"-m", "in.mid"},
         "Command specified incorrectly. The MIDI-To-VORLAX command should be\nsomething like:\n\n"
         "    VORLAX.exe -m mymidi.mid mymidi.txt\n"},
    };
    for (const auto& c : cases) {
        const auto result = RunVorlax(c.args);
        EXPECT_EQ(result.out, "") << c.args[0];
        EXPECT_EQ(result.err, ErrorText(c.message)) << c.args[0];
        EXPECT_EQ(result.exitCode, 2) << c.args[0];
    }
}

TEST(InputChecks, OpenTestComesBeforeTheSameNameTest) {
    TempDir dir;
    WriteFile(dir.File("a.txt"), "# nothing\n");
    const struct {
        std::vector<std::string> args;
        std::string message;
        int exitCode;
        std::string note = "";  // the line after the message, if any
    } cases[] = {
        {{"a.txt", "a.txt"}, "Input and output filenames must not be the same.", 2},
        {{"missing.txt", "missing.txt"},
         "Unable to open input file.",
         1,
         "note: cannot read 'missing.txt': no such file\n"},
        {{"missing.txt", "out.mid"},
         "Unable to open input file.",
         1,
         "note: cannot read 'missing.txt': no such file\n"},
        {{"-ar", "a.txt", "a.txt"}, "Input and output filenames must not be the same.", 2},
        {{"-ac", "missing.txt", "out.txt"},
         "Unable to open input file.",
         1,
         "note: cannot read 'missing.txt': no such file\n"},
        {{"-m", "missing.mid", "out.txt"},
         "Unable to open input file.",
         1,
         "note: cannot read 'missing.mid': no such file\n"},
        {{"-m", "a.txt", "a.txt"}, "Input and output filenames must not be the same.", 2},
        {{"-p", "+Velocity=80", "missing.txt"},
         "Unable to open input file.",
         1,
         "note: cannot read 'missing.txt': no such file\n"},
    };
    // missing.txt given as both input and output reports the missing input with exit code 1, not
    // the same-name error with exit code 2. So the open check runs before the name comparison, and
    // it adds a note line naming the file.
    for (const auto& c : cases) {
        const auto result = RunVorlax(c.args, dir.path().string());
        EXPECT_EQ(result.out, "") << c.args[0] << " " << c.args[1];
        EXPECT_EQ(result.err, ErrorText(c.message) + c.note) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args[0] << " " << c.args[1];
    }
}
