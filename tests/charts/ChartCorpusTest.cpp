#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "charts/MusicXml.h"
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

}  // namespace

// Twenty lead sheets saved by MuseScore (tests/charts/make_chart_corpus.py): repeats,
// endings, D.C. al Fine, D.S. al Coda and metre changes, every chord type of the table.
// Each must give its bars in playing order, every one; at most 1 % of the chords may be
// wrong.
TEST(ChartCorpus, MuseScoreChartsGiveTheirBarsAndChords) {
    const std::filesystem::path folder =
        std::filesystem::path(VORLAX_SOURCE_DIR) / "tests" / "data" / "charts" / "corpus";
    int charts = 0;
    int barsRight = 0;
    int chordsTotal = 0;
    int chordsRight = 0;
    for (int index = 1; index <= 20; ++index) {
        const std::string stem =
            (folder / ((index < 10 ? "0" : "") + std::to_string(index))).string();
        const std::vector<ExpectedBar> expected = ReadExpected(ReadFile(stem + ".expected"));
        const MusicXmlChart read = ReadMusicXml(ReadFile(stem + ".musicxml"));
        ASSERT_TRUE(read.readable) << stem;
        ++charts;
        EXPECT_EQ(read.chart.bars.size(), expected.size()) << stem;
        if (read.chart.bars.size() == expected.size()) ++barsRight;
        for (std::size_t bar = 0; bar < expected.size(); ++bar) {
            for (const auto& [column, name] : expected[bar].chords) {
                ++chordsTotal;
                bool found = false;
                if (bar < read.chart.bars.size()) {
                    for (const ChartChord& chord : read.chart.bars[bar].chords) {
                        found = found || (chord.column == column && SameChord(name, chord.name));
                    }
                }
                if (found) {
                    ++chordsRight;
                } else {
                    std::cout << stem << " bar " << bar + 1 << ": " << name << " at column "
                              << column << " not read\n";
                }
            }
        }
    }
    std::cout << "charts with the right bar count: " << barsRight << " of " << charts
              << "; chords right: " << chordsRight << " of " << chordsTotal << "\n";
    EXPECT_EQ(charts, 20);
    EXPECT_EQ(barsRight, charts);
    EXPECT_GE(chordsRight * 100, chordsTotal * 99);
}
