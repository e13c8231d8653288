/*
 * Runs the program end to end in a temporary folder and checks the melody file it writes for a
 * random melody. With AutoMelody on, a render leaves a file named after the input plus a
 * twelve-digit stamp, holding a track name and the bar's lines with the drawn "M:" line. Pasting
 * that line back gives the same MIDI bytes. The other tests check that no file is written without
 * a random melody, report an unwritable folder, keep separate files for repeated renders and
 * render the melody examples.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "ReadOnlyFolder.h"
#include "TestSupport.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

const std::string kRulerLine = "$ . . . | . . . | . . . | . . . ";

// Every melody file the render left in the directory.
std::vector<fs::path> MelodyFiles(const TempDir& dir) {
    // regex_match must match the whole name, so the numbered files like song_..._2.txt are not
    // counted here.
    static const std::regex kName(R"(song_\d{12}\.txt)");
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
        if (std::regex_match(entry.path().filename().string(), kName)) {
            found.push_back(entry.path());
        }
    }
    return found;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Only text ended by '\n' becomes a line, so "a\nb" gives {"a"}, and a text ending in "\n\n"
    // gives a last empty line.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

TEST(MelodyFileCommand, RecordsARandomMelodyThatPlaysAgainWhenPastedBack) {
    TempDir dir;
    const std::string head = "+AutoMelody = 1\n\n" + kRulerLine + "\n+###+###\nC, Am\n";
    WriteFile(dir.File("song.txt"), head);
    // The input and output names, then the folder to run in.
    const auto first = RunVorlax({"song.txt", "song.mid"}, dir.path().string());
    ASSERT_EQ(first.out, "");
    ASSERT_EQ(MelodyFiles(dir).size(), 1u);
    const fs::path melodyFile = MelodyFiles(dir).front();
    const std::vector<std::string> lines = SplitLines(ReadFile(melodyFile.string()));
    ASSERT_EQ(lines.size(), 7u) << ReadFile(melodyFile.string());
    EXPECT_EQ(lines[0], "+TrackName = " + melodyFile.filename().string());
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], kRulerLine);
    EXPECT_EQ(lines[3], "+###+###");
    EXPECT_EQ(lines[4], "C, Am");
    // The drawn values must come from the tone pools: 0, 2, 4, 7 or 9 over C, and 0, 3, 5, 7 or 10
    // over Am.
    EXPECT_TRUE(std::regex_match(lines[5], std::regex(R"(M: (0|2|4|7|9), (0|3|5|7|10))")))
        << lines[5];
    EXPECT_EQ(lines[6], "");

    // The "M:" line under the chords of a copy makes the same melody, drawn no more.
    fs::remove(melodyFile);
    // The recorded "M:" line goes under the chords, in place of the random draw.
    WriteFile(dir.File("song.txt"), head + lines[5] + "\n");
    const auto replay = RunVorlax({"song.txt", "again.mid"}, dir.path().string());
    ASSERT_EQ(replay.out, "");
    // Equal MIDI bytes show that the written values reproduce the drawn melody.
    EXPECT_EQ(ReadFile(dir.File("again.mid")), ReadFile(dir.File("song.mid")));
    // AutoMelody is still on, so the replay writes its own melody file; the first one was removed,
    // so exactly one remains.
    ASSERT_EQ(MelodyFiles(dir).size(), 1u);
    EXPECT_EQ(SplitLines(ReadFile(MelodyFiles(dir).front().string()))[5], lines[5]);
}

TEST(MelodyFileCommand, IsOnlyWrittenForARandomMelody) {
    TempDir dir;
    // Written values and no AutoMelody, so no melody file may appear.
    WriteFile(dir.File("song.txt"), kRulerLine + "\n+###+###\nC, Am\nM: 0, 7\n");
    ASSERT_EQ(RunVorlax({"song.txt", "song.mid"}, dir.path().string()).out, "");
    EXPECT_TRUE(MelodyFiles(dir).empty());
}

// In a folder the program may not write, the melody file (written first) fails.
TEST(MelodyFileCommand, ReportsAMelodyFileThatCannotBeWritten) {
    TempDir dir;
    WriteFile(dir.File("song.txt"), "+AutoMelody = 1\n" + kRulerLine + "\n+###\nC\n");
    const auto result = testsupport::RunVorlaxWithReadOnlyFolder(
        dir.path(), {"song.txt", "song.mid"}, dir.path().string());
    EXPECT_TRUE(std::regex_match(
        result.err, std::regex(R"(\nERROR! Unable to write output file: song_\d{12}\.txt\n\n)")))
        << result.err;
    // A failed write must give exit code 1 along with the message.
    EXPECT_EQ(result.exitCode, 1);
    // Nothing is left behind: no MIDI file, no half-written melody file.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename(), "song.txt") << entry.path();
    }
}

// Melody files are never replaced: renders within one second number theirs.
TEST(MelodyFileCommand, EveryRenderKeepsItsOwnMelodyFile) {
    TempDir dir;
    WriteFile(dir.File("song.txt"), "+AutoMelody = 1\n" + kRulerLine + "\n+###\nC\n");
    // Three renders of the same input; the melody files must all be kept.
    for (int i = 0; i < 3; ++i) RunVorlax({"song.txt", "song.mid", "-o"}, dir.path().string());
    // The second and third files get the suffixes _2 and _3. Renders that fall in different
    // seconds get plain names, which also match.
    static const std::regex kNumbered(R"(song_\d{12}(_[23])?\.txt)");
    int count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
        if (std::regex_match(entry.path().filename().string(), kNumbered)) ++count;
    }
    EXPECT_EQ(count, 3);
}

TEST(MelodyExamples, Render) {
    for (const char* name : {"arpeggio.txt", "melody.txt"}) {
        // On a copy: the melody example writes its melody file beside its input.
        TempDir dir;
        // Copying keeps the melody file the example writes out of the examples folder.
        fs::copy_file(testsupport::ExamplePath(name), dir.File(name));
        const auto result = RunVorlax({name, "out.mid"}, dir.path().string());
        EXPECT_EQ(result.out, "") << name;
        EXPECT_GT(fs::file_size(dir.File("out.mid")), 100u) << name;
    }
}

}  // namespace
