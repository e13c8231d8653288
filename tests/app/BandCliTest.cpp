/*
 * Checks the accompaniment styles through the built program. Each style is applied to a bundled
 * example and rendered with a fixed seed, then compared with checked-in MIDI files, read back for
 * its drum and bass tracks, or turned back into chord text. WithStyle and StyledText build the
 * styled input, and kStyleRuns pairs each style with an example in its metre. Further tests cover
 * refused values, explicit parameters overriding a style, the --style option of -rfg, and chord
 * names surviving a round trip through MIDI.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "midiimport/SmfTracks.h"
#include "render/WrittenFileCheck.h"

using testsupport::ErrorText;
using testsupport::ExamplePath;
using testsupport::ReadFile;
using testsupport::RunVorlax;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// A bundled example with a +Style line before its first parameter.
std::string WithStyle(const std::string& example, const std::string& style) {
    const std::string text = ReadFile(ExamplePath(example));
    // The new line goes after the first newline that starts a parameter line; with none, find
    // gives npos, npos + 1 wraps to 0, and the line goes at the very start.
    const std::size_t at = text.find("\n+") + 1;
    return text.substr(0, at) + "+Style = " + style + "\n" + text.substr(at);
}

struct StyleRun {
    std::string style;
    std::string example;  // of the style's metre
};

// The example played in the style: band.txt names its own, the others get a line.
std::string StyledText(const StyleRun& run) {
    // Any example but band.txt gets a new +Style line from WithStyle.
    if (run.example != "band.txt") return WithStyle(run.example, run.style);
    std::string text = ReadFile(ExamplePath(run.example));
    // The setting's own line: the comment above it names the style too.
    const std::string own = "\n+Style = pop\n";
    // Only the first such line is replaced. Without one, the text comes back unchanged, and for
    // any style but pop the Golden test's comparison with pop's file then fails.
    const std::size_t at = text.find(own);
    if (at == std::string::npos) return text;
    text.replace(at, own.size(), "\n+Style = " + run.style + "\n");
    return text;
}

// waltz and ballad68 take examples in their own metre, since a pattern is refused in another one;
// the pop entry leaves band.txt as it stands.
const std::vector<StyleRun> kStyleRuns = {
    {"pop", "band.txt"},    {"rock", "band.txt"},       {"funk", "band.txt"},
    {"swing", "band.txt"},  {"jazzballad", "band.txt"}, {"bossa", "band.txt"},
    {"reggae", "band.txt"}, {"waltz", "waltz.txt"},     {"ballad68", "ballad68.txt"},
};

}  // namespace

// One example in every style, with a fixed seed, byte for byte. To regenerate after an
// intended change: tests/data/golden/regenerate.sh.
TEST(Golden, EveryStylePlaysTheCheckedInBand) {
    const std::string goldenDir = std::string(VORLAX_SOURCE_DIR) + "/tests/data/golden/";
    // With VORLAX_REGENERATE_GOLDEN set to any value, each render is written over its golden file
    // and nothing is compared.
    const bool regenerate = std::getenv("VORLAX_REGENERATE_GOLDEN") != nullptr;
    for (const StyleRun& run : kStyleRuns) {
        TempDir dir;
        WriteFile(dir.File("song.txt"), StyledText(run));
        // Seed 1 makes any random choices in the render repeat, so the bytes can match a stored
        // file.
        const auto result = RunVorlax({"song.txt", "song.mid", "--seed", "1"}, dir.path().string());
        ASSERT_EQ(result.exitCode, 0) << run.style << result.out << result.err;
        const std::string written = ReadFile(dir.File("song.mid"));
        const std::string golden = goldenDir + "style_" + run.style + ".mid";
        if (regenerate) {
            WriteFile(golden, written);
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(golden)) << golden;
        // EXPECT_TRUE on the comparison reports only the style name, not the MIDI bytes.
        EXPECT_TRUE(ReadFile(golden) == written) << run.style << " differs";
        // A style the file never reached would play pop's band again.
        if (run.style != "pop" && run.example == "band.txt") {
            EXPECT_NE(written, ReadFile(goldenDir + "style_pop.mid")) << run.style;
        }
    }
}

TEST(BandCli, DrumsOnlyOnTheKitWithinThePieceInEveryStyle) {
    for (const StyleRun& run : kStyleRuns) {
        TempDir dir;
        WriteFile(dir.File("song.txt"), StyledText(run));
        const auto result = RunVorlax({"song.txt", "song.mid", "--seed", "5"}, dir.path().string());
        ASSERT_EQ(result.exitCode, 0) << run.style << result.err;
        const std::string bytes = ReadFile(dir.File("song.mid"));
        // CheckWrittenBandFile returns an empty string when the file passes its checks.
        EXPECT_EQ(rendertest::CheckWrittenBandFile(Bytes(bytes.begin(), bytes.end())), "")
            << run.style;
        const auto read =
            ReadSmf({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        ASSERT_TRUE(read.has_value());
        ASSERT_GE(read->tracks.size(), 4u) << run.style;
        // end is the latest note start on track 1; no drum note may start after it.
        std::uint32_t end = 0;
        for (const SmfNote& note : read->tracks[1].notes) end = std::max(end, note.tick);
        const SmfTrack& drums = read->tracks.back();
        EXPECT_EQ(drums.name, "Drums");
        ASSERT_FALSE(drums.notes.empty());
        for (const SmfNote& note : drums.notes) {
            // Channel 9 counted from zero is MIDI channel 10, and keys 35 to 81 span the General
            // MIDI percussion map.
            EXPECT_EQ(note.channel, 9);
            EXPECT_GE(note.key, 35);
            EXPECT_LE(note.key, 81);
            EXPECT_LE(note.tick, end) << run.style;
        }
        for (const SmfTrack& track : read->tracks) {
            // Only tracks named Bass are checked: keys 28 to 55, on channel 1 counted from zero.
            if (track.name != "Bass") continue;
            for (const SmfNote& note : track.notes) {
                EXPECT_GE(note.key, 28);
                EXPECT_LE(note.key, 55);
                EXPECT_EQ(note.channel, 1);
            }
        }
    }
}

TEST(BandCli, RefusesAPatternOfAnotherMetreAndUnknownWords) {
    struct Case {
        std::string line;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"+Drums = rock",
         "Line 2: The drum pattern rock is written for 4/4 time; this piece is in 3/4."},
        {"+Style = ballad68",
         "Line 2: The drum pattern ballad68 is written for 6/8 time; this piece is in 3/4."},
        {"+Bass = walk", "Invalid +Bass value (valid: none, root, root5, walking, follow, pedal)."},
        {"+Swing = 101", "Invalid +Swing value (range 0-100)."},
        {"+Style = polka",
         "Invalid +Style value (valid: pop, rock, funk, swing, jazzballad, bossa, reggae, "
         "waltz, ballad68)."},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir.File("song.txt"), "# waltz\n" + c.line +
                                            "\n+TimeSignature = 3/4\n\n$ . . . | . . . | . . . \n"
                                            "+#######################\nC\n");
        const auto result = RunVorlax({"song.txt", "song.mid"}, dir.path().string());
        EXPECT_NE(result.exitCode, 0) << c.line;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.line << "\n" << result.err;
        // A refused piece writes no MIDI file.
        EXPECT_FALSE(std::filesystem::exists(dir.File("song.mid")));
    }
}

TEST(BandCli, ExplicitParametersWinOverTheStyle) {
    TempDir dir;
    WriteFile(dir.File("a.txt"), WithStyle("plain.txt", "swing"));
    // b spells out the settings swing is expected to bring and must give the same bytes as a, with
    // the same seed.
    WriteFile(dir.File("b.txt"),
              "+Bass = walking\n+Drums = swing\n+Swing = 60\n+Program = 0\n+BassProgram = 32\n"
              "+MelodyProgram = 65\n" +
                  ReadFile(ExamplePath("plain.txt")));
    // c puts two settings before the style line and must still differ from a, so explicit
    // parameters win even when written before +Style.
    WriteFile(dir.File("c.txt"), "+Swing = 0\n+Bass = pedal\n" + WithStyle("plain.txt", "swing"));
    ASSERT_EQ(RunVorlax({"a.txt", "a.mid", "--seed", "2"}, dir.path().string()).exitCode, 0);
    ASSERT_EQ(RunVorlax({"b.txt", "b.mid", "--seed", "2"}, dir.path().string()).exitCode, 0);
    ASSERT_EQ(RunVorlax({"c.txt", "c.mid", "--seed", "2"}, dir.path().string()).exitCode, 0);
    EXPECT_EQ(ReadFile(dir.File("a.mid")), ReadFile(dir.File("b.mid")));
    EXPECT_NE(ReadFile(dir.File("a.mid")), ReadFile(dir.File("c.mid")));
}

TEST(BandCli, StyleOptionOfTheFunkGrooveAddsOneLine) {
    TempDir dir;
    // -rfg writes a funk groove file; the second call asks for Bossa with a capital, expected back
    // as bossa.
    ASSERT_EQ(RunVorlax({"-rfg", "plain.txt", "--seed", "1"}, dir.path().string()).exitCode, 0);
    ASSERT_EQ(
        RunVorlax({"-rfg", "styled.txt", "--seed", "1", "--style", "Bossa"}, dir.path().string())
            .exitCode,
        0);
    std::string plain = ReadFile(dir.File("plain.txt"));
    const std::string styled = ReadFile(dir.File("styled.txt"));
    const std::string before = "+FunkStrumVelDeclineIncrement=8\n";
    // The expected text is the plain groove with +Style=bossa right after the
    // FunkStrumVelDeclineIncrement line.
    plain.insert(plain.find(before) + before.size(), "+Style=bossa\n");
    // The groove names its own file.
    const std::size_t name = plain.find("(plain.txt)");
    ASSERT_NE(name, std::string::npos);
    // 11 is the length of "(plain.txt)".
    plain.replace(name, 11, "(styled.txt)");
    EXPECT_EQ(styled, plain);
    const auto refused = RunVorlax({"-rfg", "x.txt", "--style", "polka"}, dir.path().string());
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_EQ(refused.err, ErrorText("The --style value must be one of pop, rock, funk, swing, "
                                     "jazzballad, bossa, reggae, waltz, ballad68."));
    const auto elsewhere =
        RunVorlax({"-ar", "x.txt", "y.txt", "--style", "pop"}, dir.path().string());
    EXPECT_NE(elsewhere.exitCode, 0);
    EXPECT_NE(elsewhere.err.find("option '--style' applies only to -rfg"), std::string::npos);
}

TEST(BandCli, ReadingABandFileBackNamesItsChords) {
    TempDir dir;
    WriteFile(dir.File("song.txt"), WithStyle("plain.txt", "rock"));
    ASSERT_EQ(RunVorlax({"song.txt", "song.mid", "--seed", "1"}, dir.path().string()).exitCode, 0);
    // -m turns the MIDI file back into a command file; its standard error must mention the drum
    // notes on channel 10.
    const auto result = RunVorlax({"-m", "song.mid", "back.txt"}, dir.path().string());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string back = ReadFile(dir.File("back.txt"));
    EXPECT_NE(back.find("C, Am, F, G"), std::string::npos) << back;
    EXPECT_NE(back.find("Dm7, G7"), std::string::npos) << back;
    EXPECT_NE(result.err.find("drum notes (channel 10)"), std::string::npos) << result.err;
}

TEST(BandCli, ABandFileComesBackWithItsChordsAsWritten) {
    // Colours the bass and the voicings blur (added tones, a suspension resolving within
    // the bar, a half-diminished chord over a walking bass), played on time and humanised.
    const std::string music =
        "$ . . . | . . . | . . . | . . . $ . . . | . . . | . . . | . . . \n"
        "+#######+#######+###+###+#######+###+###+#######+###############\n"
        "Cmaj7, Am9, G7sus4, G7, C#m7b5, F#7, Eadd9, Asus2, Dmaj9\n";
    // The expected names spell C# and F# as Db and Gb; every other name comes back as written.
    const std::string written = "Cmaj7, Am9, G7sus4, G7, Dbm7b5, Gb7, Eadd9, Asus2, Dmaj9";
    const std::string humanised = "+RandNoteStartOffset = 6\n+RandNoteEndOffset = 10\n";
    // Four styles, each rendered plain and humanised, make eight runs, all with seed 1.
    for (const std::string style : {"pop", "swing", "bossa", "jazzballad"}) {
        for (const bool human : {false, true}) {
            TempDir dir;
            WriteFile(dir.File("song.txt"),
                      "+Style = " + style + "\n" + (human ? humanised : "") + "\n" + music);
            ASSERT_EQ(
                RunVorlax({"song.txt", "song.mid", "--seed", "1"}, dir.path().string()).exitCode,
                0);
            const auto result = RunVorlax({"-m", "song.mid", "back.txt"}, dir.path().string());
            ASSERT_EQ(result.exitCode, 0) << result.err;
            const std::string back = ReadFile(dir.File("back.txt"));
            // The names must appear as one whole line, up to its newline.
            EXPECT_NE(back.find(written + "\n"), std::string::npos)
                << style << (human ? ", humanised" : "") << "\n"
                << back;
        }
    }
}
