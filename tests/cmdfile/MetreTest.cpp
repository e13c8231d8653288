/*
 * Tests time signatures and tempos from text to render: each metre in one table must read back to
 * its own text, give its columns and ticks per bar, and produce both ruler forms that name it
 * again. Parse tests feed whole command files through Song to check accepted and refused rulers
 * and values. A render test checks that bars follow one another at the metre's tick length.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParseSupport.h"
#include "cmdfile/Metre.h"
#include "render/RenderDriver.h"
#include "util/Random.h"

using parsetest::Parse;

namespace {

// One row per metre: columns is a bar's width on the ruler and ticks its length in the render.
// Every row has 12 ticks per column, e.g. 4/4 with 32 columns gives 384 ticks and 1/16 with 2
// columns gives 24.
struct MetreCase {
    const char* text;
    int columns;
    int ticks;
    const char* ruler;
    const char* oldRuler;
};

// The rulers this program writes for each metre; 4/4 is today's pair.
const MetreCase kMetres[] = {
    {"2/4", 16, 192, "$ . . . | . . . ", "[......|.......]"},
    {"3/4", 24, 288, "$ . . . | . . . | . . . ", "[......|.......|.......]"},
    {"4/4", 32, 384, "$ . . . | . . . | . . . | . . . ", "[......|.......|.......|.......]"},
    {"5/4", 40, 480, "$ . . . | . . . | . . . | . . . | . . . ",
     "[......|.......|.......|.......|.......]"},
    {"6/8", 24, 288, "$ . . . . . | . . . . . ", "[..........|...........]"},
    {"7/8", 28, 336, "$ . | . | . | . | . | . | . ", "[..|...|...|...|...|...|...]"},
    {"9/8", 36, 432, "$ . . . . . | . . . . . | . . . . . ",
     "[..........|...........|...........]"},
    {"12/8", 48, 576, "$ . . . . . | . . . . . | . . . . . | . . . . . ",
     "[..........|...........|...........|...........]"},
    {"2/2", 32, 384, "$ . . . . . . . | . . . . . . . ", "[..............|...............]"},
    {"3/8", 12, 144, "$ . | . | . ", "[..|...|...]"},
    {"1/16", 2, 24, "$ ", "[]"},
};

std::vector<std::string> Song(const std::string& metre, const std::string& ruler,
                              const std::string& strikes, const std::string& chords) {
    return {"+TimeSignature = " + metre, "", ruler, strikes, chords};
}

}  // namespace

TEST(Metre, EveryMetreHasItsBarLengthAndRulers) {
    for (const MetreCase& c : kMetres) {
        const std::optional<Metre> metre = ReadMetre(c.text);
        ASSERT_TRUE(metre) << c.text;
        EXPECT_EQ(MetreText(*metre), c.text);
        EXPECT_EQ(metre->ColumnsPerBar(), c.columns) << c.text;
        EXPECT_EQ(metre->TicksPerBar(), c.ticks) << c.text;
        EXPECT_EQ(RulerBar(*metre), c.ruler) << c.text;
        EXPECT_EQ(RulerBar(*metre, true), c.oldRuler) << c.text;
        EXPECT_EQ(MetreOfRulerBar(c.ruler), metre) << c.text;
        EXPECT_EQ(MetreOfRulerBar(c.oldRuler), metre) << c.text;
    }
    // A default-constructed Metre gives the same rulers as the kRuler and kOldRuler constants.
    EXPECT_EQ(RulerBar(Metre{}), kRuler);
    EXPECT_EQ(RulerBar(Metre{}, true), kOldRuler);
}

// Refused inputs cover a denominator outside 2, 4, 8 and 16, a numerator of 0 or above 16, a
// missing part, an extra slash, a sign, a letter and a decimal point.
TEST(Metre, RefusesWhatNoBarCanHold) {
    for (const char* text :
         {"3/3", "0/4", "17/8", "4/32", "4/1", "3", "3/", "/4", "3/4/4", "x/4", "-3/4", "3.0/4"}) {
        EXPECT_FALSE(ReadMetre(text)) << text;
    }
}

// Tempo is held as an integer in hundredths of a beat per minute, e.g. "92.5" is 9250; a third
// decimal, a leading point, an exponent or anything outside 20 to 400 is refused.
TEST(Tempo, ReadsUpToTwoDecimalsFrom20To400) {
    const std::pair<const char*, int> accepted[] = {
        {"20", 2000},   {"120", 12000},    {"92.5", 9250}, {"60.25", 6025},
        {"400", 40000}, {"400.00", 40000}, {"72.", 7200}};
    for (const auto& [text, hundredths] : accepted) {
        EXPECT_EQ(ReadTempo(text), hundredths) << text;
    }
    for (const char* text : {"19.99", "400.01", "0", "120.125", "-60", "1e2", "", "fast", ".5"}) {
        EXPECT_FALSE(ReadTempo(text)) << text;
    }
    // TempoText drops trailing zeros of the hundredths, so 12000 prints as 120 and 9250 as 92.5.
    EXPECT_EQ(TempoText(9250), "92.5");
    EXPECT_EQ(TempoText(6025), "60.25");
    EXPECT_EQ(TempoText(12000), "120");
    // Microseconds per quarter is 60,000,000 divided by the tempo: 120 gives 500000, and 92.5
    // gives 648648.6, rounded to 648649.
    EXPECT_EQ(MicrosecondsPerQuarter(12000), 500000);
    EXPECT_EQ(MicrosecondsPerQuarter(9250), 648649);
}

// The strikes fill the whole ruler width, with '+' first, so each ruler of one to four bars, in
// either form, must parse and report its bar count.
TEST(MetreParse, EveryMetreAcceptsItsRulersOfOneToFourBars) {
    for (const MetreCase& c : kMetres) {
        for (int bars = 1; bars <= 4; ++bars) {
            for (const bool oldForm : {false, true}) {
                std::string ruler;
                for (int bar = 0; bar < bars; ++bar) ruler += oldForm ? c.oldRuler : c.ruler;
                std::string strikes(ruler.size(), '#');
                strikes.front() = '+';
                const auto parsed = Parse(Song(c.text, ruler, strikes, "C"));
                ASSERT_EQ(parsed.status, kStatusOk) << c.text << " " << ruler << parsed.statusText;
                EXPECT_EQ(parsed.music.blocks.front().bars, bars);
                EXPECT_EQ(MetreText(parsed.params.TimeSignature), c.text);
            }
        }
    }
}

// The 3/4 ruler here ends at its final dot, one character short of three full bars, and still
// parses.
TEST(MetreParse, TheLastBlankOfARulerMayBeLeftOut) {
    const auto parsed = Parse(Song("3/4", "$ . . . | . . . | . . .", "+####", "C"));
    EXPECT_EQ(parsed.status, kStatusOk) << parsed.statusText;
}

TEST(MetreParse, ARulerOfAnotherMetreIsRefusedAtItsOwnLine) {
    const std::string common = "$ . . . | . . . | . . . | . . . ";
    const std::string waltz = "$ . . . | . . . | . . . ";
    const std::string sixEight = "$ . . . . . | . . . . . ";
    struct Case {
        std::vector<std::string> lines;
        std::string message;
    } cases[] = {
        {{"", "", common, "+###", "C"},
         "Line 3: Ruler bars of 4/4 do not fit +TimeSignature = 3/4: a bar of it reads \"" + waltz +
             "\"."},
        {{"# a waltz", "", waltz + waltz, "+###", "C"},
         "Line 3: Ruler bars of 3/4 do not fit +TimeSignature = 4/4: a bar of it reads \"" +
             common + "\"."},
        {{"", "", sixEight, "+###", "C"},
         "Line 3: Ruler bars of 6/8 do not fit +TimeSignature = 3/4: a bar of it reads \"" + waltz +
             "\"."},
        {{"", "", "[......|.......|.......|.......]", "+###", "C"},
         "Line 3: Ruler bars of 4/4 do not fit +TimeSignature = 3/4: a bar of it reads \"" + waltz +
             "\"."},
    };
    for (Case& c : cases) {
        if (c.lines[0].empty()) c.lines[0] = "+TimeSignature=3/4";
        const auto parsed = Parse(c.lines);
        EXPECT_EQ(parsed.status, kStatusRulerContradictsMetre) << c.message;
        EXPECT_EQ(parsed.statusText, c.message);
    }
}

// The messages state the accepted ranges, and 3/5 and waltz give the same text, so a message does
// not say which part of the value failed.
TEST(MetreParse, BadValuesAreRefusedWithTheirMessages) {
    const std::string ruler = "$ . . . | . . . | . . . | . . . ";
    struct Case {
        std::string line;
        Status status;
        std::string message;
    } cases[] = {
        {"+TimeSignature = 3/5", kStatusInvalidTimeSignature,
         "Invalid +TimeSignature value (N/D with N 1-16 and D 2, 4, 8 or 16)."},
        {"+TimeSignature = waltz", kStatusInvalidTimeSignature,
         "Invalid +TimeSignature value (N/D with N 1-16 and D 2, 4, 8 or 16)."},
        {"+Tempo = 401", kStatusInvalidTempo,
         "Invalid +Tempo value (range 20-400, at most two decimals)."},
        {"+Tempo = 90.125", kStatusInvalidTempo,
         "Invalid +Tempo value (range 20-400, at most two decimals)."},
    };
    for (const Case& c : cases) {
        const auto parsed = Parse({c.line, ruler, "+###", "C"});
        EXPECT_EQ(parsed.status, c.status) << c.line;
        EXPECT_EQ(parsed.statusText, c.message) << c.line;
    }
}

// A RandomGroove note line is generated over two bars of each metre; only the 1/16 row, with 2
// columns, is skipped. The generated strikes must be no wider than the ruler and wider than half
// of it.
TEST(MetreParse, RandomGrooveFillsTheBarsOfTheMetre) {
    for (const MetreCase& c : kMetres) {
        if (c.columns < 4) continue;
        const std::string ruler = std::string(c.ruler) + c.ruler;
        const auto parsed = Parse(Song(c.text, ruler, "RandomGroove", "C"));
        ASSERT_EQ(parsed.status, kStatusOk) << c.text << parsed.statusText;
        const std::string& strikes = parsed.music.blocks.front().strikes;
        EXPECT_LE(strikes.size(), ruler.size()) << c.text;
        EXPECT_GT(strikes.size(), ruler.size() / 2) << c.text;
    }
}

// Only the first note-on at each new tick is kept, so the three blocks must start at 0, one bar
// and two bars of ticks, e.g. 0, 288 and 576 for 3/4.
TEST(MetreRender, EachBarStartsOneBarOfTicksAfterTheLast) {
    for (const MetreCase& c : kMetres) {
        // Three one-bar blocks, each struck on its first column.
        std::vector<std::string> lines = {std::string("+TimeSignature=") + c.text};
        for (int block = 0; block < 3; ++block) {
            lines.insert(lines.end(), {c.ruler, "+#", "C"});
        }
        const auto parsed = Parse(lines);
        ASSERT_EQ(parsed.status, kStatusOk) << c.text << parsed.statusText;
        Random random(1);
        const RenderedEvents rendered = RenderEvents(parsed, random);
        std::vector<int> starts;
        for (const NoteEvent& event : rendered.events) {
            if (IsNoteOn(event) && (starts.empty() || starts.back() != event.tick)) {
                starts.push_back(event.tick);
            }
        }
        EXPECT_EQ(starts, (std::vector<int>{0, c.ticks, 2 * c.ticks})) << c.text;
    }
}
