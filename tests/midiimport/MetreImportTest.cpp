/*
 * Checks that the -m import carries a MIDI file's time signature and tempo into the text it
 * writes, using small fixtures made by abc2midi and an example the program renders itself. A new
 * file gets +TimeSignature and +Tempo lines before its music. An existing file opened with -o gets
 * only the time signature, rewritten or added. Later changes are kept out of the music and
 * reported on standard error. Most tests then render the written text back to MIDI to show the
 * program accepts it.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"

using namespace testsupport;

// The fixtures are small tunes written with abc2midi from the .abc files beside them:
// `abc2midi waltz.abc -o waltz.mid`. They carry the time signature and tempo of their
// "M:" and "Q:" lines.
namespace {

std::string Fixture(const std::string& name) {
    // The fixtures are read from the source tree, not from the temporary directory the program
    // runs in.
    return std::string(VORLAX_SOURCE_DIR) + "/tests/data/metre/" + name;
}

// Three beats of eight columns make a 3/4 bar 24 columns wide.
const std::string kWaltzRuler = "$ . . . | . . . | . . . ";
// Six eighth notes of four columns each make a 6/8 bar 24 columns wide too.
const std::string kSixEightRuler = "$ . . . . . | . . . . . ";
// A chord held for 24 columns, which is one whole bar in either metre.
const std::string kDottedHalf = "+#######################";

}  // namespace

TEST(MetreImport, WritesTheMetreAndTempoOfANewFileAndItsBars) {
    const struct {
        const char* midi;
        std::string written;
    } cases[] = {
        // M:3/4, Q:1/4=150: one chord a bar of three quarter notes.
        {"waltz.mid", "+TimeSignature=3/4\n+Tempo=150\n\n" + kWaltzRuler + kWaltzRuler +
                          kWaltzRuler + kWaltzRuler + "\n" + kDottedHalf + kDottedHalf +
                          kDottedHalf + kDottedHalf + "\nC, Am, Dm, G7\n"},
        // M:6/8, Q:3/8=50: 50 dotted quarters are 75 quarter notes a minute.
        {"ballad.mid", "+TimeSignature=6/8\n+Tempo=75\n\n" + kSixEightRuler + kSixEightRuler +
                           kSixEightRuler + kSixEightRuler + "\n" + kDottedHalf + kDottedHalf +
                           kDottedHalf + kDottedHalf + "\nG, Em, C, D\n"},
    };
    // Each ruler line holds four bars in both metres, so four chords fill exactly one line with no
    // padding.
    for (const auto& c : cases) {
        TempDir dir;
        const auto result = RunVorlax({"-m", Fixture(c.midi), "song.txt"}, dir.path().string());
        ASSERT_EQ(result.exitCode, 0) << c.midi << result.out << result.err;
        EXPECT_EQ(result.err, "") << c.midi;
        EXPECT_EQ(ReadFile(dir.File("song.txt")), c.written) << c.midi;
        // Rendering the written file to MIDI must succeed, which shows the header lines are ones
        // the program accepts.
        const auto render = RunVorlax({"song.txt", "song.mid"}, dir.path().string());
        EXPECT_EQ(render.exitCode, 0) << c.midi << render.out;
    }
}

TEST(MetreImport, KeepsTheFirstMetreAndTempoAndReportsLaterChanges) {
    // M:3/4 and Q:1/4=100, then [M:2/4] [Q:1/4=80] in bar 3.
    TempDir dir;
    const auto result = RunVorlax({"-m", Fixture("change.mid"), "song.txt"}, dir.path().string());
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    // The import still succeeds. Both changes fall in bar 3, and every bar keeps the first metre
    // and tempo.
    EXPECT_EQ(result.err,
              "The time signature changes to 2/4 in bar 3: the music is written in bars of 3/4 "
              "throughout.\nThe tempo changes in bar 3: only the first tempo, 100 beats a "
              "minute, is kept.\n");
    const std::string written = ReadFile(dir.File("song.txt"));
    EXPECT_TRUE(written.starts_with("+TimeSignature=3/4\n+Tempo=100\n\n" + kWaltzRuler)) << written;
}

TEST(MetreImport, AnExistingFileTakesTheMetreOfItsNewMusic) {
    const struct {
        const char* what;
        std::string head;
        const char* midi;
        std::string expectedHead;
    } cases[] = {
        {"no time signature yet", "+Velocity=90\n", "waltz.mid",
         "+Velocity=90\n\n+TimeSignature=3/4\n\n"},
        {"another time signature", "+TimeSignature = 6/8\n+Velocity=90\n\n", "waltz.mid",
         "+TimeSignature=3/4\n+Velocity=90\n\n"},
        {"a 3/4 file given 6/8 music", "+TimeSignature=3/4\n\n", "ballad.mid",
         "+TimeSignature=6/8\n\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir.File("song.txt"), c.head + "$ . . . | . . . | . . . | . . . \n+###\nC\n");
        // When the head names a metre, the starting music is redrawn in that metre, so only the
        // new music's metre differs. With no time signature, the four-beat ruler stays.
        if (c.head.find("6/8") != std::string::npos || c.head.find("3/4") != std::string::npos) {
            // Its music is of its own metre.
            const std::string ruler =
                c.head.find("6/8") != std::string::npos ? kSixEightRuler : kWaltzRuler;
            WriteFile(dir.File("song.txt"), c.head + ruler + "\n+###\nC\n");
        }
        const auto result =
            RunVorlax({"-m", Fixture(c.midi), "song.txt", "-o"}, dir.path().string());
        ASSERT_EQ(result.exitCode, 0) << c.what << result.out << result.err;
        const std::string written = ReadFile(dir.File("song.txt"));
        // A different time signature line is rewritten where it stands, with the spaces around '='
        // dropped. A file without one gets the line after its head.
        EXPECT_TRUE(written.starts_with(c.expectedHead)) << c.what << "\n" << written;
        // Unlike a new file, an existing file never gains a +Tempo line.
        EXPECT_EQ(written.find("+Tempo"), std::string::npos) << c.what;
        const auto render = RunVorlax({"song.txt", "song.mid"}, dir.path().string());
        EXPECT_EQ(render.exitCode, 0) << c.what << render.out;
    }
}

TEST(MetreImport, ARenderedWaltzComesBackInThreeFour) {
    TempDir dir;
    const auto render =
        RunVorlax({testsupport::ExamplePath("waltz.txt"), "waltz.mid"}, dir.path().string());
    ASSERT_EQ(render.exitCode, 0) << render.out;
    const auto result = RunVorlax({"-m", "waltz.mid", "song.txt"}, dir.path().string());
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::string written = ReadFile(dir.File("song.txt"));
    // The rendered waltz imports as 3/4 at tempo 160, and the imported text renders again.
    EXPECT_TRUE(written.starts_with("+TimeSignature=3/4\n+Tempo=160\n\n" + kWaltzRuler)) << written;
    const auto again = RunVorlax({"song.txt", "again.mid"}, dir.path().string());
    EXPECT_EQ(again.exitCode, 0) << again.out;
}
