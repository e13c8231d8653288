#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "render/ChordMarkers.h"

// Chord names carried through a MIDI file as markers: the render writes one at each
// chord change when asked, and the import takes its chords from them.

using testsupport::ReadFile;
using testsupport::RunVorlax;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

const std::string kRulers = "$ . . . | . . . | . . . | . . . $ . . . | . . . | . . . | . . . \n";
const std::string kStrikes = "+###############+###############+###############+###############\n";

// The command file rendered to song.mid and read back into back.txt.
std::string RoundTrip(const TempDir& dir, const std::string& commandFile) {
    WriteFile(dir.File("song.txt"), commandFile);
    const auto render = RunVorlax({"song.txt", "song.mid"}, dir.path().string());
    EXPECT_EQ(render.exitCode, 0) << render.out << render.err;
    const auto import = RunVorlax({"-m", "song.mid", "back.txt"}, dir.path().string());
    EXPECT_EQ(import.exitCode, 0) << import.out << import.err;
    return ReadFile(dir.File("back.txt"));
}

}  // namespace

TEST(ChordMarkers, AMarkerIsItsNameAsWritten) {
    EXPECT_EQ(MarkerEvent("D/F#"), (Bytes{0xFF, 0x06, 0x04, 'D', '/', 'F', '#'}));
    EXPECT_EQ(MarkerEvent(""), (Bytes{0xFF, 0x06, 0x00}));
}

TEST(ChordMarkers, OneMarkerAtEachChordChange) {
    // Strikes 0 and 1 are one chord struck twice, 2 has none, 3 and 4 change.
    const EventList events = {{0, 0, 60, 0x90, 80},   {48, 0, 60, 0x80, 80}, {48, 1, 60, 0x90, 80},
                              {96, 1, 60, 0x80, 80},  {96, 3, 62, 0x90, 80}, {90, 4, 64, 0x90, 80},
                              {192, 3, 62, 0x80, 80}, {192, 4, 64, 0x80, 80}};
    EXPECT_EQ(ChordChangeMarkers(events, {"C", "C", "", "Dm", "E7"}),
              (std::vector<ChordMarker>{{0, "C"}, {90, "E7"}, {96, "Dm"}}));
    EXPECT_TRUE(ChordChangeMarkers(events, {}).empty());
}

TEST(ChordMarkers, ARenderWritesThemOnlyWhenAsked) {
    const std::string music = kRulers + kStrikes + "C6, Am7/G, D/F#, G/B\n";
    TempDir dir;
    WriteFile(dir.File("plain.txt"), music);
    WriteFile(dir.File("marked.txt"), "+ChordMarkers = 1\n" + music);
    WriteFile(dir.File("off.txt"), "+ChordMarkers = 0\n" + music);
    for (const char* name : {"plain", "marked", "off"}) {
        const auto render = RunVorlax({std::string(name) + ".txt", std::string(name) + ".mid"},
                                      dir.path().string());
        ASSERT_EQ(render.exitCode, 0) << name << render.out << render.err;
    }
    const std::string plain = ReadFile(dir.File("plain.mid"));
    const std::string marked = ReadFile(dir.File("marked.mid"));
    EXPECT_EQ(ReadFile(dir.File("off.mid")), plain);
    // Four markers: a delta, FF 06, a length and the name each.
    EXPECT_EQ(marked.size(), plain.size() + 4 * 4 + std::string("C6Am7/GD/F#G/B").size());
    for (const char* text : {"\xFF\x06\x02"
                             "C6",
                             "\xFF\x06\x05"
                             "Am7/G",
                             "\xFF\x06\x04"
                             "D/F#",
                             "\xFF\x06\x03"
                             "G/B"}) {
        EXPECT_NE(marked.find(text), std::string::npos) << text;
    }
    WriteFile(dir.File("bad.txt"), "+ChordMarkers = 2\n" + music);
    const auto bad = RunVorlax({"bad.txt", "bad.mid"}, dir.path().string());
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("Invalid +ChordMarkers value (valid: 0 or 1)."), std::string::npos)
        << bad.err;
}

TEST(ChordMarkers, TheImportReadsTheChordsAsWritten) {
    const struct {
        const char* what;
        std::string header;
        std::string back;
    } cases[] = {
        // The one-part naming reads C E G A as Am7 and leaves out the bass.
        {"without markers", "", "Am7, Am7, D, G"},
        {"with markers", "+ChordMarkers = 1\n", "C6, Am7/G, D/Gb, G/B"},
        // The voicing makes other notes of the chords; the markers still name them.
        {"with markers, voiced", "+ChordMarkers = 1\n+BassNote = 1\n", "C6, Am7/G, D/Gb, G/B"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        EXPECT_EQ(RoundTrip(dir, c.header + kRulers + kStrikes + "C6, Am7/G, D/F#, G/B\n"),
                  kRulers + kStrikes + c.back + "\n")
            << c.what;
    }
}

TEST(ChordMarkers, MarkersThatNameNoChordAreLeftToTheNotes) {
    // A sequencer's section markers: the chords are named from the notes.
    TempDir dir;
    WriteFile(dir.File("song.txt"), kRulers + kStrikes + "C, Am, F, G\n");
    ASSERT_EQ(RunVorlax({"song.txt", "song.mid"}, dir.path().string()).exitCode, 0);
    std::string midi = ReadFile(dir.File("song.mid"));
    // The track name "Made by VORLAX" becomes a marker "Verse 1 VORLAX" of its length.
    const std::size_t name = midi.find("\xFF\x03\x0EMade by VORLAX");
    ASSERT_NE(name, std::string::npos);
    midi.replace(name, 17, "\xFF\x06\x0EVerse 1 VORLAX");
    WriteFile(dir.File("song.mid"), midi);
    const auto import = RunVorlax({"-m", "song.mid", "back.txt"}, dir.path().string());
    ASSERT_EQ(import.exitCode, 0) << import.out << import.err;
    EXPECT_EQ(ReadFile(dir.File("back.txt")), kRulers + kStrikes + "C, Am, F, G\n");
}
