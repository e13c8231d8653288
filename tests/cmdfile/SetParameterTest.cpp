/*
 * Tests setting one parameter in a command file, through "-p" on the command line and through
 * SetParameter on parsed lines. An existing parameter line is rewritten as "+Name = value" where
 * it stands. A missing one is inserted with a blank line just before the first ruler, and every
 * other line stays as written. A refused value, an unknown name, a file that does not parse or a
 * folder that cannot be written gives exit code 1 and leaves the file byte for byte unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReadOnlyFolder.h"
#include "TestSupport.h"
#include "cmdfile/Parse.h"
#include "util/Random.h"

namespace {

using namespace testsupport;

const std::string kRulerLine = "$ . . . | . . . | . . . | . . . ";

// Line 5 sets AutoMelody; odd spacing, a comment block and a melody line show that
// the other lines are left as they are.
const std::string kWithAutoMelody =
    "# My song\n"
    "(# written\n"
    "   by hand #)\n"
    "+Velocity =  90\t\n"
    "+AutoMelody=0\n"
    "\n" +
    kRulerLine +
    "\n"
    "+###+###   \n"
    "C , Am\n"
    "M: 0, 2\n";

// The first ruler is at line 12.
const std::string kWithoutAutoMelody =
    "# My song\n"
    "\n"
    "+Velocity=90\n"
    "+BassNote=1\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "# music\n" +
    kRulerLine +
    "\n"
    "+###+###\n"
    "C, Am\n";

// In the refusal cases `after` holds the expected error message instead of the expected file text.
struct SetCase {
    const char* what;
    std::string before;
    std::string parameter;
    std::string after;
};

}  // namespace

TEST(SetParameterCommand, EditsOnlyTheParameterLine) {
    std::string inserted = kWithoutAutoMelody;
    // The expected insertion: the normalised parameter line and a blank line right before the
    // ruler.
    inserted.insert(inserted.find(kRulerLine), "+AutoMelody = 1\n\n");
    std::string replaced = kWithAutoMelody;
    // 13 is the length of "+AutoMelody=0", the whole line being replaced.
    replaced.replace(replaced.find("+AutoMelody=0"), 13, "+AutoMelody = 1");
    // The RandomGroove line must be written back as it is, not replaced by a drawn rhythm.
    const std::string groove = kRulerLine + "\nRandomGroove\nAm\n";
    const SetCase cases[] = {
        {"replaces the line in place", kWithAutoMelody, "+AutoMelody = 1", replaced},
        {"keeps RandomGroove unexpanded", "+AutoMelody=0\n" + groove, "AutoMelody=1",
         "+AutoMelody = 1\n" + groove},
        {"the + is optional", kWithAutoMelody, "AutoMelody=1", replaced},
        {"inserts before the first ruler", kWithoutAutoMelody, "+AutoMelody = 1", inserted},
        {"adds a final line end", kWithoutAutoMelody.substr(0, kWithoutAutoMelody.size() - 1),
         "  +AutoMelody   =1  ", inserted},
        {"keeps inner blanks of the value", kWithoutAutoMelody, "+TrackName =  My   Song ",
         std::string(kWithoutAutoMelody)
             .insert(kWithoutAutoMelody.find(kRulerLine), "+TrackName = My   Song\n\n")},
        {"drops pieces after the value", kWithoutAutoMelody, "+TrackName = a = b",
         std::string(kWithoutAutoMelody)
             .insert(kWithoutAutoMelody.find(kRulerLine), "+TrackName = a\n\n")},
    };
    for (const SetCase& c : cases) {
        TempDir dir;
        const std::string name = dir.File("song.txt");
        WriteFile(name, c.before);
        // No working folder is given, so the full path from dir.File is passed.
        const auto result = RunVorlax({"-p", c.parameter, name});
        EXPECT_EQ(result.out, "") << c.what;
        EXPECT_EQ(result.exitCode, 0) << c.what;
        EXPECT_EQ(ReadFile(name), c.after) << c.what;
    }
}

TEST(SetParameterCommand, RefusesAndLeavesFileUnchanged) {
    const SetCase cases[] = {
        {"value the parser refuses", kWithAutoMelody, "+AutoMelody = 2",
         "Invalid +AutoMelody value (valid: 0 or 1)."},
        {"missing value", kWithoutAutoMelody, "+AutoMelody",
         "Line 12: Value not supplied for +AutoMelody"},
        {"unknown name", kWithAutoMelody, "+Shuffle = 60",
         "Invalid command file parameter: +Shuffle"},
        {"name with inner blanks", kWithAutoMelody, "+ Auto Melody = 1",
         "Invalid command file parameter: + Auto Melody"},
        {"empty text", kWithAutoMelody, "", "Invalid command file parameter: +"},
        {"text starting with =", kWithAutoMelody, "=1", "Invalid command file parameter: +"},
        {"file that does not parse", kWithAutoMelody + "H7\n", "+AutoMelody = 1",
         "Line 11: Invalid line."},
    };
    for (const SetCase& c : cases) {
        TempDir dir;
        const std::string name = dir.File("song.txt");
        WriteFile(name, c.before);
        const auto result = RunVorlax({"-p", c.parameter, name});
        EXPECT_EQ(testsupport::WithoutLocation(result.err), "\nERROR! " + c.after + "\n\n")
            << c.what;
        // Empty text and text starting with '=' both leave an empty name, shown as a bare "+".
        EXPECT_EQ(result.exitCode, 1) << c.what;
        EXPECT_EQ(ReadFile(name), c.before) << c.what;
    }
}

TEST(SetParameterCommand, ReportsWriteFailureAndKeepsFile) {
    // In a folder the program may not write, the file cannot be replaced.
    TempDir dir;
    const std::string name = dir.File("song.txt");
    WriteFile(name, kWithAutoMelody);
    // Confirms the file is on disk before the run, so the last check compares with what the
    // program found.
    ASSERT_EQ(ReadFile(name), kWithAutoMelody);
    const auto result =
        testsupport::RunVorlaxWithReadOnlyFolder(dir.path(), {"-p", "+AutoMelody=1", name});
    EXPECT_EQ(result.err, "\nERROR! Unable to write output file: " + name + "\n\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(ReadFile(name), kWithAutoMelody);
}

// The renderer records the history count through the same step on the parsed lines.
TEST(SetParameter, EditsTheListItIsGiven) {
    const std::vector<std::string> lines = {"+Velocity=90", kRulerLine, "+###", "C"};
    Random random(1);
    const Expected<ParsedFile> file = ParseCommandFile(lines, {}, random);
    ASSERT_TRUE(file);
    const Expected<std::vector<std::string>> edited =
        SetParameter(file->lines, *file, "SYS_RCRHistoryCount=3");
    ASSERT_TRUE(edited);
    EXPECT_EQ(*edited, (std::vector<std::string>{"+Velocity=90", "+SYS_RCRHistoryCount = 3", "",
                                                 kRulerLine, "+###", "C"}));
    const Expected<std::vector<std::string>> again = SetParameter(*edited, *file, "+Velocity = 70");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->front(), "+Velocity = 70");
    const Expected<std::vector<std::string>> unknown = SetParameter(lines, *file, "+Shuffle=60");
    ASSERT_FALSE(unknown);
    // The refusal comes back as an error value with the same text the command line prints.
    EXPECT_EQ(unknown.error().code, kStatusUnknownParameter);
    EXPECT_EQ(unknown.error().text, "Invalid command file parameter: +Shuffle");
}
