/*
 * Holds the option table to everything made from it or checked against it: ParseCommandLine must
 * accept each option only with the operations its row allows, and the usage lines, the manual page
 * and the bash completion script must match what the table makes. Most tests call the parser
 * directly, so no file has to exist. One test runs the program to show that a refused option
 * leaves the command file unchanged. SourceFile reads paths under VORLAX_SOURCE_DIR, so the manual
 * and completion checks read the files in the source tree.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "TestSupport.h"
#include "app/CommandLine.h"

// The option table against everything made from it or held to it: which operation
// takes which option, the usage screen, the manual page and the bash completion.

namespace {

using testsupport::ReadFile;
using testsupport::RunVorlax;
using testsupport::TempDir;
using testsupport::WriteFile;

// Reads a file by its path relative to the source folder.
std::string SourceFile(const std::string& path) {
    return ReadFile(std::string(VORLAX_SOURCE_DIR) + "/" + path);
}

// A value each option reads without complaint.
std::string GoodValue(OptionKind kind) {
    // Kinds not listed get an empty string; the caller appends a value only for rows whose
    // takesValue is set.
    switch (kind) {
        case OptionKind::Seed:
            return "5";
        case OptionKind::Takes:
            return "2";
        case OptionKind::Roll:
            // The value of each file option carries the extension of the kind of file it names.
            return "picture.svg";
        case OptionKind::Wav:
            return "sound.wav";
        case OptionKind::SoundFont:
            return "sounds.sf2";
        case OptionKind::Score:
            return "score.musicxml";
        case OptionKind::Tracks:
        case OptionKind::Channels:
        case OptionKind::Song:
            return "1";
        case OptionKind::Style:
            return "swing";
        default:
            return "";
    }
}

}  // namespace

// Every option with every operation: taken where the table says the operation has a use
// for it, refused (exit status 2) everywhere else. The usage and the version are left
// out: they show their screen whatever follows.
TEST(OptionTable, EveryOperationTakesExactlyItsOptions) {
    const struct {
        Operation operation;
        std::vector<std::string> args;
    } operations[] = {
        {Operation::Wizard, {"vorlax", "-w"}},
        {Operation::SetParameter, {"vorlax", "-p", "+Velocity=80", "song.txt"}},
        {Operation::Render, {"vorlax", "song.txt", "song.mid"}},
        {Operation::Check, {"vorlax", "--check", "song.txt"}},
        {Operation::FunkGroove, {"vorlax", "-rfg", "out.txt"}},
        {Operation::AutoRhythm, {"vorlax", "-ar", "song.txt", "out.txt"}},
        {Operation::AutoChords, {"vorlax", "-ac", "song.txt", "out.txt"}},
        {Operation::RandomMelodies, {"vorlax", "-grm", "out.txt"}},
        {Operation::ImportMidi, {"vorlax", "-m", "song.mid", "song.txt"}},
        {Operation::ImportChart, {"vorlax", "-x", "chart.musicxml", "song.txt"}},
    };
    // Every pairing of the ten operations with every row is parsed; nothing is run, so the named
    // files need not exist.
    for (const auto& o : operations) {
        for (const OptionRow& row : kOptionTable) {
            std::vector<std::string> args = o.args;
            // A render that plays names its command file alone.
            if (row.kind == OptionKind::Play && o.operation == Operation::Render) args.pop_back();
            args.emplace_back(row.word);
            if (row.takesValue) args.push_back(GoodValue(row.kind));
            const auto parsed = ParseCommandLine(args);
            const std::string what = args[1] + " with " + std::string(row.word);
            // The parser accepts by returning ParsedCommandLine; any other alternative counts as a
            // refusal.
            const bool accepted = std::holds_alternative<ParsedCommandLine>(parsed);
            EXPECT_EQ(accepted, Accepts(row.accepts, o.operation)) << what;
            if (!accepted) continue;
            // --help switches the operation to Help whatever came before it, so that row expects
            // Help rather than the operation under test.
            const Operation expected = row.kind == OptionKind::Help ? Operation::Help : o.operation;
            EXPECT_EQ(std::get<ParsedCommandLine>(parsed).operation, expected) << what;
        }
    }
}

TEST(OptionTable, AnOptionWithoutUseIsRefusedAndTheFileKept) {
    const struct {
        std::vector<std::string> options;
        std::string err;
    } cases[] = {
        {{"-o"}, "vorlax: option '-o' has no use with -p\n"},
        {{"--seed", "5"}, "vorlax: option '--seed' has no use with -p\n"},
    };
    // Each case copies the example minimal.txt into a fresh folder, so the later comparison shows
    // -p wrote nothing when it refused.
    for (const auto& c : cases) {
        TempDir dir;
        const std::string song = dir.File("song.txt");
        const std::string content = ReadFile(testsupport::ExamplePath("minimal.txt"));
        WriteFile(song, content);
        std::vector<std::string> args = {"-p", "+AutoMelody = 1", song};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // No working folder is passed; the song path from dir.File is used as given.
        const auto result = RunVorlax(args);
        EXPECT_EQ(result.exitCode, 2) << c.err;
        EXPECT_EQ(result.err, c.err + "Run 'vorlax --help' for the usage.\n");
        EXPECT_EQ(ReadFile(song), content) << c.err;
    }
}

// The import's options are read by the command-line parser, each list also with "=".
TEST(OptionTable, ReadsTheImportListsAndSwitches) {
    // The lists are read both as a separate value ("2,3") and after "=" ("--channels=1");
    // --analyze, spelt with a z, sets the analyse field.
    const auto read = ParseCommandLine({"vorlax", "-m", "in.mid", "out.txt", "-o", "--tracks",
                                        "2,3", "--channels=1", "--analyze", "--verbose"});
    ASSERT_TRUE(std::holds_alternative<ParsedCommandLine>(read));
    const ImportOptions& options = std::get<ParsedCommandLine>(read).options.import;
    EXPECT_EQ(options.tracks, (std::vector<int>{2, 3}));
    EXPECT_EQ(options.channels, (std::vector<int>{1}));
    EXPECT_TRUE(options.analyse);
    EXPECT_TRUE(options.verbose);
    // An empty item, a negative track, channel 0, channel 17 and a missing value are each refused
    // as a FormError; channel 1 was accepted above.
    for (const std::vector<std::string>& refused :
         {std::vector<std::string>{"--tracks", "2,,3"}, std::vector<std::string>{"--tracks", "-1"},
          std::vector<std::string>{"--channels=0"}, std::vector<std::string>{"--channels", "17"},
          std::vector<std::string>{"--tracks"}}) {
        std::vector<std::string> args = {"vorlax", "-m", "in.mid", "out.txt"};
        args.insert(args.end(), refused.begin(), refused.end());
        const auto parsed = ParseCommandLine(args);
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << refused.front();
        EXPECT_EQ(std::get<UsageError>(parsed).kind, UsageError::Kind::FormError);
    }
}

TEST(OptionTable, MakesTheUsageScreensOptionLines) {
    // The lines are compared whole, spacing included, so any change to the table's usage text must
    // be matched here.
    EXPECT_EQ(OptionUsageLines(),
              (std::vector<std::string>{
                  "    -o                overwrite an existing output (-m: append to it)",
                  "    --check <infile>  list every problem in a command file as FILE:LINE:COLUMN",
                  "    --seed N          repeat the random draws of an earlier run",
                  "    --takes K         make K versions at once",
                  "    --roll FILE       also write a piano roll",
                  "    --wav FILE        also render audio, with --soundfont FILE",
                  "    --score FILE      also write the render as a MusicXML score (.musicxml)",
                  "    --play, --loop    with <infile> alone: listen (--loop: until Ctrl-C)",
                  "    --tracks LIST, --channels LIST, --analyse, --verbose",
                  "    --style NAME      with -rfg: the groove names a band style",
                  "    --song N          with -x: only the playlist's song N",
                  "    --band            with -x: a band plays the chart's style",
                  "    -h, --help        this screen;  -v, --version  the version",
              }));
}

// The manual describes every option of the table, after a ".TP" of its OPTIONS (or, for
// --check, of its OPERATIONS), and its OPTIONS describe no other (but "--", which ends
// them).
TEST(OptionTable, ManualPageListsEveryOption) {
    // Walks the manual page line by line and collects the option words that appear directly after
    // a ".TP" in the OPTIONS and OPERATIONS sections.
    std::istringstream page(SourceFile("man/vorlax.1"));
    std::set<std::string> options;
    std::set<std::string> operations;
    std::string section;
    bool afterTp = false;
    // `section` holds the latest ".SH" heading; `afterTp` is true only for the line right after a
    // ".TP".
    for (std::string line; std::getline(page, line);) {
        if (line.starts_with(".SH ")) section = line.substr(4);
        if (afterTp && (section == "OPTIONS" || section == "OPERATIONS")) {
            std::set<std::string>& described = section == "OPTIONS" ? options : operations;
            bool quoted = false;
            std::string word;
            const auto take = [&] {
                if (word.starts_with("-") && word != "--") described.insert(word);
                word.clear();
            };
            // Scanning starts at the first space, skipping the macro. Quoted text is dropped and
            // backslashes are removed, so `.BR \-\-seed " N"` yields "--seed" alone.
            for (std::size_t i = line.find(' '); i != std::string::npos && i < line.size(); ++i) {
                const char c = line[i];
                if (c == '"') quoted = !quoted;
                if (quoted || c == '"' || c == ' ') {
                    take();
                } else if (c != '\\') {
                    word += c;
                }
            }
            take();
        }
        // afterTp is set after the line is handled, so it applies only to the next line.
        afterTp = line == ".TP";
    }
    std::set<std::string> table;
    for (const OptionRow& row : kOptionTable) {
        const std::string word(row.word);
        table.insert(word);
        // Each table word must be described in OPTIONS or, for --check, in OPERATIONS.
        EXPECT_TRUE(options.contains(word) || operations.contains(word)) << word;
    }
    // The reverse holds only for OPTIONS: no word is described there that the table lacks.
    for (const std::string& word : options) EXPECT_TRUE(table.contains(word)) << word;
}

// completions/vorlax holds the block made from the table between its two marks.
TEST(OptionTable, BashCompletionHoldsTheTablesBlock) {
    // The text between the two mark lines, with the begin line itself excluded, must equal
    // OptionCompletion() exactly.
    const std::string script = SourceFile("completions/vorlax");
    const std::string begin = "    # Made from the option table (OptionTableTest checks it).\n";
    const std::string end = "    # End of the block made from the option table.\n";
    const std::size_t from = script.find(begin);
    const std::size_t to = script.find(end);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    EXPECT_EQ(script.substr(from + begin.size(), to - from - begin.size()), OptionCompletion());
}
