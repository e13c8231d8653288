#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "cmdfile/ChordReplacement.h"
#include "cmdfile/Parse.h"
#include "cmdfile/ParseSupport.h"
#include "util/TextUtil.h"

namespace {

const std::string kRulerLine(kRuler);

// Keys whose pools can give only a few chords, so that draws are certain.
// Only C: every entry is the tonic and every major chord is plain.
const std::vector<std::string> kOnlyC = {
    "+RandomChordReplacementKey=C", "+AutoChordsMajorChordBias=100,0,0",
    "+AutoChords_CTV_7=0",          "+AutoChords_CTV_maj7=0",
    "+AutoChords_CTV_9=0",          "+AutoChords_CTV_maj9=0",
    "+AutoChords_CTV_add9=0",       "+AutoChords_CTV_sus2=0",
    "+AutoChords_CTV_7sus2=0",      "+AutoChords_CTV_sus4=0",
    "+AutoChords_CTV_7sus4=0",
};

// F, G and Bdim: one F, one G and 98 diminished entries.
std::vector<std::string> FGBdimKey() {
    std::vector<std::string> lines = kOnlyC;
    lines[1] = "+AutoChordsMajorChordBias=0,2,0";
    lines.push_back("+AutoChords_CTV_dim7=0");
    lines.push_back("+AutoChords_CTV_m7b5=0");
    return lines;
}

std::vector<std::string> Concat(std::vector<std::string> head,
                                const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

}  // namespace

TEST(ChordReplacementParse, RefusesAKeyWhoseRootCannotBeReadAtItsLine) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"+RandomChordReplacementKey=H", "Invalid +RandomChordReplacementKey value: H"},
        {"+RandomChordReplacementKey=Cbm", "Invalid +RandomChordReplacementKey value: Cbm"},
        {"+RandomChordReplacementKey==", "Invalid +RandomChordReplacementKey value: "},
    };
    for (const auto& c : cases) {
        // The refused velocity after the key shows that the key line failed first.
        const std::vector<std::string> lines = {c.line, "+Velocity=999", kRulerLine, "+###", "C"};
        parsetest::Parsed file;
        EXPECT_EQ((file = parsetest::Parse(lines)).status, kStatusInvalidReplacementKey) << c.line;
        EXPECT_EQ(file.statusText, c.message);

        const std::vector<std::string> valid = {c.line, kRulerLine, "+###", "?C"};
        const parsetest::Parsed autoChords =
            parsetest::Parse(valid, {.ignoreReplacementKey = true});
        EXPECT_EQ(autoChords.status, kStatusOk) << c.line << ": " << autoChords.statusText;
        EXPECT_TRUE(autoChords.params.RandomChordReplacementKey.empty());
    }
}

TEST(ChordReplacementParse, ReadsSharpAndLowerCaseKeys) {
    for (const char* key : {"F#", "c#m", "gm", "Bbmaj7"}) {
        parsetest::Parsed file;
        const std::vector<std::string> lines = {std::string("+RandomChordReplacementKey=") + key,
                                                kRulerLine, "+###", "?"};
        EXPECT_EQ((file = parsetest::Parse(lines)).status, kStatusOk)
            << key << ": " << file.statusText;
    }
}

TEST(ChordReplacementParse, WritesTheDrawnListAboveTheListAsWritten) {
    const std::vector<std::string> music = {kRulerLine, "+#+#+#+#", "?Am, F, ?Dm(2)", "",
                                            kRulerLine, "+#+#",     "? , G"};
    parsetest::Parsed file;
    ASSERT_EQ((file = parsetest::Parse(Concat(kOnlyC, music))).status, kStatusOk)
        << file.statusText;
    const std::vector<std::string> expected =
        Concat(kOnlyC, {kRulerLine, "+#+#+#+#", "?C, F, ?C(2)", "#?Am, F, ?Dm(2)", "", kRulerLine,
                        "+#+#", "?C, G", "#? , G"});
    EXPECT_EQ(file.lines, expected);
    EXPECT_EQ(parsetest::ChordNames(file.music),
              (std::vector<std::string>{"C", "F", "C", "C", "C", "G"}));
    EXPECT_EQ(file.params.SYS_RCRHistoryCount, 1);
}

TEST(ChordReplacementParse, AvoidsTheChordOfItsSlotInTheHistory) {
    // F and G are excluded (written, history), so only Bdim remains.
    const std::vector<std::string> music = {"+SYS_RCRHistoryCount=1", kRulerLine, "+###+###",
                                            "?F, ?G", "#?G, ?Bdim"};
    for (int render = 0; render < 20; ++render) {
        parsetest::Parsed file;
        file = parsetest::Parse(Concat(FGBdimKey(), music), {},
                                static_cast<std::uint32_t>(render + 1));
        ASSERT_EQ(file.status, kStatusOk) << file.statusText;
        EXPECT_EQ(parsetest::ChordNames(file.music), (std::vector<std::string>{"Bdim", "F"}));
    }
}

TEST(ChordReplacementParse, GivesUpWhenNoChordCanReplaceAnItem) {
    const struct {
        const char* list;
        const char* message;
    } cases[] = {
        {"?C", "Line 14: No replacement chord available for ?C in key C."},
        {"F, ?C(2)", "Line 14: No replacement chord available for ?C in key C."},
    };
    for (const auto& c : cases) {
        parsetest::Parsed file;
        const std::vector<std::string> lines =
            Concat(kOnlyC, {kRulerLine, "+#+#+#", c.list});  // chord list at line 14
        EXPECT_EQ((file = parsetest::Parse(lines)).status, kStatusNoReplacementChord) << c.list;
        EXPECT_EQ(file.statusText, c.message);
    }
}

TEST(ChordReplacementParse, HistoryLimitCountsOnlyPoolsThatCanBeDrawnFrom) {
    // Key C with default weights: 44 chords in each pool. Two history lines follow the
    // list; the count saved is the lines consulted plus the new one.
    const struct {
        int percent;
        int countInFile;
        int saved;
    } cases[] = {
        {0, 1, 2},    {0, 42, 3},   {0, 43, 1},  // limit 43
        {100, 42, 3}, {100, 43, 1},              // limit 43: the home pool is never drawn
        {50, 86, 3},  {50, 87, 1},               // limit 87
    };
    for (const auto& c : cases) {
        const std::vector<std::string> lines = {
            "+RandomChordReplacementKey=C",
            "+ModalInterchangeChancePercentage=" + std::to_string(c.percent),
            "+SYS_RCRHistoryCount=" + std::to_string(c.countInFile),
            kRulerLine,
            "+###+###",
            "?Am, F",
            "#?Dm, F",
            "#?Em, F"};
        parsetest::Parsed file;
        ASSERT_EQ((file = parsetest::Parse(lines)).status, kStatusOk) << file.statusText;
        EXPECT_EQ(file.params.SYS_RCRHistoryCount, c.saved)
            << c.percent << " % with " << c.countInFile;
    }
}

TEST(ChordReplacementParse, EveryListConsultsTheCountTheFileHeld) {
    const std::vector<std::string> withHistory = {kRulerLine, "+###+###", "?Am, F", "#?Dm, F",
                                                  "#?Em, F"};
    const std::vector<std::string> plain = {kRulerLine, "+###+###", "C, F"};
    const std::vector<std::string> fresh = {kRulerLine, "+###+###", "?G, F"};
    const struct {
        std::vector<std::vector<std::string>> blocks;
        int saved;
    } cases[] = {
        {{withHistory, plain}, 3}, {{plain, withHistory}, 3}, {{withHistory, fresh}, 3},
        {{fresh, withHistory}, 3}, {{fresh, plain}, 1},       {{plain, plain}, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = {"+RandomChordReplacementKey=C", "+SYS_RCRHistoryCount=5"};
        for (const auto& block : c.blocks) lines = Concat(lines, block);
        parsetest::Parsed file;
        ASSERT_EQ((file = parsetest::Parse(lines)).status, kStatusOk) << file.statusText;
        EXPECT_EQ(file.params.SYS_RCRHistoryCount, c.saved);
    }
}

// The history never makes a draw impossible: when the chords of a slot's history cover
// what the key's pools can give, the oldest of them are let go for that draw. Renders of
// the example one after the other, each reading what the one before wrote back; only the
// history lines the next render can consult are kept, so each parse stays small.
TEST(ChordReplacementParse, ConsecutiveRendersNeverRunOutOfChords) {
    std::vector<std::string> lines =
        SplitTextLines(testsupport::ReadFile(testsupport::ExamplePath("random_chords.txt")));
    constexpr std::size_t kKeptHistoryLines = 200;
    Random random(1);
    for (int render = 1; render <= 10000; ++render) {
        parsetest::Parsed file = parsetest::Parse(lines, random);
        ASSERT_EQ(file.status, kStatusOk) << "render " << render << ": " << file.statusText;
        const Expected<std::vector<std::string>> written =
            SetParameter(file.lines, file,
                         "+SYS_RCRHistoryCount=" + std::to_string(file.params.SYS_RCRHistoryCount));
        ASSERT_TRUE(written) << written.error().text;
        lines = *written;
        std::size_t lastRuler = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].starts_with("$")) lastRuler = i;
        }
        // The ruler, its note line, the list drawn now, then the history.
        const std::size_t keep = lastRuler + 3 + kKeptHistoryLines;
        if (lines.size() > keep) lines.resize(keep);
    }
}
