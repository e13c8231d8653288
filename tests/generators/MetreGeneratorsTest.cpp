/*
 * Checks that the generators, settings and piano roll follow the time signature. Song builds a
 * two-block source in a given metre. The -ar and -ac generators rewrite it, ExpectRulersOf checks
 * that every ruler line is made of whole bars of RulerBar(metre), and the result must parse and
 * render again. Further tests cover the rulers in the auto-melody file, the default metre used by
 * -rfg, the arpeggiator step, the funk stroke length and the beat grid of the piano roll.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "cmdfile/Metre.h"
#include "cmdfile/ParseSupport.h"
#include "render/PianoRoll.h"
#include "render/Stagger.h"
#include "util/TextUtil.h"

using namespace testsupport;

namespace {

// The list mixes simple, compound and odd metres, plus one (12/8) with many columns per bar.
const char* const kMetres[] = {"3/4", "6/8", "7/8", "5/4", "12/8"};

// Two blocks: two bars of three strikes, then one bar held.
std::string Song(const Metre& metre, const std::string& extra = "") {
    const std::string bar = RulerBar(metre);
    const int columns = metre.ColumnsPerBar();
    // Worked example for a 12-column bar: half is 6, giving "+#####", padded with spaces to 14
    // columns, with a '+' at column 6 and then "+###". That makes three strikes, one for each
    // chord of "Am, Dm, E7".
    const auto half = static_cast<std::size_t>(columns / 2);
    std::string strikes(half, '#');
    strikes.front() = '+';
    strikes.resize(static_cast<std::size_t>(columns + 2), ' ');
    strikes[half] = '+';
    strikes += "+###";
    std::string held(static_cast<std::size_t>(columns), '#');
    held.front() = '+';
    return "+TimeSignature = " + MetreText(metre) + "\n" + extra + "\n" + bar + bar + "\n" +
           strikes + "\nAm, Dm, E7\n\n" + bar + "\n" + held + "\nAm\n";
}

// Every ruler line of a written file is whole bars of the metre's ruler.
void ExpectRulersOf(const std::string& text, const Metre& metre, const std::string& what) {
    const std::string bar = RulerBar(metre);
    int rulers = 0;
    for (const std::string& line : SplitAny(text, "\n")) {
        if (line.empty() || line.front() != '$') continue;
        ++rulers;
        // A ruler line must be a whole number of bars long before its bar-sized pieces can be
        // compared.
        ASSERT_EQ(line.size() % bar.size(), 0u) << what << ": " << line;
        for (std::size_t at = 0; at < line.size(); at += bar.size()) {
            EXPECT_EQ(line.substr(at, bar.size()), bar) << what << ": " << line;
        }
    }
    // Requiring at least one ruler keeps the check from passing on a file that has no rulers at
    // all.
    EXPECT_GT(rulers, 0) << what;
}

// Only the exit code is checked here; out and err are printed only when it fails.
void ExpectRendersBack(const TempDir& dir, const std::string& name, const std::string& what) {
    const auto render = RunVorlax({name, "back.mid", "-o"}, dir.path().string());
    EXPECT_EQ(render.exitCode, 0) << what << render.out << render.err;
}

}  // namespace

TEST(MetreGenerators, AutoRhythmFillsTheBarsOfTheMetreAndRendersBack) {
    for (const char* text : kMetres) {
        const Metre metre = *ReadMetre(text);
        TempDir dir;
        WriteFile(dir.File("in.txt"), Song(metre));
        const auto result =
            RunVorlax({"-ar", "in.txt", "out.txt", "--seed", "3"}, dir.path().string());
        ASSERT_EQ(result.exitCode, 0) << text << result.out << result.err;
        const std::string written = ReadFile(dir.File("out.txt"));
        ExpectRulersOf(written, metre, text);
        const auto parsed = parsetest::Parse(SplitAny(written, "\n"));
        ASSERT_EQ(parsed.status, kStatusOk) << text << parsed.statusText;
        ASSERT_EQ(parsed.music.blocks.size(), 2u);
        // The first block spans two bars, so it can hold at most one strike per column: 2 ×
        // ColumnsPerBar.
        EXPECT_LE(parsed.music.blocks[0].strikes.size(),
                  static_cast<std::size_t>(2 * metre.ColumnsPerBar()));
        ExpectRendersBack(dir, "out.txt", text);
    }
}

TEST(MetreGenerators, AutoChordsWritesItsBarsInTheMetreAndRendersBack) {
    for (const char* text : kMetres) {
        const Metre metre = *ReadMetre(text);
        for (const int numBars : {2, 4, 8}) {
            TempDir dir;
            WriteFile(dir.File("in.txt"),
                      Song(metre, "+AutoChordsNumBars = " + std::to_string(numBars) + "\n"));
            const auto result =
                RunVorlax({"-ac", "in.txt", "out.txt", "--seed", "5"}, dir.path().string());
            ASSERT_EQ(result.exitCode, 0) << text << result.out << result.err;
            const std::string written = ReadFile(dir.File("out.txt"));
            ExpectRulersOf(written, metre, text);
            const auto parsed = parsetest::Parse(SplitAny(written, "\n"));
            ASSERT_EQ(parsed.status, kStatusOk) << text << parsed.statusText;
            int bars = 0;
            // The last parsed block is left out, so only the blocks before it must add up to the
            // requested number of bars.
            for (std::size_t b = 0; b + 1 < parsed.music.blocks.size(); ++b) {
                bars += parsed.music.blocks[b].bars;
            }
            EXPECT_EQ(bars, numBars) << text;
            ExpectRendersBack(dir, "out.txt", text);
        }
    }
}

TEST(MetreGenerators, TheMelodyFileCarriesTheRulersOfTheMetre) {
    for (const char* text : {"3/4", "6/8"}) {
        const Metre metre = *ReadMetre(text);
        for (const char* oldRuler : {"0", "1"}) {
            TempDir dir;
            WriteFile(
                dir.File("song.txt"),
                Song(metre, std::string("+AutoMelody = 1\n+WriteOldRuler = ") + oldRuler + "\n"));
            const auto result =
                RunVorlax({"song.txt", "song.mid", "--seed", "1"}, dir.path().string());
            ASSERT_EQ(result.exitCode, 0) << text << result.out << result.err;
            std::string melody;
            // The melody file is taken to be any file other than song.txt and song.mid; if there
            // were several, the one seen last would win.
            for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
                const std::string name = entry.path().filename().string();
                if (name != "song.txt" && name != "song.mid") melody = ReadFile(entry.path());
            }
            // A WriteOldRuler value of "1" selects the older ruler form, so the melody must carry
            // the form it asked for.
            const std::string bar = RulerBar(metre, std::string(oldRuler) == "1");
            // Both a two-bar ruler and a one-bar ruler must appear, matching the two blocks that
            // Song writes.
            EXPECT_NE(melody.find("\n" + bar + bar + "\n"), std::string::npos) << text << melody;
            EXPECT_NE(melody.find("\n" + bar + "\n"), std::string::npos) << text << melody;
        }
    }
}

TEST(MetreGenerators, RandomFunkGrooveStaysInFourFour) {
    TempDir dir;
    const auto result = RunVorlax({"-rfg", "groove.txt", "--seed", "2"}, dir.path().string());
    ASSERT_EQ(result.exitCode, 0) << result.out;
    const std::string written = ReadFile(dir.File("groove.txt"));
    // Without a TimeSignature line, the rulers must match those of a default-constructed Metre.
    EXPECT_EQ(written.find("TimeSignature"), std::string::npos);
    ExpectRulersOf(written, Metre{}, "-rfg");
}

// The cases fit the bar length in ticks divided by ArpTime, with the fraction dropped but never
// below 1. A 4/4 bar is 384 ticks, so 384 / 4 = 96. For 3/4, 288 / 4 = 72. For 7/8, 336 / 32 =
// 10.5, which gives 10. For 1/16, 24 / 32 = 0.75, which gives 1.
TEST(MetreSettings, TheArpeggiatorDividesTheBarOfTheMetre) {
    const struct {
        std::vector<std::string> parameters;
        int stepTicks;
    } cases[] = {
        {{"+Arpeggiator=1", "+ArpTime=4"}, 96},
        {{"+TimeSignature=3/4", "+Arpeggiator=1", "+ArpTime=4"}, 72},
        {{"+Arpeggiator=1", "+ArpTime=4", "+TimeSignature=3/4"}, 72},
        {{"+TimeSignature=6/8", "+Arpeggiator=1", "+ArpTime=8"}, 36},
        {{"+TimeSignature=7/8", "+Arpeggiator=1", "+ArpTime=32"}, 10},
        {{"+TimeSignature=1/16", "+Arpeggiator=1", "+ArpTime=32"}, 1},
    };
    // The two 3/4 cases put TimeSignature before and after the arpeggiator settings, which shows
    // that the order of the lines does not change the step.
    for (const auto& c : cases) {
        std::vector<std::string> lines = c.parameters;
        bool tiny = false;
        Metre metre;
        for (const std::string& line : lines) {
            if (line.starts_with("+TimeSignature=")) metre = *ReadMetre(line.substr(15));
        }
        // A bar of fewer than four columns, as in 1/16, cannot hold "+###", so a shorter groove is
        // used.
        tiny = metre.ColumnsPerBar() < 4;
        lines.push_back(RulerBar(metre));
        lines.push_back(tiny ? "+#" : "+###");
        lines.push_back("C");
        const auto parsed = parsetest::Parse(lines);
        ASSERT_EQ(parsed.status, kStatusOk) << parsed.statusText;
        EXPECT_EQ(parsed.params.arpStepTicks, c.stepTicks) << lines.front();
    }
}

TEST(MetreSettings, FunkStrokesAlternateOnAQuarterOfTheUnit) {
    const struct {
        const char* metre;
        int strokeTicks;
    } cases[] = {{"4/4", 24}, {"3/4", 24}, {"6/8", 12}, {"2/2", 48}, {"7/16", 6}};
    for (const auto& c : cases) {
        Parameters params;
        params.TimeSignature = *ReadMetre(c.metre);
        params.funkStrumOn = true;
        EXPECT_EQ(StaggerSettingsFrom(params).strokeTicks, c.strokeTicks) << c.metre;
    }
}

TEST(MetreRoll, BarAndBeatLinesFollowTheMetre) {
    // One note over two bars: the grid of each metre.
    const struct {
        Metre metre;
        // Worked example for 4/4: two bars are 768 ticks, which is 480 px at 0.625 px per tick,
        // plus 2 × 16 + 44 px of margin, for 556 px in all.
        double width;  // of the picture: two bars at 0.625 px a tick and the margins
        int beatLines;
    } cases[] = {
        {{4, 4}, 2 * 16 + 44 + 480.0, 6},
        {{3, 4}, 2 * 16 + 44 + 360.0, 4},
        {{6, 8}, 2 * 16 + 44 + 360.0, 2},
        {{5, 4}, 2 * 16 + 44 + 600.0, 8},
    };
    for (const auto& c : cases) {
        // A single note spans exactly two bars, so the layout must come out at two bars.
        RollPicture picture{"", {{0, 2 * c.metre.TicksPerBar(), 60, 80, false}}, {}, c.metre};
        const RollLayout layout = LayOutRoll(picture);
        EXPECT_EQ(layout.bars, 2) << MetreText(c.metre);
        // The width never drops below 640 px, so the 4/4, 3/4 and 6/8 cases use that floor and
        // only 5/4 (676 px) goes past it.
        EXPECT_EQ(layout.width, std::max(640.0, c.width)) << MetreText(c.metre);
        const std::string svg = DrawPianoRoll(picture);
        // The beat lines are the <line> elements inside the group drawn in this stroke colour;
        // they are counted up to that group's closing </g>.
        const std::size_t open = svg.find("<g stroke=\"#cfd5dc\"");
        const std::size_t close = svg.find("</g>", open);
        ASSERT_NE(open, std::string::npos);
        int lines = 0;
        for (std::size_t at = svg.find("<line", open); at < close; at = svg.find("<line", at + 1)) {
            ++lines;
        }
        // The expected counts are the beats after the first in each bar, times two bars: 3, 2, 1
        // and 4 beats give 6, 4, 2 and 8 lines.
        EXPECT_EQ(lines, c.beatLines) << MetreText(c.metre);
    }
}
