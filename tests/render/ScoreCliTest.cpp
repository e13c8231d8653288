/*
 * Runs the program end to end for MusicXML score output. It covers an output named .musicxml on
 * its own, a score written beside a MIDI file with --score, the -o rule for existing files, the
 * option errors, and a round trip of every example. That round trip goes into a score, back to a
 * command file with -x, and out to a score again. Scores are read back with ReadMusicXml and
 * compared by title, bars, chord names and positions, and fixed --seed values keep two renders of
 * one input comparable.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "charts/MusicXml.h"

using testsupport::ExamplePath;
using testsupport::FileNames;
using testsupport::ReadFile;
using testsupport::RunVorlax;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// One bar with strikes at columns 0, 4, 8 and 16, which the score keeps as the chord positions.
constexpr const char* kSong =
    "+TrackName = Score test\n"
    "+Tempo = 100\n"
    "$ . . . | . . . | . . . | . . . \n"
    "+###+###+#######+###############\n"
    "Dm7, G7, Cmaj7, A7b9\n";

}  // namespace

TEST(ScoreCli, AnOutputNamedMusicXmlIsWrittenAsAScoreAlone) {
    TempDir dir;
    WriteFile(dir.File("song.txt"), kSong);
    // The output name alone chooses a score: no MIDI file appears beside it.
    const auto result = RunVorlax({dir.File("song.txt"), dir.File("song.musicxml")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(FileNames(dir), (std::set<std::string>{"song.txt", "song.musicxml"}));
    const MusicXmlChart read = ReadMusicXml(ReadFile(dir.File("song.musicxml")));
    ASSERT_TRUE(read.readable);
    EXPECT_EQ(read.chart.title, "Score test");
    ASSERT_EQ(read.chart.bars.size(), 1U);
    EXPECT_EQ(read.chart.bars[0].chords,
              (std::vector<ChartChord>{{0, "Dm7"}, {4, "G7"}, {8, "Cmaj7"}, {16, "A7b9"}}));
}

TEST(ScoreCli, ScoreBesideTheMidiFileAndTheRefusals) {
    TempDir dir;
    WriteFile(dir.File("song.txt"), kSong);
    // The seed is 4 in both runs, so the lone score can be compared byte for byte with the one
    // written beside song.mid.
    auto result = RunVorlax({dir.File("song.txt"), dir.File("song.mid"), "--score",
                             dir.File("song.musicxml"), "--seed", "4"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(FileNames(dir), (std::set<std::string>{"song.txt", "song.mid", "song.musicxml"}));
    const std::string first = ReadFile(dir.File("song.musicxml"));
    // The same score whether or not a MIDI file is written beside it.
    result = RunVorlax({dir.File("song.txt"), dir.File("alone.musicxml"), "--seed", "4"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadFile(dir.File("alone.musicxml")), first);

    // An existing score is replaced only with -o.
    WriteFile(dir.File("old.musicxml"), "keep");
    // The refused score also stops the MIDI file, so b.mid is never created.
    result =
        RunVorlax({dir.File("song.txt"), dir.File("b.mid"), "--score", dir.File("old.musicxml")});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(ReadFile(dir.File("old.musicxml")), "keep");
    EXPECT_FALSE(std::filesystem::exists(dir.File("b.mid")));
    // The -o rule holds when the score is the main output too.
    result = RunVorlax({dir.File("song.txt"), dir.File("old.musicxml")});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(ReadFile(dir.File("old.musicxml")), "keep");
    result = RunVorlax({dir.File("song.txt"), dir.File("old.musicxml"), "-o"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(ReadFile(dir.File("old.musicxml")), "keep");

    // Only a render writes a score, and only one take.
    result = RunVorlax({"-rfg", dir.File("g.txt"), "--score", dir.File("g.musicxml")});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("The --score option applies to a render"), std::string::npos)
        << result.err;
    result = RunVorlax({dir.File("song.txt"), dir.File("t.mid"), "--takes", "2", "--score",
                        dir.File("t.musicxml")});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("--takes cannot be combined with --score."), std::string::npos)
        << result.err;
    // --score is the last argument, with no name after it.
    result = RunVorlax({dir.File("song.txt"), dir.File("s.mid"), "--score"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("The --score option needs a file name"), std::string::npos)
        << result.err;
}

// Every example, rendered as a score, read back by -x and rendered again, gives the same
// chords at the same places of the same bars. The examples are rendered from copies
// with a seed: "?" chords rewrite their file.
TEST(ScoreRoundTrip, EveryExampleKeepsItsChordsOnItsGrid) {
    // The examples directory, found as the parent of one known example.
    const std::filesystem::path examples =
        std::filesystem::path(ExamplePath("minimal.txt")).parent_path();
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(examples)) {
        if (entry.path().extension() != ".txt") continue;
        const std::string name = entry.path().filename().string();
        TempDir dir;
        // The bundled file is copied into the temp directory and only the copy is rendered.
        WriteFile(dir.File("song.txt"), ReadFile(entry.path().string()));
        auto result = RunVorlax({dir.File("song.txt"), dir.File("first.musicxml"), "--seed", "11"});
        ASSERT_EQ(result.exitCode, 0) << name << ": " << result.err;
        // -x reads the score back into a command file, which the next run renders with the same
        // seed.
        result = RunVorlax({"-x", dir.File("first.musicxml"), dir.File("back.txt")});
        ASSERT_EQ(result.exitCode, 0) << name << ": " << result.err;
        result = RunVorlax({dir.File("back.txt"), dir.File("second.musicxml"), "--seed", "11"});
        ASSERT_EQ(result.exitCode, 0) << name << ": " << result.err;
        const MusicXmlChart first = ReadMusicXml(ReadFile(dir.File("first.musicxml")));
        const MusicXmlChart second = ReadMusicXml(ReadFile(dir.File("second.musicxml")));
        ASSERT_FALSE(first.chart.bars.empty()) << name;
        ASSERT_EQ(first.chart.bars.size(), second.chart.bars.size()) << name;
        for (std::size_t bar = 0; bar < first.chart.bars.size(); ++bar) {
            EXPECT_EQ(first.chart.bars[bar].metre, second.chart.bars[bar].metre) << name;
            EXPECT_EQ(first.chart.bars[bar].chords, second.chart.bars[bar].chords)
                << name << " bar " << bar + 1;
        }
        // Every example's chords must fit the score exactly, with none recorded as approximations.
        EXPECT_TRUE(first.chart.approximations.empty()) << name;
        ++checked;
    }
    // At least ten examples must be checked, so an empty or moved directory cannot pass.
    EXPECT_GE(checked, 10);
}
