/*
 * Tests how a chart's style word and its metres choose a band style, and that the --band import
 * option writes that choice as a single +Style line. BandStyleOfWord maps a word on its own.
 * BandStyleFor also weighs the metres of the chart's bars. The command-line cases run the whole
 * path, from an iReal Pro link through the written command file to a rendered MIDI file.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "charts/ChartLayout.h"

using testsupport::ReadFile;
using testsupport::RunVorlax;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Builds a chart with one bar per metre given, each holding a C chord at column 0, so only the
// metres and the style word can sway the band style.
Chart ChartIn(const std::vector<Metre>& metres, const std::string& style) {
    Chart chart;
    chart.title = "Tune";
    chart.style = style;
    for (const Metre& metre : metres) chart.bars.push_back({metre, {{0, "C"}}, "", ""});
    return chart;
}

// A one-song link, short enough to be left unscrambled.
std::string Link(const std::string& style, const std::string& music) {
    std::string encoded;
    // The style sits in the link's style field, followed by key C and the fixed marker. Blanks
    // become %20 as in a real link.
    for (const char c : style + "=C==1r34LbKcu7" + music) {
        encoded += c == ' ' ? std::string("%20") : std::string(1, c);
    }
    return "irealb://Tune=Someone==" + encoded + "=Jazz=120=1";
}

}  // namespace

// The style words iReal Pro charts carry, as the band styles they ask for.
TEST(ChartLayout, StyleWordsNameBandStyles) {
    // An unknown or empty word gives no style at all. Lower-case "ballad swing" still maps. "Rock
    // Ballad" and "Rock Pop" both go to rock, not to the ballad or pop style.
    const struct {
        const char* word;
        std::optional<std::string> style;
    } cases[] = {
        {"Medium Swing", "swing"},
        {"Up Tempo Swing", "swing"},
        {"Medium Up Swing", "swing"},
        {"Slow Swing", "swing"},
        {"Swing Two/Four", "swing"},
        {"Bebop", "swing"},
        {"Blues", "swing"},
        {"Shuffle", "swing"},
        {"Ballad", "jazzballad"},
        {"ballad swing", "jazzballad"},
        {"Bossa Nova", "bossa"},
        {"Latin", "bossa"},
        {"Samba", "bossa"},
        {"Afro 12/8", "bossa"},
        {"Cha Cha Cha", "bossa"},
        {"Bolero", "bossa"},
        {"Funk", "funk"},
        {"Disco", "funk"},
        {"Rock", "rock"},
        {"Slow Rock", "rock"},
        {"Rock Ballad", "rock"},
        {"Pop", "pop"},
        {"Rock Pop", "rock"},
        {"Soul", "pop"},
        {"RnB", "pop"},
        {"Even 8ths", "pop"},
        {"Country", "pop"},
        {"Reggae", "reggae"},
        {"Ska", "reggae"},
        {"Waltz", "waltz"},
        {"Jazz Waltz", "waltz"},
        {"", std::nullopt},
        {"Polka-dot Minuet", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(BandStyleOfWord(c.word), c.style) << c.word;
}

// The drums play 4/4, 3/4 and 6/8: a chart's first metre picks the waltz or the 6/8
// ballad, and a bar in any other metre keeps the band out.
TEST(ChartLayout, TheBandStyleFitsTheChartsMetres) {
    const Metre four{4, 4};
    const Metre three{3, 4};
    const Metre six{6, 8};
    const struct {
        std::vector<Metre> metres;
        const char* word;
        std::optional<std::string> style;
    } cases[] = {
        {{four, four}, "Medium Swing", "swing"},
        {{three, three}, "Medium Swing", "waltz"},
        {{six}, "Ballad", "ballad68"},
        {{four, three, four}, "Bossa Nova", "bossa"},
        {{four}, "Waltz", "pop"},
        {{four}, "Polka-dot Minuet", "pop"},
        {{four}, "", "pop"},
        {{four, Metre{5, 4}}, "Rock", std::nullopt},
        {{Metre{2, 4}}, "Rock", std::nullopt},
    };
    // Unlike the word alone, an unknown or empty word here falls back to pop. "Waltz" over 4/4
    // bars is pop too, because the metre picks the waltz. 4/4 then 3/4 keeps bossa: only the first
    // metre chooses, and 3/4 is still a metre the drums play.
    for (const auto& c : cases) {
        EXPECT_EQ(BandStyleFor(ChartIn(c.metres, c.word)), c.style) << c.word;
    }
}

// --band adds the style line, says where it could not, and what it wrote plays as a band.
TEST(ChartImportCli, BandWritesTheChartsStyle) {
    const struct {
        std::string style;
        std::string music;
        std::string line;  // the +Style line written, or "" for none
        std::string err;
    } cases[] = {
        {"Medium Swing", "[T44C |F |G7 |C Z", "+Style = swing\n", ""},
        {"Jazz Waltz", "[T34C |F |G7 |C Z", "+Style = waltz\n", ""},
        {"Polka", "[T44C |F Z", "+Style = pop\n",
         "No band style for the style \"Polka\": the band plays pop.\n"},
        {"Rock", "[T44C |T54F Z", "",
         "No band: the drums play 4/4, 3/4 and 6/8, and the chart has a bar of 5/4.\n"},
    };
    // Each case exits 0, even the 5/4 one that writes no style. What could not be done is reported
    // only on standard error.
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir.File("chart.html"), Link(c.style, c.music));
        const auto result =
            RunVorlax({"-x", dir.File("chart.html"), dir.File("song.txt"), "--band"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, c.err) << c.style;
        const std::string written = ReadFile(dir.File("song.txt"));
        // The +Style line is cut out up to and including its newline. When it is absent, the empty
        // string is compared instead.
        const std::size_t at = written.find("+Style = ");
        EXPECT_EQ(
            at == std::string::npos ? "" : written.substr(at, written.find('\n', at) + 1 - at),
            c.line)
            << c.style;
        // The first and last +Style positions are equal only when there is at most one such line;
        // with none, both are npos.
        EXPECT_EQ(written.find("+Style"), written.rfind("+Style")) << c.style;
        EXPECT_EQ(RunVorlax({dir.File("song.txt"), dir.File("song.mid")}).exitCode, 0) << c.style;
        // Without --band the file is the chords alone.
        const auto plain = RunVorlax({"-x", dir.File("chart.html"), dir.File("plain.txt")});
        EXPECT_EQ(plain.exitCode, 0) << plain.err;
        EXPECT_EQ(ReadFile(dir.File("plain.txt")).find("+Style"), std::string::npos);
    }
    // A band file is format 1: its header says so.
    TempDir dir;
    WriteFile(dir.File("chart.html"), Link("Bossa Nova", "[T44C |F Z"));
    ASSERT_EQ(RunVorlax({"-x", dir.File("chart.html"), dir.File("song.txt"), "--band"}).exitCode,
              0);
    ASSERT_EQ(RunVorlax({dir.File("song.txt"), dir.File("song.mid")}).exitCode, 0);
    // In a standard MIDI file, bytes 8 and 9 follow "MThd" and the header length. They hold the
    // format as a big-endian 16-bit number, so format 1 reads as 0 then 1.
    EXPECT_EQ(ReadFile(dir.File("song.mid")).substr(8, 2), std::string("\0\1", 2));
}
