#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "cmdfile/BandSettings.h"
#include "cmdfile/FormBlocks.h"
#include "cmdfile/Metre.h"
#include "midiimport/SmfTracks.h"
#include "render/Drums.h"

using namespace testsupport;

using formtest::Block;
using formtest::kBar;
using formtest::kWhole;
using formtest::MetreBlock;

namespace {

using Metas = testsupport::Metas;
using testsupport::MetaEvents;

std::string Render(const TempDir& dir, const std::string& name, const std::string& text,
                   const std::vector<std::string>& more = {}) {
    WriteFile(dir.File(name + ".txt"), text);
    std::vector<std::string> args{name + ".txt", name + ".mid", "--seed", "1", "-o"};
    args.insert(args.end(), more.begin(), more.end());
    const auto result = RunVorlax(args, dir.path().string());
    EXPECT_EQ(result.exitCode, 0) << name << "\n" << result.err;
    return ReadFile(dir.File(name + ".mid"));
}

std::optional<SmfFile> Read(const std::string& midi) {
    return ReadSmf(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(midi.data()),
                                                 midi.size()));
}

std::string Key(int sharps, bool minor) {
    return std::string{static_cast<char>(static_cast<std::int8_t>(sharps)), minor ? '\1' : '\0'};
}

const std::string kCommon("\x04\x02\x24\x08", 4);
const std::string kWaltz("\x03\x02\x18\x08", 4);

// Note starts of a track: (tick, key).
std::vector<std::pair<std::uint32_t, int>> Starts(const SmfTrack& track) {
    std::vector<std::pair<std::uint32_t, int>> starts;
    for (const SmfNote& note : track.notes) {
        if (note.start) starts.emplace_back(note.tick, note.key);
    }
    return starts;
}

}  // namespace

// A section's key is written as a key signature where each pass of it starts, moved with
// the pass, and stays in force in the sections after it as a metre does.
TEST(SongFormChanges, SectionKeysAreWrittenAtTheTicksThePassesStart) {
    TempDir dir;
    const std::string text = "+RandomChordReplacementKey = C\nForm: A B B +2 A\n[A] Time=4/4\n" +
                             Block("C", 1) + "[B] Key=Am, Time=3/4, Tempo=90\n" +
                             MetreBlock("Am", "3/4");
    const std::string midi = Render(dir, "keys", text);
    EXPECT_EQ(
        MetaEvents(midi, 0x59),
        (Metas{{0, Key(0, false)}, {384, Key(0, true)}, {672, Key(2, true)}, {960, Key(0, true)}}));
    EXPECT_EQ(MetaEvents(midi, 0x58), (Metas{{0, kCommon}, {384, kWaltz}, {960, kCommon}}));
    // At one tick the time signature, then the key, then the tempo.
    const Metas tempos = MetaEvents(midi, 0x51);
    ASSERT_FALSE(tempos.empty());
    EXPECT_EQ(tempos[0].first, 384u);
    const std::size_t metreAt = midi.find(std::string("\xFF\x58\x04", 3) + kWaltz);
    const std::size_t keyAt = midi.find(std::string("\xFF\x59\x02", 3) + Key(0, true));
    const std::size_t tempoAt = midi.find("\xFF\x51\x03");
    EXPECT_LT(metreAt, keyAt);
    EXPECT_LT(keyAt, tempoAt);
    // A song whose sections name no key writes none, as before.
    const std::string plain = Render(dir, "plain", "Form: A A +2\n[A]\n" + Block("C", 1));
    EXPECT_TRUE(MetaEvents(plain, 0x59).empty());
}

// The "?" chords of a section are drawn from its key: the same notes as a flat file in
// that key draws, and a key named badly is refused where it is written.
TEST(SongFormChanges, QuestionChordsOfASectionDrawFromItsKey) {
    TempDir dir;
    const std::string music = Block("?C, ?F, ?G, ?C", 4);
    const std::string formed =
        Render(dir, "formed", "+RandomChordReplacementKey = C\n[A] Key=Eb\n" + music);
    const std::string flat = Render(dir, "flat", "+RandomChordReplacementKey = Eb\n" + music);
    const std::optional<SmfFile> a = Read(formed);
    const std::optional<SmfFile> b = Read(flat);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Starts(a->tracks.at(0)), Starts(b->tracks.at(0)));
    EXPECT_NE(
        Starts(a->tracks.at(0)),
        Starts(Read(Render(dir, "inc", "+RandomChordReplacementKey = C\n" + music))->tracks.at(0)));

    WriteFile(dir.File("bad.txt"), "[A] Key=H\n" + Block("C", 1));
    const auto result = RunVorlax({"--check", "bad.txt"}, dir.path().string());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "bad.txt:1:5: Invalid Key value of section \"A\" (a key such as D, Bb or F#m): H\n");
}

// A change line between blocks changes tempo, metre or key from the next bar on; what it
// cannot set is refused with its line and column.
TEST(SongFormChanges, ChangeLinesTakeEffectAtTheNextBlock) {
    TempDir dir;
    const std::string text = "+Tempo = 100\n[A]\n" + Block("C", 1) +
                             "@ Tempo=60, Time=3/4, Key=D\n" + MetreBlock("D", "3/4") +
                             "@ Time=4/4\n" + Block("G", 1);
    const std::string midi = Render(dir, "change", text);
    EXPECT_EQ(MetaEvents(midi, 0x58), (Metas{{0, kCommon}, {384, kWaltz}, {672, kCommon}}));
    EXPECT_EQ(MetaEvents(midi, 0x59), (Metas{{384, Key(2, false)}}));
    const Metas tempos = MetaEvents(midi, 0x51);
    ASSERT_EQ(tempos.size(), 2u);
    EXPECT_EQ(tempos[1].first, 384u);
    EXPECT_EQ(tempos[1].second, std::string("\x0F\x42\x40", 3));  // 60 a minute
    // A file without sections takes change lines too.
    const std::string flat =
        Render(dir, "flat", Block("C", 1) + "@ Time=3/4\n" + MetreBlock("D", "3/4"));
    EXPECT_EQ(MetaEvents(flat, 0x58), (Metas{{0, kCommon}, {384, kWaltz}}));

    const struct {
        std::string line;
        std::string expected;
    } cases[] = {
        {"@ Transpose=2",
         "c.txt:4:3: Unknown setting \"Transpose\" of the change line: it takes Tempo=n, "
         "Time=N/D and Key=K.\n"},
        {"@", "c.txt:4:1: A change line sets Tempo=n, Time=N/D or Key=K: this one sets none.\n"},
        {"@ Tempo=5",
         "c.txt:4:3: Invalid Tempo value of the change line: beats a minute from 20 to 400, and "
         "\"over N\" bars from 1 to 64 for a gradual change.\n"},
    };
    for (const auto& c : cases) {
        WriteFile(dir.File("c.txt"), Block("C", 1) + c.line + "\n" + Block("C", 1));
        const auto result = RunVorlax({"--check", "c.txt"}, dir.path().string());
        EXPECT_EQ(result.err, c.expected) << c.line;
        EXPECT_EQ(result.exitCode, 1) << c.line;
        const auto render = RunVorlax({"c.txt", "c.mid", "-o"}, dir.path().string());
        EXPECT_EQ(render.exitCode, 1) << c.line;
        const std::string message = c.expected.substr(c.expected.find(' ') + 1);
        EXPECT_NE(render.err.find("Line 4: " + message.substr(0, message.size() - 1)),
                  std::string::npos)
            << render.err;
    }
}

// The band follows the form: the conductor track of a band file carries the section's
// metre, key and tempo, the walking bass walks three beats in a 3/4 bar, and the drums
// of a 4/4 pattern play a waltz bar there.
TEST(SongFormChanges, TheBandFollowsTheSectionMetres) {
    TempDir dir;
    const std::string text =
        "+Bass = walking\n+Drums = rock\n+DrumFill = 0\nForm: A B A\n"
        "[A] Time=4/4\n" +
        Block("C, F", 2) + "[B] Time=3/4, Key=G, Tempo=90\n" + MetreBlock("G7", "3/4") +
        MetreBlock("C", "3/4");
    const std::string midi = Render(dir, "band", text);
    EXPECT_EQ(MetaEvents(midi, 0x58), (Metas{{0, kCommon}, {768, kWaltz}, {1344, kCommon}}));
    EXPECT_EQ(MetaEvents(midi, 0x59), (Metas{{768, Key(1, false)}}));
    EXPECT_EQ(MetaEvents(midi, 0x51).size(), 1u);
    const std::optional<SmfFile> smf = Read(midi);
    ASSERT_TRUE(smf.has_value());
    ASSERT_EQ(smf->tracks.size(), 4u);  // conductor, chords, bass, drums
    const std::optional<Metre> waltz = smf->tempo.MetreAt(800);
    ASSERT_TRUE(waltz.has_value());
    EXPECT_EQ(waltz->beats, 3);

    // The bass: a note on every beat of the 3/4 bars, 768 to 1344.
    std::vector<std::uint32_t> bassInWaltz;
    for (const auto& [tick, key] : Starts(smf->tracks.at(2))) {
        if (tick >= 768 && tick < 1344) bassInWaltz.push_back(tick);
    }
    EXPECT_EQ(bassInWaltz, (std::vector<std::uint32_t>{768, 864, 960, 1056, 1152, 1248}));

    // The drums: the waltz bar in each 3/4 bar (after the first bar's crash), and the
    // rock bar again in the 4/4 bars after them.
    std::set<std::pair<std::uint32_t, int>> expected;
    for (const std::uint32_t bar : {768u, 1056u}) {
        for (const DrumLine& line : PatternBar(DrumPattern::Waltz)) {
            for (std::size_t step = 0; step < line.steps.size(); ++step) {
                if (line.steps[step] != '.') {
                    expected.insert(
                        {bar + static_cast<std::uint32_t>(step * kDrumStepTicks), line.key});
                }
            }
        }
    }
    std::set<std::pair<std::uint32_t, int>> played;
    for (const auto& [tick, key] : Starts(smf->tracks.at(3))) {
        if (tick >= 768 && tick < 1344) played.insert({tick, key});
    }
    EXPECT_EQ(played, expected);

    // A metre no pattern is written for is refused at the section's ruler.
    WriteFile(dir.File("five.txt"),
              "+Drums = rock\n[A]\n" + Block("C", 1) + "[B] Time=5/4\n" + MetreBlock("F", "5/4"));
    const auto refused = RunVorlax({"five.txt", "five.mid", "-o"}, dir.path().string());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("Line 7: The drum pattern rock has no bar in 5/4"),
              std::string::npos)
        << refused.err;
}

// Every played repeat of a "?" chord draws anew; the written list keeps one history, as
// a flat file's does: the first pass's draw above it, moved back to the written key.
TEST(SongFormChanges, QuestionChordsDrawAnewEachPassAndKeepOneHistory) {
    TempDir dir;
    const std::string header = "+RandomChordReplacementKey = C\nForm: A x2 A +2\n";
    const std::string list = "?C, ?C, ?C, ?C";
    const std::string text = header + "[A]\n" + Block(list, 4);
    const std::string midi = Render(dir, "q", text);
    const std::optional<SmfFile> smf = Read(midi);
    ASSERT_TRUE(smf.has_value());
    // Four bars a pass: the roots of the passes' first strikes differ between passes.
    std::vector<std::vector<int>> passes(3);
    for (const auto& [tick, key] : Starts(smf->tracks.at(0))) {
        passes.at(tick / 1536).push_back(key);
    }
    EXPECT_NE(passes[0], passes[1]);

    const std::string written = ReadFile(dir.File("q.txt"));
    const std::size_t history = written.find("\n#" + list + "\n");
    ASSERT_NE(history, std::string::npos) << written;
    EXPECT_EQ(written.find("#" + list, history + 2), std::string::npos) << written;
    const std::size_t drawn = written.rfind('\n', history - 1) + 1;
    EXPECT_EQ(written[drawn], '?') << written;
    EXPECT_NE(written.find("+SYS_RCRHistoryCount = 1\n"), std::string::npos) << written;
    // The list written back is the first pass's draw, in the written key: rendered flat it
    // plays what the first pass played.
    const std::string first = written.substr(drawn, history - drawn);
    std::string replayed = first;
    replayed.erase(std::remove(replayed.begin(), replayed.end(), '?'), replayed.end());
    const std::optional<SmfFile> flat = Read(Render(dir, "r", Block(replayed, 4)));
    ASSERT_TRUE(flat.has_value());
    std::vector<int> firstPass;
    for (const auto& [tick, key] : Starts(flat->tracks.at(0))) firstPass.push_back(key);
    EXPECT_EQ(firstPass, passes[0]);
    EXPECT_EQ(RunVorlax({"--check", "q.txt"}, dir.path().string()).exitCode, 0);
}

// The piano roll names each pass of a section above its first bar, numbers the endings
// and draws repeat signs around a section played twice running.
TEST(SongFormChanges, TheRollMarksSectionsEndingsAndRepeats) {
    TempDir dir;
    const std::string text = "Form: A A Bridge\n[A]\n" + Block("C", 1) + "[1.]\n" + Block("G", 1) +
                             "[2.]\n" + Block("F", 1) + "[Bridge]\n" + Block("Am", 1);
    Render(dir, "roll", text, {"--roll", "roll.svg"});
    const std::string svg = ReadFile(dir.File("roll.svg"));
    const std::size_t form = svg.find("<g class=\"form\"");
    ASSERT_NE(form, std::string::npos);
    const std::string marks = svg.substr(form, svg.find("</g>", form) - form);
    std::vector<std::string> texts;
    for (std::size_t at = marks.find("<text"); at != std::string::npos;
         at = marks.find("<text", at + 1)) {
        const std::size_t open = marks.find('>', at) + 1;
        texts.push_back(marks.substr(open, marks.find("</text>", open) - open));
    }
    EXPECT_EQ(texts,
              (std::vector<std::string>{"\u2016:", "A", "1.", ":\u2016", "A", "2.", "Bridge"}));
    // A file without form draws none.
    Render(dir, "flat", Block("C", 1), {"--roll", "flat.svg"});
    EXPECT_EQ(ReadFile(dir.File("flat.svg")).find("class=\"form\""), std::string::npos);
}

// The x of every attribute `name` in the groups of the SVG that open with `group`, a
// list per group: one group per system.
std::vector<std::vector<std::string>> XsInGroups(const std::string& svg, const std::string& group,
                                                 const std::string& name) {
    std::vector<std::vector<std::string>> found;
    for (std::size_t at = svg.find(group); at != std::string::npos; at = svg.find(group, at + 1)) {
        const std::string inside = svg.substr(at, svg.find("</g>", at) - at);
        found.emplace_back();
        for (std::size_t x = inside.find(name + "=\""); x != std::string::npos;
             x = inside.find(name + "=\"", x + 1)) {
            const std::size_t value = x + name.size() + 2;
            found.back().push_back(inside.substr(value, inside.find('"', value) - value));
        }
    }
    return found;
}

// The piano roll draws each bar as long as the metre in force at it, a section's or a
// change line's, with its own beats, and numbers the bars in order; at 240 px a 4/4 bar,
// a 3/4 bar is 180 px wide.
TEST(SongFormChanges, TheRollDrawsBarsInTheMetreInForce) {
    TempDir dir;
    const std::string common = Block("C, G", 2);
    const std::string waltz = MetreBlock("F", "3/4") + MetreBlock("G", "3/4");
    const struct {
        const char* what;
        std::string text;
        std::vector<std::vector<std::string>> barLines;
        std::vector<std::vector<std::string>> beatLines;
    } cases[] = {
        {"a section in 3/4",
         "[A]\n" + common + "[B] Time=3/4\n" + waltz,
         {{"60", "300", "540", "720", "900"}},
         {{"120", "180", "240", "360", "420", "480", "600", "660", "780", "840"}}},
        {"a change line, wrapping into a second system",
         "[A]\n" + common + "@ Time=3/4\n" + waltz + MetreBlock("C", "3/4"),
         {{"60", "300", "540", "720", "900"}, {"60", "240"}},
         {{"120", "180", "240", "360", "420", "480", "600", "660", "780", "840"}, {"120", "180"}}},
        {"back to the file's metre",
         "[A] Time=3/4\n" + waltz + "[B] Time=4/4\n" + common,
         {{"60", "240", "420", "660", "900"}},
         {{"120", "180", "300", "360", "480", "540", "600", "720", "780", "840"}}},
    };
    for (const auto& c : cases) {
        Render(dir, "metres", c.text, {"--roll", "metres.svg"});
        const std::string svg = ReadFile(dir.File("metres.svg"));
        EXPECT_EQ(XsInGroups(svg, "<g stroke=\"#7d8590\" stroke-width=\"1.2\">", "x1"), c.barLines)
            << c.what;
        EXPECT_EQ(XsInGroups(svg, "<g stroke=\"#cfd5dc\" stroke-width=\"0.9\">", "x1"), c.beatLines)
            << c.what;
        // Each bar's number stands just after its bar line.
        std::vector<std::string> numbers;
        for (const std::vector<std::string>& system : c.barLines) {
            for (std::size_t bar = 0; bar + 1 < system.size(); ++bar) {
                numbers.push_back(std::to_string(std::stoi(system[bar]) + 3));
            }
        }
        std::vector<std::string> drawn;
        for (std::size_t at = svg.find("<text x=\""); at != std::string::npos;
             at = svg.find("<text x=\"", at + 1)) {
            const std::size_t open = svg.find('>', at) + 1;
            const std::string text = svg.substr(open, svg.find("</text>", open) - open);
            if (std::all_of(text.begin(), text.end(),
                            [](char d) { return d >= '0' && d <= '9'; })) {
                drawn.push_back(svg.substr(at + 9, svg.find('"', at + 9) - at - 9));
            }
        }
        EXPECT_EQ(drawn, numbers) << c.what;
    }
}

// -ar writes out the chords a "?" list draws in the key in force where the list is
// written, a section's Key= or a change line's: the same as a flat file in that key.
TEST(SongFormChanges, AutoRhythmDrawsQuestionChordsInTheKeyInForce) {
    TempDir dir;
    const std::string music = Block("?C, ?F, ?G, ?C", 4);
    // The block as -ar writes it: the last three lines.
    const auto rhythm = [&](const std::string& name, const std::string& text) {
        WriteFile(dir.File(name + ".txt"), text);
        const auto result =
            RunVorlax({"-ar", name + ".txt", name + "_ar.txt", "--seed", "4"}, dir.path().string());
        EXPECT_EQ(result.exitCode, 0) << name << "\n" << result.err;
        const std::string out = ReadFile(dir.File(name + "_ar.txt"));
        std::size_t at = out.size() - 1;
        for (int line = 0; line < 3 && at != std::string::npos; ++line) {
            at = out.rfind('\n', at - 1);
        }
        return out.substr(at + 1);
    };
    const std::string flat = rhythm("flat", "+RandomChordReplacementKey = Eb\n" + music);
    EXPECT_EQ(flat.find('?'), std::string::npos) << flat;
    EXPECT_EQ(rhythm("section", "+RandomChordReplacementKey = C\n[A] Key=Eb\n" + music), flat);
    EXPECT_EQ(rhythm("change", "+RandomChordReplacementKey = C\n@ Key=Eb\n" + music), flat);
    EXPECT_NE(rhythm("plain", "+RandomChordReplacementKey = C\n" + music), flat);
}

// Transposed chord names are flat-spelled, or with "+Spelling = key" spelled in the key in
// force moved as far as the chords: E major up two is F# major.
TEST(SongFormChanges, TransposedNamesFollowTheSpellingOfTheKeyInForce) {
    TempDir dir;
    const std::string song =
        "+ChordMarkers = 1\n+RandomChordReplacementKey = E\n"
        "Form: A +2\n[A]\n" +
        Block("E, G#m", 2);
    const struct {
        std::string spelling;
        Metas names;
    } cases[] = {
        {"", {{0, "Gb"}, {384, "Bbm"}}},
        {"+Spelling = key\n", {{0, "F#"}, {384, "A#m"}}},
    };
    for (const auto& c : cases) {
        const std::string midi = Render(dir, "spelled", c.spelling + song);
        EXPECT_EQ(MetaEvents(midi, 0x06), c.names) << c.spelling;
    }
}

// -ar writes each block's new rhythm as long as the metre in force over it, and keeps the
// section and change lines.
TEST(SongFormChanges, AutoRhythmFollowsTheSectionMetres) {
    TempDir dir;
    const std::string song = "[A]\n" + Block("C", 1) + "@ Time=3/4, Key=G\n" +
                             MetreBlock("G", "3/4") + "[B] Time=6/8\n" + MetreBlock("D", "6/8");
    WriteFile(dir.File("song.txt"), song);
    const auto result =
        RunVorlax({"-ar", "song.txt", "out.txt", "--seed", "3"}, dir.path().string());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string out = ReadFile(dir.File("out.txt"));
    EXPECT_NE(out, song);
    for (const char* kept : {"[A]\n", "@ Time=3/4, Key=G\n", "[B] Time=6/8\n"}) {
        EXPECT_NE(out.find(kept), std::string::npos) << kept;
    }
    const auto check = RunVorlax({"--check", "out.txt"}, dir.path().string());
    EXPECT_EQ(check.exitCode, 0) << check.err << out;
}
