/*
 * Tests the iReal Pro chart reader and the -x import built on it: unscrambling of a link's music
 * text, chord symbols turned into chord-table names, repeats, endings and jumps expanded into
 * playing order, and chord placement within a bar. ReadIRealText turns text holding links into an
 * IRealBook of Chart songs. The layout functions and the command-file writer then use those
 * charts' bars and chords. The command-line cases compare written files with golden files in the
 * source tree and check that each one renders.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "charts/ChartLayout.h"
#include "charts/IReal.h"

using testsupport::ErrorText;
using testsupport::FileNames;
using testsupport::ReadFile;
using testsupport::RunVorlax;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Test charts are found through the VORLAX_SOURCE_DIR macro, so the tests do not depend on the
// directory they run from.
std::string ChartData(const std::string& name) {
    return std::string(VORLAX_SOURCE_DIR) + "/tests/data/charts/" + name;
}

// A link of one song whose music is short enough to be left unscrambled, its blanks and
// brackets percent-encoded as a link's are.
std::string Link(const std::string& music, const std::string& title = "Song") {
    std::string encoded;
    for (const char c : music) {
        // Only blank, < and > are encoded, which covers the music these tests use, such as <D.C.>;
        // the title goes in raw.
        encoded += c == ' '   ? std::string("%20")
                   : c == '<' ? std::string("%3C")
                   : c == '>' ? std::string("%3E")
                              : std::string(1, c);
    }
    return "irealb://" + title + "=Someone==Rock=C==1r34LbKcu7" + encoded + "=Rock=100=1";
}

// Flattens a chart into chord names in playing order. A chord slot with no name appears as N.C.
std::vector<std::string> ChordsOf(const Chart& chart) {
    std::vector<std::string> names;
    for (const ChartBar& bar : chart.bars) {
        for (const ChartChord& chord : bar.chords) names.push_back(chord.name.value_or("N.C."));
    }
    return names;
}

}  // namespace

TEST(IRealMusic, UnscramblesEveryFullBlockButTheLastAndOneBeforeTwoCharacters) {
    std::string block;
    // Fifty distinct characters make one full block in which every position can be told apart.
    for (int i = 0; i < 50; ++i) block += static_cast<char>('0' + i);
    std::string swapped = block;
    // Swapping positions 0-4 and 10-23 with their mirrors from the end (49-45 and 39-26) scrambles
    // the block, while 5-9, 24-25 and 40-44 stay put. Each swap undoes itself, so the same swaps
    // restore the order.
    for (std::size_t i = 0; i < 5; ++i) std::swap(swapped[i], swapped[49 - i]);
    for (std::size_t i = 10; i < 24; ++i) std::swap(swapped[i], swapped[49 - i]);
    // With the marker in front, the marker is dropped. The block, followed by two more characters,
    // comes back in order.
    EXPECT_EQ(UnscrambleIRealMusic("1r34LbKcu7" + swapped + "xy"), block + "xy");
    // A block followed by a single character, or ending the text, is returned as it stands.
    EXPECT_EQ(UnscrambleIRealMusic(swapped + "x"), swapped + "x");
    EXPECT_EQ(UnscrambleIRealMusic(swapped), swapped);
    // Both blocks are followed by more text, the first by a block and the second by two
    // characters, so both are restored.
    EXPECT_EQ(UnscrambleIRealMusic(swapped + swapped + "xy"), block + block + "xy");
}

TEST(IRealChords, SymbolsNamedByTheChordTable) {
    struct Case {
        std::string symbol;
        std::string name;
        bool approximated;
    };
    const Case cases[] = {
        {"C", "C", false},
        {"D-7", "Dm7", false},
        {"Bb^7", "Bbmaj7", false},
        {"Gh7", "Gm7b5", false},
        {"Bo7", "Bdim7", false},
        {"F#-7b5", "F#m7b5", false},
        {"Eb+", "Ebaug", false},
        {"C7sus", "C7sus4", false},
        {"C-^7", "CmMaj7", false},
        {"A7b9", "A7b9", false},
        {"G7alt", "G7alt", false},
        {"C^7#11", "Cmaj7#11", false},
        {"C2", "Cadd9", false},
        {"C-6", "Cm6", false},
        {"D7/F#", "D7/F#", false},
        {"Cb^7", "Bmaj7", false},
        {"C7#9b5", "C7b5#9", false},
        {"E-b6", "Emb6", false},
        {"C7susadd3", "C7sus4", true},
        {"Ch9", "Cm7b5", true},
        {"C7b9#5#11", "C7b9#5", true},
    };
    // The flag starts false on each round, so a true after the call was set by that symbol alone.
    // Symbols missing from the table still get the nearest name.
    for (const Case& c : cases) {
        bool approximated = false;
        EXPECT_EQ(IRealChordName(c.symbol, approximated), c.name) << c.symbol;
        EXPECT_EQ(approximated, c.approximated) << c.symbol;
    }
    bool approximated = false;
    // An unknown root letter gives no name at all rather than an approximation.
    EXPECT_EQ(IRealChordName("H7", approximated), std::nullopt);
}

TEST(IRealMusic, RepeatsEndingsAndJumpsInPlayingOrder) {
    struct Case {
        std::string music;
        std::vector<std::string> chords;
        std::size_t bars;
    };
    // bars counts bars as played. It can exceed the chord count when a bar holds none, as the
    // empty held bar does, or fall below it when one bar holds several.
    const Case cases[] = {
        // A repeat with first and second endings.
        {"{C |D |N1E }|N2F Z", {"C", "D", "E", "C", "D", "F"}, 6},
        // "3x" plays the repeat three times.
        {"{C |D <3x>}[E Z", {"C", "D", "C", "D", "C", "D", "E"}, 7},
        // D.C. al Fine: from the top to the bar marked Fine.
        {"[C |D <Fine>|E |<D.C. al Fine>F Z", {"C", "D", "E", "F", "C", "D"}, 6},
        // D.S. al Coda: from the segno to the coda sign, then the coda.
        {"[C |SD |E Q |F <D.S. al Coda>][QG |A Z", {"C", "D", "E", "F", "D", "E", "G", "A"}, 8},
        // After the jump the repeat is not taken again and its last ending is played.
        {"{C |N1D }|N2E |<D.C.>F Z", {"C", "D", "C", "E", "F", "C", "E", "F"}, 8},
        // ... but the coda the jump leads to plays its own repeat.
        {"[C Q |<D.C. al Coda>D ][Q{E |F }G Z", {"C", "D", "C", "E", "F", "E", "F", "G"}, 8},
        // Blank cells after a closing bar line (a second ending set under the first) are
        // no bar.
        {"{C |N1D }XyQXyQ |N2E Z", {"C", "D", "C", "E"}, 4},
        // One bar again, two bars again, an empty bar that holds, N.C.
        {"[C |x |D |E |r|XyQ|XyQ|n Z", {"C", "C", "D", "E", "D", "E", "N.C."}, 8},
        // A slash holds the chord before; an alternate chord is not played.
        {"[C p p G7(Db7) Z", {"C", "G7"}, 1},
    };
    // Each link holds one song, expanded so each repeat and jump taken adds its bars again.
    for (const Case& c : cases) {
        const IRealBook book = ReadIRealText(Link(c.music));
        ASSERT_EQ(book.songs.size(), 1U) << c.music;
        EXPECT_EQ(ChordsOf(book.songs[0]), c.chords) << c.music;
        EXPECT_EQ(book.songs[0].bars.size(), c.bars) << c.music;
    }
}

TEST(IRealMusic, ChordsStandOnTheBeatsTheyShare) {
    // Bar 1 has three chords in 4/4, bar 2 holds C through two slashes, bar 3 switches to 3/4 with
    // two chords, and bar 4 stays in 3/4 with four.
    const IRealBook book = ReadIRealText(Link("[T44C D E |C p p D |T34F G |A B C D Z"));
    ASSERT_EQ(book.songs.size(), 1U);
    const std::vector<ChartBar>& bars = book.songs[0].bars;
    ASSERT_EQ(bars.size(), 4U);
    // Columns count 32nd notes from the start of the bar, eight to a quarter note.
    const auto columns = [](const ChartBar& bar) {
        std::vector<int> at;
        for (const ChartChord& chord : bar.chords) at.push_back(chord.column);
        return at;
    };
    EXPECT_EQ(columns(bars[0]), (std::vector<int>{0, 16, 24}));     // 2 + 1 + 1 beats
    EXPECT_EQ(columns(bars[1]), (std::vector<int>{0, 24}));         // C for three beats
    EXPECT_EQ(columns(bars[2]), (std::vector<int>{0, 16}));         // 3/4: 2 + 1
    EXPECT_EQ(columns(bars[3]), (std::vector<int>{0, 6, 12, 18}));  // 3/4, four chords share it
    EXPECT_EQ(bars[2].metre, (Metre{3, 4}));
}

// Only a bound is checked: no song may expand past 4096 bars. That the test finishes shows that,
// for these inputs, huge repeat counts, unbalanced braces and jumps without targets do not run
// without end.
TEST(IRealText, NoLinkAndBrokenLinksGiveNoSongsAndNeverLoop) {
    EXPECT_FALSE(HoldsIRealLink("just text"));
    EXPECT_TRUE(ReadIRealText("just text").songs.empty());
    // The inputs cover an empty link, bad percent escapes, too few fields, the other link scheme,
    // unbalanced repeats and endings, repeated jump signs, huge repeat counts and an unclosed
    // alternate chord.
    for (const std::string text :
         {"irealb://", "irealb://%", "irealb://%zz===", "irealb://a=b=c=1r34LbKcu7",
          "irealbook://a=b", "irealb://t=c==s=k==1r34LbKcu7{{{}}}}N1N2<D.S.><D.C.>QQSS r r x",
          "irealb://t=c==s=k==1r34LbKcu7{C <16x>}{D <99999999999999x>}<D.C. al Coda>Q",
          "irealb://t=c==s=k==1r34LbKcu7C7 (Db7 G7 Z"}) {
        const IRealBook book = ReadIRealText(text);
        for (const Chart& chart : book.songs) EXPECT_LE(chart.bars.size(), 4096U) << text;
    }
}

// N.C. and empty bars alone would write a command file with nothing to play.
TEST(IRealText, ASongWithoutAChordIsLeftOut) {
    // The first song holds only N.C. and an empty bar, so only the second survives. A lone
    // chordless song leaves the book empty.
    const IRealBook book =
        ReadIRealText(Link("[T44n |n | Z", "Silence") + "\n" + Link("[T44C |F Z", "Tune"));
    ASSERT_EQ(book.songs.size(), 1U);
    EXPECT_EQ(book.songs[0].title, "Tune");
    EXPECT_TRUE(ReadIRealText(Link("[T44n | Z")).songs.empty());
}

TEST(ChartLayout, AChordReplacedByNoChordOnItsOwn32ndIsNoChord) {
    Chart chart;
    // Two entries sit on column 0 and the later one has no name, so the bar counts as chordless. F
    // on column 8 then gives the chart a chord.
    chart.bars.push_back({Metre{}, {{0, "C"}, {0, std::nullopt}}, "", ""});
    EXPECT_FALSE(HasChord(chart));
    chart.bars.push_back({Metre{}, {{8, "F"}}, "", ""});
    EXPECT_TRUE(HasChord(chart));
}

// Slashes and control characters become blanks and leading dots and dashes are dropped. A path
// leaves only its names, nothing left gives Untitled, and long titles are cut to 100 characters.
TEST(SafeFileTitle, NoSlashNoLeadingDotOrDashNoControls) {
    EXPECT_EQ(SafeFileTitle("Autumn/Fall"), "Autumn Fall");
    EXPECT_EQ(SafeFileTitle("..-.hidden"), "hidden");
    EXPECT_EQ(SafeFileTitle("a\tb\nc\x7f"), "a b c");
    EXPECT_EQ(SafeFileTitle("../../etc/passwd"), "etc passwd");
    EXPECT_EQ(SafeFileTitle("/"), "Untitled");
    EXPECT_EQ(SafeFileTitle(""), "Untitled");
    EXPECT_EQ(SafeFileTitle(std::string(300, 'x')).size(), 100U);
}

TEST(ChartImportCli, WritesTheGoldenCommandFiles) {
    const std::pair<std::string, std::string> cases[] = {
        {"blue_steps.ireal.html", "blue_steps.expected.txt"},
        {"test_waltz.ireal.html", "test_waltz.expected.txt"},
        {"old_form.ireal.html", "old_form.expected.txt"},
    };
    // Each golden file pins the whole command file byte for byte, and rendering it to MIDI must
    // then succeed.
    for (const auto& [chart, expected] : cases) {
        TempDir dir;
        const auto result = RunVorlax({"-x", ChartData(chart), dir.File("song.txt")});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(ReadFile(dir.File("song.txt")), ReadFile(ChartData(expected))) << chart;
        // What was written renders.
        EXPECT_EQ(RunVorlax({dir.File("song.txt"), dir.File("song.mid")}).exitCode, 0) << chart;
    }
}

// A song that changes its time signature on the way: a change line where each new metre
// starts, and the bars keep their own length.
TEST(ChartImportCli, TimeSignatureChangesAreChangeLines) {
    TempDir dir;
    // Bars 1-2 are 4/4, bars 3-4 are 3/4 and bar 5 returns to 4/4. Two change lines are expected,
    // and none for the opening metre.
    WriteFile(dir.File("song.html"), Link("[T44C D |F |T34G |A |T44B Z"));
    const auto result = RunVorlax({"-x", dir.File("song.html"), dir.File("song.txt")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // Each character of these rows is one 32nd. A 4/4 bar is 32 wide, with $ on its first beat and
    // | on each later one; a 3/4 bar is 24 wide.
    const std::string four = "$ . . . | . . . | . . . | . . . ";
    const std::string three = "$ . . . | . . . | . . . ";
    // In the chord row each + starts a chord and # continues it. C and D take 16 columns each, F
    // takes the 32 of bar 2, and G and A take 24 each.
    EXPECT_EQ(ReadFile(dir.File("song.txt")),
              "# VORLAX Command File: Song\n# From an iReal Pro chart, by Someone, style Rock, "
              "key C\n\n+TrackName = Song\n+Tempo = 100\n\n# bars 1-2\n" +
                  four + four +
                  "\n+###############+###############+###############################\nC, D, F\n\n"
                  "# bars 3-4\n@ Time=3/4\n" +
                  three + three +
                  "\n+#######################+#######################\nG, A\n\n"
                  "# bar 5\n@ Time=4/4\n" +
                  four + "\n+###############################\nB\n");
    EXPECT_EQ(RunVorlax({dir.File("song.txt"), dir.File("song.mid")}).exitCode, 0);
}

TEST(ChartImportCli, PlaylistWritesOneFilePerSongNamedAfterItsTitle) {
    TempDir dir;
    // The output name only gives the folder. A playlist writes one file per song named after its
    // title, with a number added to a repeated title, and no x.txt.
    const auto result = RunVorlax({"-x", ChartData("fixture_book.ireal.html"), dir.File("x.txt")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(FileNames(dir), (std::set<std::string>{"Segno Coda Tune.txt", "Hidden -Dash.txt",
                                                     "Segno Coda Tune 2.txt"}));
    EXPECT_EQ(ReadFile(dir.File("Segno Coda Tune.txt")),
              ReadFile(ChartData("fixture_book_1.expected.txt")));
    EXPECT_EQ(ReadFile(dir.File("Hidden -Dash.txt")),
              ReadFile(ChartData("fixture_book_2.expected.txt")));
    EXPECT_EQ(ReadFile(dir.File("Segno Coda Tune 2.txt")),
              ReadFile(ChartData("fixture_book_3.expected.txt")));
    // Approximated chord symbols are reported on standard error, with the file they were written
    // to.
    EXPECT_NE(result.err.find("Segno Coda Tune 2.txt: 1 chord symbol(s) not in the chord table, "
                              "written as the nearest: C7susadd3 -> C7sus4"),
              std::string::npos);

    // Without -o nothing is written when any of them exists; with it all are replaced.
    WriteFile(dir.File("Hidden -Dash.txt"), "mine\n");
    // The refusal is all or nothing: exit code 1, and the existing file keeps its contents.
    const auto refused = RunVorlax({"-x", ChartData("fixture_book.ireal.html"), dir.File("x.txt")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(ReadFile(dir.File("Hidden -Dash.txt")), "mine\n");
    const auto replaced =
        RunVorlax({"-x", ChartData("fixture_book.ireal.html"), dir.File("x.txt"), "-o"});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_EQ(ReadFile(dir.File("Hidden -Dash.txt")),
              ReadFile(ChartData("fixture_book_2.expected.txt")));
}

TEST(ChartImportCli, SongPicksOneSongUnderTheOutputsName) {
    TempDir dir;
    const auto result =
        RunVorlax({"-x", ChartData("fixture_book.ireal.html"), dir.File("two.txt"), "--song", "2"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(FileNames(dir), (std::set<std::string>{"two.txt"}));
    EXPECT_EQ(ReadFile(dir.File("two.txt")), ReadFile(ChartData("fixture_book_2.expected.txt")));
}

TEST(ChartImportCli, Refusals) {
    TempDir dir;
    WriteFile(dir.File("plain.txt"), "no chart here\n");
    const std::string book = ChartData("fixture_book.ireal.html");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    };
    // Exit code 1 is for input that cannot be used, 2 for a command line that cannot be accepted.
    const Case cases[] = {
        {{"-x", book, dir.File("a.txt"), "--song", "4"},
         1,
         ErrorText("--song 4: the input holds 3 songs.")},
        {{"-x", book, "-"},
         1,
         ErrorText("The playlist holds 3 songs, written one command file each: give an output "
                   "file name, or pick one song with --song N.")},
        {{"-x", dir.File("plain.txt"), dir.File("a.txt")},
         1,
         ErrorText("No chart found in the input: it holds no iReal Pro link (irealb:// or "
                   "irealbook://) and is no MusicXML score.")},
        {{"-x", book, dir.File("a.txt"), "--song", "0"},
         2,
         ErrorText("The --song value must be a whole number from 1 to 100000.")},
        {{"-m", book, dir.File("a.txt"), "--song", "1"},
         2,
         "vorlax: option '--song' applies only to -x\nRun 'vorlax --help' for the usage.\n"},
        {{"-x", book},
         2,
         ErrorText("Command specified incorrectly. The Chart-To-VORLAX command should be\n"
                   "something like:\n\n    VORLAX.exe -x mychart.txt mysong.txt\n")},
    };
    for (const Case& c : cases) {
        const auto result = RunVorlax(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args[1];
        EXPECT_EQ(result.err, c.err) << c.args[1];
    }
    // No refused run may leave a file behind.
    EXPECT_EQ(FileNames(dir), (std::set<std::string>{"plain.txt"}));
}

TEST(ChartImportCli, OneSongToStandardOutputFromStandardInput) {
    // A dash as input reads standard input and as output writes standard output. The chart text is
    // handed to the run as its standard input.
    const auto result = RunVorlax({"-x", "-", "-"}, "", ReadFile(ChartData("old_form.ireal.html")));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, ReadFile(ChartData("old_form.expected.txt")));
}
