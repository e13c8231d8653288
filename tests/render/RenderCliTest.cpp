/*
 * Runs the whole program through RunVorlax in a temporary directory and checks what the render
 * command writes. It covers an example read back by the external midicsv tool, every bundled
 * example checked for a well-formed file, the exact bytes of a one-chord file, the -o overwrite
 * rule, an unwritable path and a ten-thousand-bar input. Each test builds its inputs in its own
 * TempDir and passes that directory to RunVorlax, so relative output names land there. Written
 * files are read back as bytes and handed to the rendertest checkers, and an empty result from
 * them means no fault was found.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "TestSupport.h"
#include "app/FilePolicy.h"
#include "render/RenderTestSupport.h"

namespace {

using namespace testsupport;

// A missing or unreadable file gives empty bytes, so the checks below fail on size or content
// instead of throwing.
Bytes ReadBytes(const std::string& fileName) {
    return ReadBinaryFile(fileName).value_or(Bytes{});
}

// One bar of ruler, 32 columns wide; the command-file text built in these tests puts this line
// above each note-position line.
const std::string kRuler = "$ . . . | . . . | . . . | . . . ";

// The first Quick start command, run as a new user would: the example renders,
// and an independent reader accepts the file and finds every note of the
// command file in it.
TEST(RenderCommand, QuickStartFileIsReadByMidicsv) {
    // Stops at once, with a clear message, when midicsv cannot be found; std::system returns zero
    // only when command -v succeeds.
    ASSERT_EQ(std::system("command -v midicsv > /dev/null"), 0) << "midicsv is not installed";
    TempDir dir;
    const auto result = RunVorlax({ExamplePath("plain.txt"), "plain.mid"}, dir.path().string());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, 0);
    // midicsv converts the written file to CSV, and its stderr goes to complaints.txt so that any
    // warnings it prints can be checked to be absent.
    const std::string command = "midicsv " + dir.File("plain.mid") + " " + dir.File("plain.csv") +
                                " 2> " + dir.File("complaints.txt");
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadFile(dir.File("complaints.txt")), "");
    std::istringstream csv(ReadFile(dir.File("plain.csv")));
    int noteOns = 0;
    int noteOffs = 0;
    // Counts note-on and note-off records by their midicsv record names; each CSV line holds at
    // most one record.
    for (std::string line; std::getline(csv, line);) {
        if (line.find("Note_on_c") != std::string::npos) ++noteOns;
        if (line.find("Note_off_c") != std::string::npos) ++noteOffs;
    }
    // C, Am, F, G and C of three tones; Dm7, G7, Cmaj7 and Am7 of four.
    EXPECT_EQ(noteOns, 5 * 3 + 4 * 4);
    // Every struck note must be released, so the two counts match.
    EXPECT_EQ(noteOffs, noteOns);
}

// Every bundled example, copied first: rendering may write back into its command file.
TEST(RenderCommand, EveryExampleRendersAWellFormedFile) {
    // ExamplePath("") names the examples directory itself.
    const std::filesystem::path examples = std::filesystem::path(ExamplePath(""));
    int rendered = 0;
    for (const auto& entry : std::filesystem::directory_iterator(examples)) {
        if (entry.path().extension() != ".txt") continue;
        TempDir dir;
        const std::string name = entry.path().filename().string();
        // The command runs on the copy, by bare name, so any write-back leaves the bundled example
        // untouched.
        std::filesystem::copy_file(entry.path(), dir.File(name));
        const auto result = RunVorlax({name, "out.mid"}, dir.path().string());
        EXPECT_EQ(result.out, "") << name;
        const Bytes bytes = ReadBytes(dir.File("out.mid"));
        const bool band = bytes.size() > 9 && bytes[9] == 1;  // format 1: a band
        EXPECT_EQ(
            band ? rendertest::CheckWrittenBandFile(bytes) : rendertest::CheckWrittenFile(bytes),
            "")
            << name;
        ++rendered;
    }
    // Keeps an empty or misplaced examples directory from passing through a loop that checked
    // nothing.
    EXPECT_GE(rendered, 3);
}

TEST(RenderCommand, PlainCChordGivesTheSeventySixByteFile) {
    TempDir dir;
    // A header line, one bar of ruler, a strike held for eight columns and the chord C.
    WriteFile(dir.File("c.txt"), "# VORLAX Command File:\n" + kRuler + "\n+#######\nC\n");
    const auto result = RunVorlax({"c.txt", "c.mid"}, dir.path().string());
    EXPECT_EQ(result.out, "");
    const Bytes file = ReadBytes(dir.File("c.mid"));
    ASSERT_EQ(file.size(), 76u);
    // Bytes 48 to 72 hold the six note events, four bytes each; they match the note section of the
    // EncodeSmf byte-for-byte test.
    const Bytes notes(file.begin() + 48, file.begin() + 72);
    EXPECT_EQ(notes,
              (Bytes{0x00, 0x90, 0x3C, 0x50, 0x00, 0x90, 0x40, 0x50, 0x00, 0x90, 0x43, 0x50,
                     0x60, 0x80, 0x3C, 0x50, 0x00, 0x80, 0x40, 0x50, 0x00, 0x80, 0x43, 0x50}));
}

TEST(RenderCommand, ExistingOutputNeedsOverwriteSwitch) {
    TempDir dir;
    WriteFile(dir.File("song.mid"), "keep me");
    // The refusal comes before anything is written: the old content survives and the message names
    // the -o switch.
    const auto refused = RunVorlax({ExamplePath("plain.txt"), "song.mid"}, dir.path().string());
    EXPECT_EQ(refused.err,
              "\nERROR! Output file already exists. Use the -o "
              "switch to overwrite, eg:\n"
              "VORLAX.exe midicmds.txt MyMIDIFile.mid -o\n\n");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(ReadFile(dir.File("song.mid")), "keep me");

    // The same command with -o replaces the file with a well-formed render.
    const auto replaced =
        RunVorlax({ExamplePath("plain.txt"), "song.mid", "-o"}, dir.path().string());
    EXPECT_EQ(replaced.out, "");
    EXPECT_EQ(rendertest::CheckWrittenFile(ReadBytes(dir.File("song.mid"))), "");
}

TEST(RenderCommand, UnwritableOutputIsReported) {
    TempDir dir;
    // The directories do not exist inside the temp directory, so the output cannot be opened; the
    // message repeats the name exactly as it was given.
    const auto result =
        RunVorlax({ExamplePath("plain.txt"), "no/such/dir/song.mid"}, dir.path().string());
    EXPECT_EQ(result.err, "\nERROR! Unable to write output file: no/such/dir/song.mid\n\n");
    EXPECT_EQ(result.exitCode, 1);
}

// Ten thousand bars through the whole program: a smoke run, not a timing.
TEST(RenderCommand, TenThousandBarCommandFileRenders) {
    TempDir dir;
    // The header and two + settings, then 2500 blocks of four ruler bars each, which makes 10,000
    // bars in all.
    std::string text = "# VORLAX Command File:\n+RandVelVariation=20\n+NoteStagger=2\n";
    for (int block = 0; block < 2500; ++block) {
        text += kRuler + kRuler + kRuler + kRuler + "\n";
        // The line holds 28 '+' strikes, matching the 8 + 8 + 8 + 4 counts in the chord line's
        // parentheses. It is 82 columns long, against the 128 the four rulers span.
        text +=
            "+###+###+#######+###############+#+#+#+#+###+###+###    "
            "++++++++++++++++  +#######\n";
        text += "Am7(8), Dm9(8), G7(8), Cmaj7(4)\n";
    }
    WriteFile(dir.File("long.txt"), text);
    const auto result = RunVorlax({"long.txt", "long.mid"}, dir.path().string());
    EXPECT_EQ(result.out, "");
    std::vector<rendertest::Row> notes;
    EXPECT_EQ(rendertest::CheckWrittenFile(ReadBytes(dir.File("long.mid")), &notes), "");
    // Per block: Am7 4 tones × 8 strikes, Dm9 5 × 8, G7 4 × 8 and Cmaj7 4 × 4, which gives 120
    // note-ons. Doubling for the releases makes 240, and 2500 blocks make 600,000 rows.
    EXPECT_EQ(notes.size(), 2500u * (8 * 4 + 8 * 5 + 8 * 4 + 4 * 4) * 2);
}

}  // namespace
