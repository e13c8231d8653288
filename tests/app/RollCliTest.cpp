/*
 * Drives the command line with the --roll option and checks the SVG piano-roll pictures it writes
 * against the MIDI file written or read in the same run. Most tests write a command file into a
 * fresh TempDir, run the tool there with RunVorlax, then compare counts of text markers in the SVG
 * (note elements, chord labels, header facts) with the notes decoded from the MIDI file by
 * ReadMidiNotes. Other tests expect every refused request to leave the folder's set of file names
 * unchanged. They also check that a long piece is split into pages named through RollPageName, and
 * that those pages obey the same overwrite rule as any other output.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "TestSupport.h"
#include "app/FilePolicy.h"
#include "app/RollPictures.h"
#include "midiimport/MidiReader.h"
#include "render/PianoRoll.h"

using namespace testsupport;

namespace {

// Counts overlapping matches, because each new search starts one character past the last match
// rather than past its end: Count("aaaa", "aa") finds positions 0, 1 and 2 and returns 3.
int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// A file that cannot be read gives empty bytes rather than an error, so two missing files compare
// equal; the tests that rely on this also check exit codes or file names.
Bytes ReadBytes(const std::string& fileName) {
    return ReadBinaryFile(fileName).value_or(Bytes{});
}

// Gives the number of note-on events, which is the number of note elements the roll is expected to
// draw. It returns -1 when the MIDI file cannot be decoded, a value that no Count result can
// equal, so a broken file fails every comparison. Messages from the reader go to the local stream
// and are dropped.
int NoteStarts(const std::string& midiFile) {
    std::ostringstream console;
    const auto events = ReadMidiNotes(ReadBytes(midiFile), console);
    if (!events) return -1;
    int starts = 0;
    for (const MidiNoteEvent& event : *events) starts += event.start ? 1 : 0;
    return starts;
}

// Shared two-line command file. Its track name holds an ampersand that the picture must escape,
// and its M: line turns one strike into a melody note, which the render test looks for.
const std::string kSong =
    "+TrackName = Roll & test\n"
    "$ . . . | . . . | . . . | . . . \n"
    "+###############+###############\n"
    "C, Am\n"
    "$ . . . | . . . | . . . | . . . \n"
    "+#######+#######+###+###########\n"
    "F, G7, C, C\n"
    "M: -1, -1, 12\n";

// The header's facts: "N bars, M notes, LOW to HIGH".
std::string HeaderFacts(const std::string& svg) {
    // Takes the whole text node that holds the first " bars, ": everything from just after the
    // preceding '>' up to the next '<'. For example, <text>16 bars, 40 notes, C2 to E5</text>
    // gives "16 bars, 40 notes, C2 to E5". It returns empty when no header exists. If no '>' comes
    // before the match, rfind gives npos, and npos + 1 wraps to 0, so the text is taken from the
    // start.
    const std::size_t bars = svg.find(" bars, ");
    if (bars == std::string::npos) return {};
    const std::size_t start = svg.rfind('>', bars) + 1;
    return svg.substr(start, svg.find('<', bars) - start);
}

}  // namespace

// The expected header is derived from the MIDI file that the same run wrote rather than from fixed
// numbers, so random offsets under three seeds can move notes freely. Even so, the bar count must
// stay sixteen in every case.
TEST(RollOption, HeaderCountsTheMusicsBarsAndNamesItsLowestAndHighestNotes) {
    // Sixteen bars of a ballad; early starts make the MIDI file begin one bar late.
    std::string ballad;
    for (int line = 0; line < 8; ++line) {
        ballad +=
            "$ . . . | . . . | . . . | . . . $ . . . | . . . | . . . | . . . \n"
            "+###############+###############+###############+###############\n"
            "Am7, Dm7, G7, Cmaj7/G\n";
    }
    TempDir dir;
    // Each case puts its parameters ahead of the same ballad; the offset cases make note starts
    // move, and so make the lowest and highest notes and the note count vary by seed.
    const struct {
        const char* what;
        std::string parameters;
    } cases[] = {
        {"plain", ""},
        {"random start offsets", "+RandNoteStartOffset = 12\n+RandNoteEndOffset = 12\n"},
        {"trimmed offsets", "+RandNoteStartOffset = 12\n+RandNoteOffsetTrim = 1\n"},
    };
    for (const auto& c : cases) {
        // The file names stay the same across cases and seeds, so the -o below is what lets each
        // later run replace ballad.mid and ballad.svg.
        WriteFile(dir.File("ballad.txt"), c.parameters + "+BassNote = 1\n" + ballad);
        for (const char* seed : {"1", "2", "3"}) {
            ASSERT_EQ(RunVorlax({"ballad.txt", "ballad.mid", "--roll", "ballad.svg", "-o", "--seed",
                                 seed},
                                dir.path().string())
                          .exitCode,
                      0);
            std::ostringstream console;
            const auto events = ReadMidiNotes(ReadBytes(dir.File("ballad.mid")), console);
            ASSERT_TRUE(events.has_value());
            // The lowest note starts at the top MIDI value of 127 and the highest at 0, so the
            // first note-on sets both. Only note-on events are counted, so note-offs are not
            // counted twice.
            int lowest = 127;
            int highest = 0;
            int notes = 0;
            for (const MidiNoteEvent& event : *events) {
                if (!event.start) continue;
                ++notes;
                lowest = std::min(lowest, event.note);
                highest = std::max(highest, event.note);
            }
            EXPECT_EQ(HeaderFacts(ReadFile(dir.File("ballad.svg"))),
                      "16 bars, " + std::to_string(notes) + " notes, " +
                          NoteNameWithOctave(lowest) + " to " + NoteNameWithOctave(highest))
                << c.what << ", seed " << seed;
        }
    }
}

// Adding --roll must change nothing else: no console output, the same MIDI bytes as a run without
// it, and the picture as the only extra file.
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
    // A fixed total pins the count independently of NoteStarts, so a reader and a renderer that
    // agree on a wrong number still fail.
    EXPECT_EQ(Count(svg, "class=\"note\""), 3 + 3 + 3 + 4 + 1 + 3);
    EXPECT_NE(svg.find(">Roll &amp; test</text>"), std::string::npos);
    // Labels are matched together with their surrounding > and </text>, so that "C" is not also
    // found inside "Cmaj7" or other text.
    for (const char* chord : {">C</text>", ">Am</text>", ">F</text>", ">G7</text>"}) {
        EXPECT_EQ(Count(svg, chord), chord == std::string(">C</text>") ? 2 : 1) << chord;
    }
    // The "M:" value 12 makes the last strike one melody note, C an octave up.
    EXPECT_EQ(Count(svg, ", melody</title>"), 1);
    EXPECT_NE(svg.find("<title>C4, velocity 80, bar 2, melody</title>"), std::string::npos);
    // Comparing the set of names catches any stray or extra file written beside the expected
    // outputs.
    EXPECT_EQ(FileNames(dir),
              (std::set<std::string>{"song.txt", "plain.mid", "song.mid", "song.svg"}));
}

// Both MIDI and picture files exist before the first run, so its success shows that -o placed
// after --roll's name still counts.
TEST(RollOption, OptionsMayStandAnywhereAfterTheFileNames) {
    TempDir dir;
    WriteFile(dir.File("song.txt"), kSong);
    WriteFile(dir.File("song.mid"), "old");
    WriteFile(dir.File("song.svg"), "old");
    const auto result =
        RunVorlax({"song.txt", "song.mid", "--roll", "song.svg", "-o"}, dir.path().string());
    EXPECT_EQ(result.exitCode, 0) << result.out;
    EXPECT_NE(ReadFile(dir.File("song.svg")), "old");
    // The outputs now exist from the first run, so success here shows that -o placed before --roll
    // also counts.
    const auto before =
        RunVorlax({"song.txt", "song.mid", "-o", "--roll", "song.svg"}, dir.path().string());
    EXPECT_EQ(before.exitCode, 0) << before.out;
}

// With -m the tool imports a MIDI file into a command file. Adding --roll must leave the import's
// console output and written file identical to a plain import, and must draw the imported notes
// with the chords detected.
TEST(RollOption, ImportDrawsTheMidiFileWithTheChordsFound) {
    TempDir dir;
    // The bundled example is rendered first, to get a MIDI file to import.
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
    // Here no command file supplies a track name, and the test expects the MIDI file's name as a
    // text label instead.
    EXPECT_NE(svg.find(">plain.mid</text>"), std::string::npos);
    for (const char* chord : {">Am</text>", ">Dm7</text>", ">G7</text>", ">Cmaj7</text>"}) {
        EXPECT_EQ(Count(svg, chord), 1) << chord;
    }
}

// Every case must leave no trace: empty standard output, the exact error text and exit code, an
// unchanged set of names, and the old picture untouched.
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
        // The directory named "folder" makes "--roll folder" collide with an existing non-file.
        std::filesystem::create_directory(dir.path() / "folder");
        const std::set<std::string> before = FileNames(dir);
        const auto result = RunVorlax(c.args, dir.path().string());
        EXPECT_EQ(result.out, "") << c.what;
        EXPECT_EQ(result.err, ErrorText(c.message)) << c.what;
        EXPECT_EQ(result.exitCode, c.exitCode) << c.what;
        // Comparing name sets catches partial output, such as a MIDI file left behind when the
        // picture could not be written.
        EXPECT_EQ(FileNames(dir), before) << c.what;
        EXPECT_EQ(ReadFile(dir.File("old.svg")), "old") << c.what;
    }
}

// The picture's folder exists but cannot be written to, so the failure shows only when the file is
// written; even so, song.mid must not remain. Root ignores the permission bits, hence the skip.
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

// With a single page the name stays as given. With more pages, -N goes before the last extension
// of the file's own name. A dot in a folder name is not an extension, and a name that is only a
// leading dot plus letters, such as ".svg", gets the number at its end.
TEST(RollPageName, NumbersThePagesBeforeTheExtension) {
    const struct {
        std::string name;
        int page, pages;
        std::string expected;
    } cases[] = {
        {"song.svg", 1, 1, "song.svg"}, {"song.svg", 2, 3, "song-2.svg"},
        {"a.b.SVG", 1, 2, "a.b-1.SVG"}, {"takes.v2/song", 3, 3, "takes.v2/song-3"},
        {".svg", 1, 2, ".svg-1"},       {"dir/.hidden.svg", 2, 2, "dir/.hidden-2.svg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RollPageName(c.name, c.page, c.pages), c.expected) << c.name;
    }
}

TEST(RollOption, ALongPieceIsDrawnAsPagesThatFollowTheOutputRules) {
    // 70 bars: more than the 64 bars of one page.
    std::string song = "+BassNote = 1\n";
    // Thirty-five lines give the 70 bars, two per line as in the ballad above.
    for (int line = 0; line < 35; ++line) {
        song +=
            "$ . . . | . . . | . . . | . . . $ . . . | . . . | . . . | . . . \n"
            "+#######+#######+#######+#######+#######+#######+#######+#######\n"
            "C(4), Am(2), F(2)\n";
    }
    TempDir dir;
    WriteFile(dir.File("long.txt"), song);
    const auto result =
        RunVorlax({"long.txt", "long.mid", "--roll", "long.svg"}, dir.path().string());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Paged output uses only numbered names; long.svg itself is never created.
    EXPECT_EQ(FileNames(dir),
              (std::set<std::string>{"long.txt", "long.mid", "long-1.svg", "long-2.svg"}));
    const std::string first = ReadFile(dir.File("long-1.svg"));
    const std::string second = ReadFile(dir.File("long-2.svg"));
    // Every note is drawn once, on the page of its start; bar numbers run on.
    EXPECT_EQ(Count(first, "class=\"note\"") + Count(second, "class=\"note\""),
              NoteStarts(dir.File("long.mid")));
    EXPECT_NE(first.find("; page 1 of 2</text>"), std::string::npos);
    EXPECT_NE(second.find("; page 2 of 2</text>"), std::string::npos);
    // Bar labels run on across pages: page 1 ends at 64, and page 2 starts at 65 and reaches 70.
    EXPECT_NE(first.find(">64</text>"), std::string::npos);
    EXPECT_EQ(first.find(">65</text>"), std::string::npos);
    EXPECT_NE(second.find(">65</text>"), std::string::npos);
    EXPECT_NE(second.find(">70</text>"), std::string::npos);

    // A page already there is replaced only with -o, like any output.
    WriteFile(dir.File("long-2.svg"), "old");
    WriteFile(dir.File("other.svg"), "old");
    // The existing pages refuse the run before anything is written, so again.mid, a new name, is
    // never created and the page keeps its old content.
    const auto refused =
        RunVorlax({"long.txt", "again.mid", "--roll", "long.svg"}, dir.path().string());
    EXPECT_EQ(refused.err, ErrorText("Output file already exists. Use the -o switch to overwrite, "
                                     "eg:\nVORLAX.exe midicmds.txt MyMIDIFile.mid --roll "
                                     "MyMIDIFile.svg -o"));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(ReadFile(dir.File("long-2.svg")), "old");
    EXPECT_FALSE(std::filesystem::exists(dir.File("again.mid")));
    // With -o the page is rewritten, and it must equal the first run's page, so this file renders
    // the same each time.
    ASSERT_EQ(RunVorlax({"long.txt", "long.mid", "--roll", "long.svg", "-o"}, dir.path().string())
                  .exitCode,
              0);
    EXPECT_EQ(ReadFile(dir.File("long-2.svg")), second);

    // -m draws the pages of what it reads.
    const auto imported = RunVorlax({"-m", "long.mid", "long_import.txt", "--roll", "import.svg"},
                                    dir.path().string());
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_TRUE(std::filesystem::exists(dir.File("import-1.svg")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("import-2.svg")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("import.svg")));
}
