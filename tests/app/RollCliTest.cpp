#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "TestSupport.h"
#include "app/FilePolicy.h"
#include "midiimport/MidiReader.h"

using namespace testsupport;

namespace {

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

Bytes ReadBytes(const std::string& fileName) {
    return ReadBinaryFile(fileName).value_or(Bytes{});
}

int NoteStarts(const std::string& midiFile) {
    std::ostringstream console;
    const auto events = ReadMidiNotes(ReadBytes(midiFile), console);
    if (!events) return -1;
    int starts = 0;
    for (const MidiNoteEvent& event : *events) starts += event.start ? 1 : 0;
    return starts;
}

const std::string kSong =
    "+TrackName = Roll & test\n"
    "$ . . . | . . . | . . . | . . . \n"
    "+###############+###############\n"
    "C, Am\n"
    "$ . . . | . . . | . . . | . . . \n"
    "+#######+#######+###+###########\n"
    "F, G7, C, C\n"
    "M: -1, -1, 12\n";

}  // namespace

TEST(RollOption, RenderWritesThePictureBesideAnUnchangedMidiFile) {
    TempDir dir;
    WriteFile(dir.File("song.txt"), kSong);
    const auto plain = RunVorlax({"song.txt", "plain.mid"}, dir.path().string());
    const auto result =
        RunVorlax({"song.txt", "song.mid", "--roll", "song.svg"}, dir.path().string());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(ReadBytes(dir.File("song.mid")), ReadBytes(dir.File("plain.mid")));
    const std::string svg = ReadFile(dir.File("song.svg"));
    EXPECT_EQ(Count(svg, "class=\"note\""), NoteStarts(dir.File("song.mid")));
    EXPECT_EQ(Count(svg, "class=\"note\""), 3 + 3 + 3 + 4 + 1 + 3);
    EXPECT_NE(svg.find(">Roll &amp; test</text>"), std::string::npos);
    for (const char* chord : {">C</text>", ">Am</text>", ">F</text>", ">G7</text>"}) {
        EXPECT_EQ(Count(svg, chord), chord == std::string(">C</text>") ? 2 : 1) << chord;
    }
    // The "M:" value 12 makes the last strike one melody note, C an octave up.
    EXPECT_EQ(Count(svg, ", melody</title>"), 1);
    EXPECT_NE(svg.find("<title>C4, velocity 80, bar 2, melody</title>"), std::string::npos);
    EXPECT_EQ(FileNames(dir),
              (std::set<std::string>{"song.txt", "plain.mid", "song.mid", "song.svg"}));
}

TEST(RollOption, OptionsMayStandAnywhereAfterTheFileNames) {
    TempDir dir;
    WriteFile(dir.File("song.txt"), kSong);
    WriteFile(dir.File("song.mid"), "old");
    WriteFile(dir.File("song.svg"), "old");
    const auto result =
        RunVorlax({"song.txt", "song.mid", "--roll", "song.svg", "-o"}, dir.path().string());
    EXPECT_EQ(result.exitCode, 0) << result.out;
    EXPECT_NE(ReadFile(dir.File("song.svg")), "old");
    const auto before =
        RunVorlax({"song.txt", "song.mid", "-o", "--roll", "song.svg"}, dir.path().string());
    EXPECT_EQ(before.exitCode, 0) << before.out;
}

TEST(RollOption, ImportDrawsTheMidiFileWithTheChordsFound) {
    TempDir dir;
    const auto render = RunVorlax({ExamplePath("plain.txt"), "plain.mid"}, dir.path().string());
    ASSERT_EQ(render.exitCode, 0);
    const auto plainImport = RunVorlax({"-m", "plain.mid", "plain.txt"}, dir.path().string());
    const auto result =
        RunVorlax({"-m", "plain.mid", "song.txt", "--roll", "plain.svg"}, dir.path().string());
    EXPECT_EQ(result.out, plainImport.out);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(ReadFile(dir.File("song.txt")), ReadFile(dir.File("plain.txt")));
    const std::string svg = ReadFile(dir.File("plain.svg"));
    EXPECT_EQ(Count(svg, "class=\"note\""), NoteStarts(dir.File("plain.mid")));
    EXPECT_NE(svg.find(">plain.mid</text>"), std::string::npos);
    for (const char* chord : {">Am</text>", ">Dm7</text>", ">G7</text>", ">Cmaj7</text>"}) {
        EXPECT_EQ(Count(svg, chord), 1) << chord;
    }
}

TEST(RollOption, BadRequestsFailCleanlyWithNothingWritten) {
    const std::string rollExists =
        "Output file already exists. Use the -o switch to overwrite, eg:\n"
        "VORLAX.exe midicmds.txt MyMIDIFile.mid --roll MyMIDIFile.svg -o";
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string message;
        int exitCode;
    } cases[] = {
        {"folder missing",
         {"song.txt", "song.mid", "--roll", "missing/song.svg"},
         "Unable to write output file: missing/song.svg",
         1},
        {"a folder in the way",
         {"song.txt", "song.mid", "--roll", "folder"},
         "Unable to write output file: folder",
         1},
        {"picture exists", {"song.txt", "song.mid", "--roll", "old.svg"}, rollExists, 1},
        {"picture over the command file",
         {"song.txt", "song.mid", "--roll", "./song.txt", "-o"},
         "Input and output filenames must not be the same.",
         2},
        {"picture over the MIDI file",
         {"song.txt", "song.mid", "--roll", "song.mid"},
         "Two outputs have the same name: song.mid\nEach file written needs a name of its own.",
         1},
        {"no file name",
         {"song.txt", "song.mid", "--roll"},
         "The --roll option needs a file name, eg:\n\n"
         "    VORLAX.exe song.txt song.mid --roll song.svg\n",
         2},
        {"an option for a name",
         {"song.txt", "song.mid", "--roll", "-o"},
         "The --roll option needs a file name, eg:\n\n"
         "    VORLAX.exe song.txt song.mid --roll song.svg\n",
         2},
        {"twice",
         {"song.txt", "song.mid", "--roll", "a.svg", "--roll", "b.svg"},
         "The --roll option may be given once, eg:\n\n"
         "    VORLAX.exe song.txt song.mid --roll song.svg\n",
         2},
        {"an operation that draws nothing",
         {"-ar", "song.txt", "out.txt", "--roll", "a.svg"},
         "The --roll option applies to a render and to -m, eg:\n\n"
         "    VORLAX.exe song.txt song.mid --roll song.svg\n",
         2},
        {"sound from an import",
         {"-m", "old.mid", "out.txt", "--wav", "a.wav"},
         "The --wav option applies to a render, eg:\n\n"
         "    VORLAX.exe song.txt song.mid --wav song.wav\n",
         2},
        {"a soundfont without sound",
         {"song.txt", "song.mid", "--soundfont", "x.sf2"},
         "The --soundfont option applies to WAV output, eg:\n\n"
         "    VORLAX.exe song.txt song.wav --soundfont mysounds.sf2\n",
         1},
        {"import picture exists", {"-m", "old.mid", "out.txt", "--roll", "old.svg"}, rollExists, 1},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir.File("song.txt"), kSong);
        WriteFile(dir.File("old.svg"), "old");
        WriteFile(dir.File("old.mid"), "old");
        std::filesystem::create_directory(dir.path() / "folder");
        const std::set<std::string> before = FileNames(dir);
        const auto result = RunVorlax(c.args, dir.path().string());
        EXPECT_EQ(result.out, "") << c.what;
        EXPECT_EQ(result.err, ErrorText(c.message)) << c.what;
        EXPECT_EQ(result.exitCode, c.exitCode) << c.what;
        EXPECT_EQ(FileNames(dir), before) << c.what;
        EXPECT_EQ(ReadFile(dir.File("old.svg")), "old") << c.what;
    }
}

TEST(RollOption, PictureOfAnUnwritableFolderLeavesNoMidiFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    TempDir dir;
    WriteFile(dir.File("song.txt"), kSong);
    std::filesystem::create_directory(dir.path() / "locked");
    std::filesystem::permissions(dir.path() / "locked", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    const auto result =
        RunVorlax({"song.txt", "song.mid", "--roll", "locked/song.svg"}, dir.path().string());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, ErrorText("Unable to write output file: locked/song.svg"));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(FileNames(dir), (std::set<std::string>{"song.txt", "locked"}));
}
