#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "charts/IReal.h"
#include "charts/MusicXml.h"
#include "cmdfile/Metre.h"
#include "harmony/ChordVocabulary.h"

using testsupport::ReadFile;

namespace {

struct ExpectedBar {
    std::string metre;
    std::vector<std::pair<int, std::string>> chords;  // column, name ("N.C." for none)
};

// One bar a line: "4/4 0:Cmaj7 16:A7b9".
std::vector<ExpectedBar> ReadExpected(const std::string& text) {
    std::vector<ExpectedBar> bars;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        ExpectedBar bar;
        words >> bar.metre;
        std::string word;
        while (words >> word) {
            const std::size_t colon = word.find(':');
            bar.chords.emplace_back(std::stoi(word.substr(0, colon)), word.substr(colon + 1));
        }
        bars.push_back(std::move(bar));
    }
    return bars;
}

// The same chord: the same root, type and bass, however spelled.
bool SameChord(const std::string& expected, const std::optional<std::string>& read) {
    if (expected == "N.C.") return !read.has_value();
    if (!read) return false;
    const auto a = ParseChordName(expected, "3");
    const auto b = ParseChordName(*read, "3");
    return a && b && a->rootNote == b->rootNote && a->type == b->type &&
           a->bassPitchClass == b->bassPitchClass;
}

struct Tally {
    int charts = 0;
    int barsRight = 0;
    int chordsTotal = 0;
    int chordsRight = 0;
};

// Counts a chart read against its expected bars; what was read wrong is printed.
void Compare(const Chart& chart, const std::string& expectedText, const std::string& label,
             Tally& tally) {
    const std::vector<ExpectedBar> expected = ReadExpected(expectedText);
    ++tally.charts;
    EXPECT_EQ(chart.bars.size(), expected.size()) << label;
    if (chart.bars.size() == expected.size()) ++tally.barsRight;
    for (std::size_t bar = 0; bar < expected.size(); ++bar) {
        if (bar < chart.bars.size()) {
            EXPECT_EQ(MetreText(chart.bars[bar].metre), expected[bar].metre) << label;
        }
        for (const auto& [column, name] : expected[bar].chords) {
            ++tally.chordsTotal;
            bool found = false;
            if (bar < chart.bars.size()) {
                for (const ChartChord& chord : chart.bars[bar].chords) {
                    found = found || (chord.column == column && SameChord(name, chord.name));
                }
            }
            if (found) {
                ++tally.chordsRight;
            } else {
                std::cout << label << " bar " << bar + 1 << ": " << name << " at column " << column
                          << " not read\n";
            }
        }
    }
}

std::filesystem::path Corpus() {
    return std::filesystem::path(VORLAX_SOURCE_DIR) / "tests" / "data" / "charts" / "corpus";
}

std::string Numbered(int index) {
    return (index < 10 ? "0" : "") + std::to_string(index);
}

}  // namespace

// Twenty lead sheets saved by MuseScore (tests/charts/make_chart_corpus.py): repeats,
// endings, D.C. al Fine, D.S. al Coda and metre changes, every chord type of the table.
// Each must give its bars in playing order, every one; at most 1 % of the chords may be
// wrong.
TEST(ChartCorpus, MuseScoreChartsGiveTheirBarsAndChords) {
    Tally tally;
    for (int index = 1; index <= 20; ++index) {
        const std::string stem = (Corpus() / Numbered(index)).string();
        const MusicXmlChart read = ReadMusicXml(ReadFile(stem + ".musicxml"));
        ASSERT_TRUE(read.readable) << stem;
        Compare(read.chart, ReadFile(stem + ".expected"), stem, tally);
    }
    std::cout << "MusicXML: charts with the right bar count: " << tally.barsRight << " of "
              << tally.charts << "; chords right: " << tally.chordsRight << " of "
              << tally.chordsTotal << "\n";
    EXPECT_EQ(tally.charts, 20);
    EXPECT_EQ(tally.barsRight, tally.charts);
    EXPECT_GE(tally.chordsRight * 100, tally.chordsTotal * 99);
}

// Ten songs of an iReal Pro playlist written by the public link format
// (tests/charts/make_ireal_corpus.py), with the same forms and chord types.
TEST(ChartCorpus, IRealPlaylistGivesItsBarsAndChords) {
    const IRealBook book = ReadIRealText(ReadFile((Corpus() / "ireal_playlist.html").string()));
    ASSERT_EQ(book.songs.size(), 10U);
    Tally tally;
    for (int index = 1; index <= 10; ++index) {
        const std::string stem = (Corpus() / ("ireal_" + Numbered(index))).string();
        Compare(book.songs[static_cast<std::size_t>(index - 1)], ReadFile(stem + ".expected"), stem,
                tally);
    }
    std::cout << "iReal Pro: songs with the right bar count: " << tally.barsRight << " of "
              << tally.charts << "; chords right: " << tally.chordsRight << " of "
              << tally.chordsTotal << "\n";
    EXPECT_EQ(tally.barsRight, tally.charts);
    EXPECT_GE(tally.chordsRight * 100, tally.chordsTotal * 99);
}
