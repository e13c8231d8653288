/*
 * For each of the four generator commands, checks how the output file is handled. An existing
 * out.txt is left untouched and an error suggests the -o form. With -o, the old file is replaced
 * completely. An output inside a missing directory is reported by the path as typed, with exit
 * code 1. Every case first writes the same small source through WriteInput, so that -ar and -ac
 * have an input to read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"

using namespace testsupport;

namespace {

const std::string kExists = "Output file already exists. Use the -o switch to overwrite, eg:\n";

// Every generator leaves an existing output alone unless told to overwrite it.
struct RefusalCase {
    std::vector<std::string> args;  // the output is always "out.txt"
    std::string example;
};

// Each example is the command line that the refusal message suggests for that generator; it is
// compared word for word.
const RefusalCase kRefusals[] = {
    {{"-rfg", "out.txt"}, "VORLAX.exe midicmds.txt MyMIDIFile.mid -o"},
    {{"-grm", "out.txt"}, "VORLAX.exe -grm generic_rand_melodies.txt -o"},
    {{"-ar", "in.txt", "out.txt"}, "VORLAX.exe -ar mymidi.txt mymidi_rhythm.txt -o"},
    {{"-ac", "in.txt", "out.txt"}, "VORLAX.exe -ac mymidi.txt mymidi_ac.txt -o"},
};

// The input of -ar and -ac.
void WriteInput(const TempDir& dir) {
    testsupport::WriteFile(dir.File("in.txt"),
                           "+Velocity=90\n$ . . . | . . . | . . . | . . . \n+###+###\nAm, G\n");
}

}  // namespace

TEST(GeneratorOutput, ExistingFileIsRefusedAndLeftAsItWas) {
    for (const RefusalCase& c : kRefusals) {
        TempDir dir;
        WriteInput(dir);
        testsupport::WriteFile(dir.File("out.txt"), "keep me\n");
        const auto result = RunVorlax(c.args, dir.path().string());
        // The expected error is shaped as: a newline, "ERROR! ", the message, the example line,
        // then two newlines.
        EXPECT_EQ(result.err, "\nERROR! " + kExists + c.example + "\n\n") << c.args[0];
        EXPECT_EQ(testsupport::ReadFile(dir.File("out.txt")), "keep me\n") << c.args[0];
    }
}

TEST(GeneratorOutput, OverwriteFlagReplacesTheWholeFile) {
    for (const RefusalCase& c : kRefusals) {
        TempDir dir;
        WriteInput(dir);
        // The old file is far longer than any output, so a leftover tail that was not truncated
        // would show up as an '@'.
        testsupport::WriteFile(dir.File("out.txt"), std::string(200000, '@'));
        std::vector<std::string> args = c.args;
        args.push_back("-o");
        const auto result = RunVorlax(args, dir.path().string());
        EXPECT_EQ(result.out, "") << c.args[0];
        EXPECT_EQ(testsupport::ReadFile(dir.File("out.txt")).find('@'), std::string::npos)
            << c.args[0];
    }
}

TEST(GeneratorOutput, UnwritableOutputIsReportedWithItsName) {
    for (const RefusalCase& c : kRefusals) {
        TempDir dir;
        WriteInput(dir);
        std::vector<std::string> args = c.args;
        // Every args list ends with the output name, so replacing back() points the output into a
        // directory that does not exist.
        args.back() = "missing/out.txt";
        const auto result = RunVorlax(args, dir.path().string());
        EXPECT_EQ(result.err, "\nERROR! Unable to write output file: missing/out.txt\n\n")
            << c.args[0];
        EXPECT_EQ(result.exitCode, 1);
    }
}
