#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "cmdfile/Metre.h"
#include "midiimport/MidiReader.h"
#include "render/RenderDriver.h"

// A user's files are never lost: the command line against other spellings of one file,
// links, devices, permissions, folders as inputs, long names and line-end styles. The
// faults that need signals, races, full or read-only file systems are in file_faults.sh.

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

const std::string kSameFile = ErrorText("Input and output filenames must not be the same.");
const std::string kCannotOpen = ErrorText("Unable to open input file.");

struct Folder {
    TempDir dir;
    std::string song;  // plain.txt, also as hard.txt (a hard link) and soft.txt (a link)
    std::string midi;  // its render, also as hard.mid

    Folder() : song(ReadFile(ExamplePath("plain.txt"))) {
        WriteFile(dir.File("song.txt"), song);
        fs::create_hard_link(dir.File("song.txt"), dir.File("hard.txt"));
        fs::create_symlink("song.txt", dir.File("soft.txt"));
        RunVorlax({"song.txt", "song.mid"}, dir.path().string());
        midi = ReadFile(dir.File("song.mid"));
        fs::create_hard_link(dir.File("song.mid"), dir.File("hard.mid"));
    }
};

// Input and output are the same when they are one file on disk, however it is spelled.
TEST(UserFiles, SameFileUnderAnotherNameIsRefused) {
    Folder folder;
    const std::string absolute = folder.dir.File("song.txt");
    const std::vector<std::vector<std::string>> cases = {
        {"song.txt", "./song.txt", "-o"},        {"song.txt", absolute, "-o"},
        {"song.txt", "hard.txt", "-o"},          {"song.txt", "soft.txt", "-o"},
        {"-ar", "song.txt", "./song.txt", "-o"}, {"-ac", "song.txt", "hard.txt", "-o"},
        {"-m", "song.mid", "./song.mid", "-o"},  {"-m", "song.mid", "hard.mid", "-o"},
    };
    for (const auto& args : cases) {
        const auto result = RunVorlax(args, folder.dir.path().string());
        EXPECT_EQ(result.err, kSameFile) << args[1];
        EXPECT_EQ(result.exitCode, 2) << args[1];
    }
    EXPECT_EQ(ReadFile(folder.dir.File("song.txt")), folder.song);
    EXPECT_EQ(ReadFile(folder.dir.File("song.mid")), folder.midi);
}

// A device is written to directly, without -o, and stays a device.
TEST(UserFiles, DeviceOutputIsWrittenToAndKept) {
    Folder folder;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"song.txt", "/dev/null"}, {"song.txt", "/dev/null", "-o"}}) {
        const auto result = RunVorlax(args, folder.dir.path().string());
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitCode, 0);
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A rewrite keeps the file's mode, its hard links and its symbolic links.
TEST(UserFiles, RewriteKeepsModeLinksAndSymbolicLinks) {
    Folder folder;
    fs::permissions(folder.dir.File("song.txt"), fs::perms::owner_read | fs::perms::owner_write);
    for (const char* name : {"song.txt", "hard.txt", "soft.txt"}) {
        const auto result = RunVorlax({"-p", "+Velocity = 111", name}, folder.dir.path().string());
        EXPECT_EQ(result.err, "") << name;
    }
    struct stat info {};
    ASSERT_EQ(stat(folder.dir.File("song.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_nlink, 2u);
    EXPECT_TRUE(fs::is_symlink(folder.dir.File("soft.txt")));
    EXPECT_NE(ReadFile(folder.dir.File("hard.txt")).find("+Velocity = 111"), std::string::npos);
}

// A link to a file not there yet is an existing output: it needs -o, then the file is
// written through it.
TEST(UserFiles, DanglingLinkOutputNeedsOverwriteAndIsWrittenThrough) {
    Folder folder;
    fs::create_symlink("real.mid", folder.dir.File("link.mid"));
    auto result = RunVorlax({"song.txt", "link.mid"}, folder.dir.path().string());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Output file already exists."), std::string::npos);
    result = RunVorlax({"song.txt", "link.mid", "-o"}, folder.dir.path().string());
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(fs::is_symlink(folder.dir.File("link.mid")));
    EXPECT_EQ(ReadFile(folder.dir.File("real.mid")), folder.midi);
}

// A folder as input is an input that cannot be opened, a folder as output one that
// cannot be written: messages, never an abort.
TEST(UserFiles, FolderInputsAndOutputsGiveMessages) {
    const std::string kIsAFolder = "note: cannot read 'folder': it is a folder\n";
    Folder folder;
    fs::create_directory(folder.dir.File("folder"));
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"folder", "out.mid"}, kCannotOpen + kIsAFolder},
        {{"-m", "folder", "out.txt"}, kCannotOpen + kIsAFolder},
        {{"-p", "+Velocity=1", "folder"}, kCannotOpen + kIsAFolder},
        {{"-ar", "folder", "out.txt"}, kCannotOpen + kIsAFolder},
        {{"-ac", "folder", "out.txt"}, kCannotOpen + kIsAFolder},
        {{"-m", "song.mid", "folder", "-o"}, ErrorText("Unable to write output file: folder")},
        {{"song.txt", "folder", "-o"}, ErrorText("Unable to write output file: folder")},
    };
    for (const auto& c : cases) {
        const auto result = RunVorlax(c.args, folder.dir.path().string());
        EXPECT_EQ(result.err, c.out) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(result.exitCode, 1) << c.args[0] << " " << c.args[1];
    }
    EXPECT_TRUE(fs::is_directory(folder.dir.File("folder")));
}

// The temporary name always fits: outputs at the longest names a folder takes.
TEST(UserFiles, LongestOutputNamesAreWritten) {
    Folder folder;
    for (std::size_t length : {241u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".mid";
        for (int run = 0; run < 2; ++run) {
            const auto result = RunVorlax({"song.txt", name, "-o"}, folder.dir.path().string());
            EXPECT_EQ(result.err, "") << length;
        }
        EXPECT_EQ(ReadFile(folder.dir.File(name)), folder.midi) << length;
    }
}

// A command file rewritten in place keeps its line ends and byte-order mark; a render
// rewrites it only when it replaced a "?" chord.
TEST(UserFiles, RewritesKeepLineEndsAndOnlyHappenWhenNeeded) {
    const std::string ruler = "$ . . . | . . . | . . . | . . . ";
    const std::string crlf =
        "\xEF\xBB\xBF+RandomChordReplacementKey=C\r\n" + ruler + "\r\n+###+###\r\n?C, Am\r\n";
    const std::string noQuestion = "+RandomChordReplacementKey=C\n" + ruler + "\n+###+###\nC, Am\n";
    TempDir dir;
    WriteFile(dir.File("q.txt"), crlf);
    WriteFile(dir.File("k.txt"), noQuestion);
    EXPECT_EQ(RunVorlax({"q.txt", "q.mid"}, dir.path().string()).err, "");
    EXPECT_EQ(RunVorlax({"-p", "+Velocity = 99", "q.txt"}, dir.path().string()).err, "");
    const std::string rewritten = ReadFile(dir.File("q.txt"));
    EXPECT_EQ(rewritten.rfind("\xEF\xBB\xBF", 0), 0u);
    EXPECT_NE(rewritten.find("+Velocity = 99\r\n"), std::string::npos);
    EXPECT_NE(rewritten.find("#?C, Am\r\n"), std::string::npos);
    std::size_t bareLineFeeds = 0;
    for (std::size_t i = 0; i < rewritten.size(); ++i) {
        if (rewritten[i] == '\n' && (i == 0 || rewritten[i - 1] != '\r')) ++bareLineFeeds;
    }
    EXPECT_EQ(bareLineFeeds, 0u);
    EXPECT_EQ(RunVorlax({"k.txt", "k.mid"}, dir.path().string()).err, "");
    EXPECT_EQ(ReadFile(dir.File("k.txt")), noQuestion);
}

// A piece whose last events lie beyond what a MIDI file's deltas can carry is refused
// with a message: no note is moved to fit, nothing is written.
TEST(UserFiles, PieceTooLongForAMidiFileIsRefused) {
    const std::string ruler = "$ . . . | . . . | . . . | . . . ";
    const std::string block = ruler + ruler + ruler + ruler + "\n+\nC\n\n";
    std::string song;
    for (int bars = 0; bars < 700000; bars += 4) song += block;
    TempDir dir;
    WriteFile(dir.File("long.txt"), song);
    const auto result = RunVorlax({"long.txt", "long.mid"}, dir.path().string());
    EXPECT_EQ(result.err, ErrorText("The piece is too long to be written as a MIDI file. Its "
                                    "music must end within 699000 bars."));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(fs::exists(dir.File("long.mid")));
}

// Every line costs memory however short it is: a command file of more lines than any piece
// needs is refused before it is split, by every command that reads or updates one.
TEST(UserFiles, CommandFileWithTooManyLinesIsRefused) {
    TempDir dir;
    WriteFile(dir.File("blank.txt"), std::string(2'000'001, '\n'));
    const std::string song = ReadFile(ExamplePath("plain.txt"));
    WriteFile(dir.File("song.txt"), song);
    RunVorlax({"song.txt", "song.mid"}, dir.path().string());
    const std::string tooLarge = ErrorText("Input file is too large: the limit is 2000000 lines.");
    const std::vector<std::string> cases[] = {
        {"blank.txt", "blank.mid"},
        {"-p", "+Velocity=1", "blank.txt"},
        {"-ar", "blank.txt", "out.txt"},
        {"-m", "song.mid", "blank.txt", "-o"},
    };
    for (const auto& args : cases) {
        const auto result = RunVorlax(args, dir.path().string());
        EXPECT_EQ(result.err, tooLarge) << args[0];
        EXPECT_EQ(result.exitCode, 1) << args[0];
    }
    EXPECT_EQ(ReadFile(dir.File("blank.txt")), std::string(2'000'001, '\n'));
    EXPECT_FALSE(fs::exists(dir.File("blank.mid")));
    EXPECT_FALSE(fs::exists(dir.File("out.txt")));
}

// A long "?" list reads its history once: every item still avoids the chord its own slot
// held in the history line, the last items as much as the first.
TEST(UserFiles, LongReplacementListAvoidsTheHistoryOfEverySlot) {
    const std::string ruler = "$ . . . | . . . | . . . | . . . ";
    std::string list = "?C";
    for (int i = 1; i < 128; ++i) list += ", ?C";
    const std::string strikes(128, '+');
    TempDir dir;
    WriteFile(dir.File("q.txt"), "+RandomChordReplacementKey=C\n\n" + ruler + ruler + ruler +
                                     ruler + "\n" + strikes + "\n" + list + "\n");
    for (int render = 0; render < 3; ++render) {
        ASSERT_EQ(RunVorlax({"q.txt", "q.mid", "-o"}, dir.path().string()).err, "");
    }
    const std::string text = ReadFile(dir.File("q.txt"));
    std::vector<std::vector<std::string>> lists;  // the list drawn now, then its history
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = text.substr(start, end - start);
        if (line.find(',') == std::string::npos) continue;
        std::vector<std::string> chords;
        for (std::size_t from = 0;;) {
            const std::size_t comma = line.find(',', from);
            std::string item = line.substr(from, comma - from);
            item.erase(0, item.find_first_not_of("# ?"));
            chords.push_back(item);
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        lists.push_back(chords);
    }
    // The third render's list avoided the chord written there (the second render's) and,
    // through the two history lines it consulted, the first render's and the written C.
    ASSERT_EQ(lists.size(), 4u);
    for (const auto& chords : lists) ASSERT_EQ(chords.size(), 128u);
    for (std::size_t slot = 0; slot < 128; ++slot) {
        EXPECT_NE(lists[0][slot], lists[1][slot]) << slot;
        EXPECT_NE(lists[0][slot], lists[2][slot]) << slot;
        EXPECT_NE(lists[0][slot], "C") << slot;
    }
}

}  // namespace

// The piece-length limit is a tick, not a count of 4/4 bars: in a metre of longer bars the
// music may have fewer of them. A piece that ends exactly at the limit is written with its
// last note where it belongs; one bar more is refused, naming the limit in its own bars.
TEST(UserFiles, PieceLengthLimitHoldsInEveryMetre) {
    const struct {
        Metre metre;
        int maxBars;
    } cases[] = {{{12, 8}, 466000}, {{16, 2}, 87375}, {{4, 4}, 699000}};
    for (const auto& c : cases) {
        const std::string metre = MetreText(c.metre);
        ASSERT_EQ(std::int64_t{c.maxBars} * c.metre.TicksPerBar(), kMaxPieceEndTick) << metre;
        const std::string bar = RulerBar(c.metre);
        const std::string restBlock = bar + bar + bar + bar + "\nRest\n\n";
        // The last bar is struck and held to its end: the last event is at the limit.
        const std::string lastBar =
            bar + "\n+" + std::string(static_cast<std::size_t>(c.metre.ColumnsPerBar() - 1), '#') +
            "\nC\n\n";
        std::string song = "+TimeSignature = " + metre + "\n\n";
        song.reserve(song.size() + restBlock.size() * static_cast<std::size_t>(c.maxBars / 4 + 1));
        int bars = 1;
        while (bars + 4 <= c.maxBars) {
            song += restBlock;
            bars += 4;
        }
        for (; bars < c.maxBars; ++bars) song += bar + "\nRest\n\n";
        song += lastBar;
        TempDir dir;
        WriteFile(dir.File("at.txt"), song);
        WriteFile(dir.File("over.txt"), song + lastBar);
        const auto at = RunVorlax({"at.txt", "at.mid"}, dir.path().string());
        EXPECT_EQ(at.err, "") << metre;
        EXPECT_EQ(at.exitCode, 0) << metre;
        const std::string midi = ReadFile(dir.File("at.mid"));
        std::ostringstream console;
        const auto notes = ReadMidiNotes(
            std::span(reinterpret_cast<const std::uint8_t*>(midi.data()), midi.size()), console);
        ASSERT_TRUE(notes && !notes->empty()) << metre;
        EXPECT_EQ(notes->back().tick, kMaxPieceEndTick) << metre;
        EXPECT_EQ(notes->front().tick, kMaxPieceEndTick - c.metre.TicksPerBar()) << metre;

        const auto over = RunVorlax({"over.txt", "over.mid"}, dir.path().string());
        EXPECT_EQ(over.err, ErrorText("The piece is too long to be written as a MIDI file. Its "
                                      "music must end within " +
                                      std::to_string(c.maxBars) + " bars."))
            << metre;
        EXPECT_EQ(over.exitCode, 1) << metre;
        EXPECT_FALSE(fs::exists(dir.File("over.mid"))) << metre;
    }
}

// No output may replace a file the run reads, whatever option names it: the soundfont as
// the picture, the MIDI file or the sound, and the command file as any of them.
TEST(UserFiles, NoOutputReplacesAFileTheRunReads) {
    TempDir dir;
    const std::string soundFont = std::string("RIFF\x04\0\0\0sfbk", 12);
    WriteFile(dir.File("my.sf2"), soundFont);
    WriteFile(dir.File("song.txt"), ReadFile(ExamplePath("plain.txt")));
    const std::vector<std::string> cases[] = {
        {"song.txt", "w.wav", "--soundfont", "my.sf2", "--roll", "my.sf2", "-o"},
        {"song.txt", "w.wav", "--soundfont", "my.sf2", "--roll", "./my.sf2", "-o"},
        {"song.txt", "my.sf2", "--wav", "w.wav", "--soundfont", "my.sf2", "-o"},
        {"song.txt", "s.mid", "--wav", "my.sf2", "--soundfont", "./my.sf2", "-o"},
        {"song.txt", "s.mid", "--wav", "song.txt", "--soundfont", "my.sf2", "-o"},
        {"song.txt", "s.mid", "--roll", "song.txt", "-o"},
    };
    for (const auto& args : cases) {
        const auto result = RunVorlax(args, dir.path().string());
        std::string line;
        for (const std::string& arg : args) line += arg + " ";
        EXPECT_EQ(result.err, kSameFile) << line;
        EXPECT_EQ(result.exitCode, 2) << line;
        EXPECT_EQ(ReadFile(dir.File("my.sf2")), soundFont) << line;
        EXPECT_EQ(ReadFile(dir.File("song.txt")), ReadFile(ExamplePath("plain.txt"))) << line;
        EXPECT_FALSE(fs::exists(dir.File("s.mid"))) << line;
    }
}

// Text from a user's file reaches the terminal with its control characters made visible,
// and a huge bad chord name is not echoed whole.
TEST(UserFiles, MessagesShowControlCharactersAsEscapes) {
    TempDir dir;
    const std::string ruler = "$ . . . | . . . | . . . | . . . ";
    WriteFile(dir.File("esc.txt"), ruler + "\n+###+###\nC\x1b]0;X\a\x1b[2J, Am\n");
    WriteFile(dir.File("long.txt"), ruler + "\n+###+###\nC" + std::string(100000, 'x') + ", Am\n");
    const auto escaped = RunVorlax({"esc.txt", "esc.mid"}, dir.path().string());
    EXPECT_EQ(escaped.exitCode, 1);
    EXPECT_EQ(escaped.err.find('\x1b'), std::string::npos) << escaped.err;
    EXPECT_EQ(escaped.err.find('\a'), std::string::npos) << escaped.err;
    EXPECT_NE(escaped.err.find("C\\x1b]0;X\\x07\\x1b[2J"), std::string::npos) << escaped.err;
    const auto checked = RunVorlax({"--check", "esc.txt"}, dir.path().string());
    EXPECT_EQ(checked.err.find('\x1b'), std::string::npos) << checked.err;
    const auto huge = RunVorlax({"long.txt", "long.mid"}, dir.path().string());
    EXPECT_EQ(huge.exitCode, 1);
    EXPECT_LT(huge.err.size(), 3000u);
    EXPECT_NE(huge.err.find("xxx..."), std::string::npos);
}

// A rewrite keeps each unchanged line's own end, so a file of mixed line ends loses none
// of its CRs; a new or changed line takes the first line's end.
TEST(UserFiles, RewritesKeepEachUnchangedLinesEnd) {
    const std::string ruler = "$ . . . | . . . | . . . | . . . ";
    const struct {
        std::string before;
        std::string after;
    } cases[] = {
        {"# lf first\n+Velocity=80\r\n\r\n" + ruler + "\r\n+###+###\r\nC, Am\r\n",
         "# lf first\n+Velocity = 99\n\r\n" + ruler + "\r\n+###+###\r\nC, Am\r\n"},
        {"# crlf first\r\n\n" + ruler + "\n+###+###\nC, Am\n",
         "# crlf first\r\n\n+Velocity = 99\r\n\r\n" + ruler + "\n+###+###\nC, Am\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir.File("s.txt"), c.before);
        const auto result = RunVorlax({"-p", "+Velocity = 99", "s.txt"}, dir.path().string());
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(ReadFile(dir.File("s.txt")), c.after);
    }
}
