/*
 * Runs the vorlax command on temporary song files and checks four things about song form. First,
 * sections, play orders, endings, repeat counts and transpositions must render to the same MIDI
 * bytes as the song written out longhand. Second, each form problem must be reported at the line
 * and column where it is written. Third, auto-rhythm and -p must rewrite files while keeping the
 * form lines. Fourth, section tempos and metres must land at the ticks where their sections start.
 * Most tests write a file into a TempDir, call RunVorlax with that directory as the working
 * directory, and then read back its stderr, its exit code or the files it wrote.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "cmdfile/FormBlocks.h"
#include "cmdfile/Metre.h"
#include "cmdfile/ParseSupport.h"
#include "harmony/ChordVocabulary.h"
#include "harmony/Transposition.h"
#include "midiimport/SmfTracks.h"

using namespace testsupport;
using parsetest::ChordNames;
using parsetest::Parse;

using formtest::Block;
using formtest::kBar;
using formtest::kWhole;
using formtest::MetreBlock;

namespace {

// A '+' and 15 '#', 16 characters in all. Two of them side by side give the two strikes that the
// two-chord line "C, G" takes in the test below.
const std::string kHalf = "+" + std::string(15, '#');

// The MIDI file a render of `text` writes, with seed 1.
std::string Render(const TempDir& dir, const std::string& name, const std::string& text) {
    WriteFile(dir.File(name + ".txt"), text);
    const auto result =
        RunVorlax({name + ".txt", name + ".mid", "--seed", "1", "-o"}, dir.path().string());
    EXPECT_EQ(result.exitCode, 0) << name << "\n" << result.err;
    return ReadFile(dir.File(name + ".mid"));
}

}  // namespace

// The song played from its form is the song written out longhand: same bytes.
TEST(SongForm, EveryExampleRendersAsItsLonghandFlatFile) {
    TempDir dir;
    // Each example song is compared with a hand-expanded copy kept under tests/data/form with the
    // suffix .longhand.txt.
    for (const char* example : {"aaba_standard", "pop_modulation", "waltz_bridge"}) {
        const std::string name(example);
        const std::string longhand =
            std::string(VORLAX_SOURCE_DIR) + "/tests/data/form/" + name + ".longhand.txt";
        const std::string formed = Render(dir, name, ReadFile(ExamplePath(name + ".txt")));
        const std::string flat = Render(dir, name + "_longhand", ReadFile(longhand));
        // Guards against two empty or header-only outputs comparing equal. The file must hold more
        // than the 14 bytes of a standard MIDI header chunk.
        ASSERT_GT(formed.size(), 14u) << name;
        EXPECT_TRUE(formed == flat) << name << " differs from its longhand";
    }
}

// Each case pairs a form text with the flat text it must equal. The longhand copies of texts with
// a Form or +Transpose line carry a blank line instead. Worked cases: "A A B A" with two endings
// plays A+1., A+2., B, then A+2. again, because passes after the last ending keep taking it. "B+2
// x2" moves F, G up two semitones to G, A and plays them twice. Song +1 and section -3 add up to
// -2, so C/E becomes Bb/D and ?Am7(1) becomes ?Gm7(1).
TEST(SongForm, FormsRenderAsTheirLonghand) {
    const std::string header = "+TrackName = t\n\n";
    const std::string a = Block("C, Am", 2);
    const std::string b = Block("F, G", 2);
    const std::string end1 = Block("Dm", 1);
    const std::string end2 = Block("G7", 1);
    const struct {
        const char* what;
        std::string form;
        std::string longhand;
    } cases[] = {
        {"sections as written", header + "[A]\n" + a + "[B]\n" + b, header + a + b},
        {"play order with a repeat count", header + "Form: A x2 B A\n[A]\n" + a + "[B]\n" + b,
         header + "\n" + a + a + b + a},
        {"endings without a play order are a repeat",
         header + "[A]\n" + a + "[1.]\n" + end1 + "[2.]\n" + end2 + "[B]\n" + b,
         header + a + end1 + a + end2 + b},
        {"the third pass takes the last ending",
         header + "Form: A A B A\n[A]\n" + a + "[1.]\n" + end1 + "[2.]\n" + end2 + "[B]\n" + b,
         header + "\n" + a + end1 + a + end2 + b + a + end2},
        {"a name of several words",
         header + "Form: Chorus Chorus 2\n[Chorus]\n" + a + "[Chorus 2]\n" + b,
         header + "\n" + a + b},
        {"whole-song transposition", "+Transpose = -2\n" + header + a,
         "\n" + header + Block("Bb, Gm", 2)},
        {"transposition of an entry and its repeats",
         header + "Form: A B+2 x2 A\n[A]\n" + a + "[B]\n" + b,
         header + "\n" + a + Block("G, A", 2) + Block("G, A", 2) + a},
        {"section and song transpositions add up",
         "+Transpose = 1\n" + header + "[A] Transpose=-3\n" + Block("C/E, ?Am7(1)", 2),
         "\n" + header + Block("Bb/D, ?Gm7(1)", 2)},
    };
    // A single directory is reused, so the fixed names "form" and "flat" are overwritten on every
    // case.
    TempDir dir;
    for (const auto& c : cases) {
        const std::string formed = Render(dir, "form", c.form);
        const std::string flat = Render(dir, "flat", c.longhand);
        EXPECT_TRUE(formed == flat) << c.what;
    }
}

TEST(SongForm, BlocksAndParametersPointAtTheLinesTheyAreWrittenOn) {
    const std::vector<std::string> lines = {
        "+Velocity = 80", "Form: A A", "[A]",  kBar, kHalf + kHalf, "C, G", "[1.]", kBar,
        kWhole,           "F",         "[2.]", kBar, kWhole,        "Am"};
    // Parse reads the lines in memory, so no file or process is involved here.
    const parsetest::Parsed parsed = Parse(lines);
    ASSERT_EQ(parsed.status, kStatusOk) << parsed.statusText;
    EXPECT_EQ(parsetest::RulerLineNumbers(parsed.music), (std::vector<int>{4, 8, 4, 12}));
    EXPECT_EQ(parsetest::ChordLineNumbers(parsed.music), (std::vector<int>{6, 10, 6, 14}));
    EXPECT_EQ(ChordNames(parsed.music), (std::vector<std::string>{"C", "G", "F", "C", "G", "Am"}));
    EXPECT_EQ(parsed.music.firstMusicLine, 2);
    EXPECT_EQ(parsed.lines, lines);
}

// Every form problem, as --check lists it.
TEST(SongForm, CheckLocatesEveryFormProblem) {
    const std::string a = Block("C, Am", 2);
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"[A]\n" + Block("C, Am, G", 2) + "[B]\n" + Block("F", 2),
         "f.txt:1:1: Section \"A\" has 3 chords for 2 strikes: inside a section the chords must "
         "match its strikes.\n"
         "f.txt:5:1: Section \"B\" has 1 chords for 2 strikes: inside a section the chords must "
         "match its strikes.\n"},
        {"[A]\n" + a + "[1.]\n" + Block("C, Am", 1) + "[3.]\n" + Block("C", 1),
         "f.txt:5:1: Ending 1 of section \"A\" has 2 chords for 1 strikes: inside a section the "
         "chords must match its strikes.\n"
         "f.txt:9:1: Ending 3 of section \"A\" should be ending 2: endings are numbered 1, 2, ... "
         "in order.\n"},
        {"Form: A C x0 -13\n[A]\n" + a,
         "f.txt:1:9: The play order names \"C\", but no section has that name.\n"
         "f.txt:1:11: Invalid repeat count \"x0\" (x1 to x99).\n"
         "f.txt:1:14: Invalid transposition \"-13\" (a number of semitones from -12 to 12).\n"},
        {"Form: A\nForm: A\n[A]\n" + a + "  [A]\n" + a,
         "f.txt:2:1: The play order is already given at line 1.\n"
         "f.txt:7:3: Section \"A\" already named at line 3.\n"},
        {"[x2]\n" + a + "[A] Tempo=90 over 0, Mood=G\n" + a,
         "f.txt:1:1: Invalid section name \"x2\": a letter, then letters, digits and blanks (not "
         "a repeat count such as x2).\n"
         "f.txt:5:5: Invalid Tempo value of section \"A\": beats a minute from 20 to 400, and "
         "\"over N\" bars from 1 to 64 for a gradual change.\n"
         "f.txt:5:22: Unknown section setting \"Mood\": a section line takes Transpose=n, "
         "Tempo=n, Time=N/D and Key=K.\n"},
        {"[A] Transpose=13\n" + a + "[B]\n[C]\n" + a,
         "f.txt:1:5: Invalid Transpose value of section \"A\" (a number of semitones from -12 to "
         "12): 13\n"
         "f.txt:5:1: Section \"B\" has no music.\n"},
        {a + "[A]\n" + a,
         "f.txt:4:1: Music stands before the first section: in a song with sections every bar "
         "belongs to one.\n"},
        {"[1.]\n[A]\n" + a + "+Velocity = 80\n",
         "f.txt:1:1: An ending belongs to a section: this one stands before any section line.\n"
         "f.txt:6:1: No parameters allowed after start of music data.\n"},
        {"+Transpose = 20\n+Transpose = 1\n" + a + "+Transpose = 2\n",
         "f.txt:1:1: Invalid +Transpose value (a number of semitones from -12 to 12).\n"
         "f.txt:2:1: Parameter '+Transpose' already specified at line 1.\n"
         "f.txt:6:1: No parameters allowed after start of music data.\n"},
        {"Form: A A\n[A]\n" + Block("C, Hm", 2), "f.txt:5:4: Invalid/blank chord name: Hm\n"},
        {"Form: A\n", "f.txt:1:1: The play order names sections, but the file has none.\n"},
    };
    TempDir dir;
    // Every case must fail twice: --check lists all problems, and a plain render must also exit
    // with 1.
    for (const auto& c : cases) {
        WriteFile(dir.File("f.txt"), c.text);
        const auto result = RunVorlax({"--check", "f.txt"}, dir.path().string());
        // The text is cut at the first "did you mean", so only the located messages are compared
        // and any suggestion after them is ignored.
        EXPECT_EQ(result.err.substr(0, result.err.find("did you mean")), c.expected) << c.text;
        EXPECT_EQ(result.exitCode, 1) << c.text;
        const auto render = RunVorlax({"f.txt", "f.mid", "-o"}, dir.path().string());
        EXPECT_EQ(render.exitCode, 1) << c.text;
    }
}

TEST(SongForm, ARenderStopsAtTheFirstFormProblemWithItsWrittenLine) {
    TempDir dir;
    WriteFile(dir.File("f.txt"),
              "Form: A A\n[A]\n" + Block("C, Am", 2) + "[B]\n" + Block("C, Bad", 1) + "\n");
    const auto result = RunVorlax({"f.txt", "f.mid"}, dir.path().string());
    // WithoutLocation strips the location part so that only the line-numbered message is compared.
    EXPECT_EQ(WithoutLocation(result.err),
              ErrorText("Line 6: Section \"B\" has 2 chords for 1 strikes: inside a section the "
                        "chords must match its strikes."));
    EXPECT_EQ(result.exitCode, 1);
}

// Files that were valid before song form read exactly as before: the new line kinds are
// all ones the reader refused.
TEST(SongForm, LinesThatLookLikeFormButAreNotStayRefused) {
    // Each text here is something a form reader might try to take (a bracket, a word, "[1]"
    // without its dot, a word starting "Form", a near-miss parameter name). Each must still fail
    // with the old message.
    TempDir dir;
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"[A\n" + Block("C", 1), "Line 1: Invalid line."},
        {"hello\n" + Block("C", 1), "Line 1: Invalid line."},
        {"[1]\n" + Block("C", 1), "Line 1: Invalid line."},
        {"Formula\n" + Block("C", 1), "Line 1: Invalid line."},
        {"mail@home\n" + Block("C", 1), "Line 1: Invalid line."},
        {"+Transposer = 2\n" + Block("C", 1), "Invalid command file parameter: +Transposer"},
    };
    for (const auto& c : cases) {
        WriteFile(dir.File("f.txt"), c.text);
        const auto result = RunVorlax({"f.txt", "f.mid"}, dir.path().string());
        EXPECT_EQ(WithoutLocation(result.err), ErrorText(c.message)) << c.text;
    }
}

// With -ar the rhythm lines are rewritten, but section headers, the Form line and lines starting
// with '$' must come back unchanged at the same positions. The output must have as many lines as
// the input, yet differ from it somewhere, and still pass --check.
TEST(SongForm, AutoRhythmKeepsTheFormLines) {
    TempDir dir;
    const std::string song = "Form: A B A\n\n[A]\n" + Block("C, Am", 2) + "[1.]\n" + Block("F", 1) +
                             "[2.]\n" + Block("G", 1) + "\n[B]\n" + Block("Dm", 1);
    WriteFile(dir.File("song.txt"), song);
    const auto result =
        RunVorlax({"-ar", "song.txt", "out.txt", "--seed", "3"}, dir.path().string());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> in = SplitTextLines(song);
    const std::vector<std::string> out = SplitTextLines(ReadFile(dir.File("out.txt")));
    ASSERT_EQ(out.size(), in.size());
    for (std::size_t at = 0; at < in.size(); ++at) {
        // The comparison is by position, which is valid only because the line counts were asserted
        // equal just above.
        if (in[at].starts_with("[") || in[at].starts_with("Form") || in[at].starts_with("$")) {
            EXPECT_EQ(out[at], in[at]) << at;
        }
    }
    EXPECT_NE(out, in);
    EXPECT_EQ(RunVorlax({"--check", "out.txt"}, dir.path().string()).exitCode, 0);
}

// Every root spelling moved by every interval up and down: the pitch class moves, the
// name is one the reader takes and never Cb, Fb, E# or B#, flats by default and the key's
// degrees with a key, and moving back returns the pitch class.
TEST(Transposition, EveryRootAndSpellingInBothDirections) {
    // Default flat spellings: each pitch class has one name here, and none is Cb, Fb, E# or B#.
    const std::set<std::string> flats = {"C",  "Db", "D",  "Eb", "E",  "F",
                                         "Gb", "G",  "Ab", "A",  "Bb", "B"};
    // These keys cover sharp keys, flat keys and minor keys, so key spelling is checked on both
    // sides.
    std::vector<SpellingKey> keys;
    for (const char* keyText : {"C", "G", "D", "A", "E", "B", "F#", "Gb", "Db", "Ab", "Eb", "Bb",
                                "F", "Am", "C#m", "Ebm"}) {
        keys.push_back(*ReadSpellingKey(keyText));
    }
    for (const NamedPitchClass& root : kPitchClassNames) {
        for (int shift = -12; shift <= 12; ++shift) {
            // The double modulo keeps negative shifts in 0..11. For example, pitch class 1 moved
            // by -12 gives (1 - 12) % 12 = -11, then +12 = 1, then % 12 = 1.
            const int expected = ((root.pitchClass + shift) % 12 + 12) % 12;
            const std::string name(root.name);
            // The root is repeated as the bass, so both the root and the slash bass must be moved
            // and spelled alike.
            const std::string moved =
                TransposeChordName(name + "m7/" + name, shift, Spelling::Flats, nullptr);
            // The text before the first 'm' is the root. This works because the "m7/" suffix
            // starts the first 'm' and no name in the flats set contains one.
            const std::string movedRoot = moved.substr(0, moved.find('m'));
            EXPECT_TRUE(flats.contains(movedRoot)) << name << shift << moved;
            EXPECT_EQ(PitchClassByName(movedRoot), expected) << name << shift;
            EXPECT_EQ(moved, movedRoot + "m7/" + movedRoot) << name << shift;
            // Moving back is checked by pitch class only, since a sharp root returns spelled as a
            // flat, for example C# up 0 and back gives Db.
            const std::string back = TransposeChordName(moved, -shift, Spelling::Flats, nullptr);
            EXPECT_EQ(PitchClassByName(back.substr(0, back.find('m'))), root.pitchClass);
            for (const SpellingKey& key : keys) {
                const std::string spelled = TransposeChordName(name, shift, Spelling::Key, &key);
                EXPECT_EQ(spelled, SpellPitchClass(expected, Spelling::Key, &key));
                EXPECT_EQ(PitchClassByName(spelled), expected) << name << shift;
                // With key spelling too, the four enharmonic edge names must never appear,
                // whatever the key.
                for (const char* never : {"Cb", "Fb", "E#", "B#"}) EXPECT_NE(spelled, never);
            }
        }
    }
    // Suffixes holding digits, 'b' or '/' must survive untouched, and "N.C." has no root, so it
    // stays as written.
    EXPECT_EQ(TransposeChordName("C6/9", 2, Spelling::Flats, nullptr), "D6/9");
    EXPECT_EQ(TransposeChordName("F#7b9/A#", 1, Spelling::Flats, nullptr), "G7b9/B");
    EXPECT_EQ(TransposeChordName("N.C.", 3, Spelling::Flats, nullptr), "N.C.");
    const SpellingKey d = *ReadSpellingKey("D");
    EXPECT_EQ(TransposeChordName("G/B", 2, Spelling::Key, &d), "A/C#");
}

// Tempo changes of sections, read back from the MIDI file: at once, and bar by bar.
TEST(SongForm, SectionTemposAreWrittenAtTheBarsTheSectionsStart) {
    TempDir dir;
    // Play order A B A C, with one bar each for A and C and two for B. B eases from 100 to 80 over
    // two bars, the second A keeps 80 because it sets no tempo, and C jumps to 120.
    const std::string text = "+Tempo = 100\nForm: A B A C\n[A]\n" + Block("C", 1) +
                             "[B] Tempo=80 over 2\n" + Block("F, G", 2) + "[C] Tempo = 120\n" +
                             Block("C", 1);
    const std::string midi = Render(dir, "tempo", text);
    const std::optional<SmfFile> smf = ReadSmf(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(midi.data()), midi.size()));
    ASSERT_TRUE(smf.has_value());
    TempoMap tempo = smf->tempo;
    // Finish is called on the copy before any SecondsAt query.
    tempo.Finish();
    // Seconds a bar of four quarters takes at each tempo.
    const auto bar = [](double bpm) { return 4 * 60.0 / bpm; };
    // Bar boundaries in seconds. The bar at 90 is the first of B's two-bar change from 100 to 80,
    // and the last step is 120.
    const double expected[] = {0,
                               bar(100),
                               bar(100) + bar(90),
                               bar(100) + bar(90) + bar(80),
                               bar(100) + bar(90) + bar(80) + bar(80),
                               bar(100) + bar(90) + bar(80) + bar(80) + bar(120)};
    for (std::uint32_t at = 0; at < std::size(expected); ++at) {
        // Each 4/4 bar is 384 ticks, so bar n starts at tick n * 384. The tolerance of 1e-4
        // seconds allows for rounding of tempo values.
        EXPECT_NEAR(tempo.SecondsAt(at * 384), expected[at], 1e-4) << "bar " << at;
    }
    // The first change after the start is at tick 384, where B begins. 666667 is 60,000,000 / 90
    // rounded, the microseconds per quarter note of 90 beats a minute.
    EXPECT_EQ(tempo.LaterTempoChange(), (std::pair<std::uint32_t, std::uint32_t>{384, 666667}));
}

// The song's transposition is a parameter -p sets like any other: on its own line, which
// it replaces, or before the music.
TEST(SongForm, SetParameterWritesTheSongTransposition) {
    const std::string music = "[A]\n" + Block("C", 1);
    const struct {
        const char* what;
        std::string before;
        std::string parameter;
        std::string after;
    } cases[] = {
        {"added before the music", "+Tempo = 90\n\n" + music, "+Transpose=3",
         "+Tempo = 90\n\n+Transpose = 3\n\n" + music},
        {"its own line replaced", "+Transpose = 1\n" + music, "Transpose = -2",
         "+Transpose = -2\n" + music},
        {"a flat file takes one too", Block("C", 1), "+Transpose=12",
         "+Transpose = 12\n\n" + Block("C", 1)},
    };
    TempDir dir;
    for (const auto& c : cases) {
        WriteFile(dir.File("song.txt"), c.before);
        const auto result = RunVorlax({"-p", c.parameter, "song.txt"}, dir.path().string());
        EXPECT_EQ(result.err, "") << c.what;
        EXPECT_EQ(result.exitCode, 0) << c.what;
        EXPECT_EQ(ReadFile(dir.File("song.txt")), c.after) << c.what;
        // The rewritten file must itself pass --check, so -p cannot leave a parameter where the
        // reader refuses one.
        EXPECT_EQ(RunVorlax({"--check", "song.txt"}, dir.path().string()).exitCode, 0) << c.what;
    }
    // Out of range: refused, and the file stays as it was.
    WriteFile(dir.File("song.txt"), music);
    // 13 is one past the range of -12 to 12. The command must fail without touching the file.
    const auto refused = RunVorlax({"-p", "+Transpose=13", "song.txt"}, dir.path().string());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("Invalid +Transpose value (a number of semitones from -12 to 12)."),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(ReadFile(dir.File("song.txt")), music);
}

// A section's time signature: its bars are as long as its metre, and the change is
// written where it starts, before the notes of that tick.
TEST(SongForm, SectionMetresAreWrittenAtTheTicksTheSectionsStart) {
    TempDir dir;
    // Play order A B A B, where A is one 4/4 bar and B is two 3/4 bars. Note starts are therefore
    // 0, 384, 672, 960, 1344 and 1632, with 288 ticks for each 3/4 bar.
    const std::string text = "+Tempo = 100\nForm: A B A B\n[A] Time=4/4\n" +
                             MetreBlock("C", "4/4") + "[B] Time = 3/4, Tempo=80\n" +
                             MetreBlock("F", "3/4") + MetreBlock("G", "3/4");
    const std::string midi = Render(dir, "metre", text);
    // 4/4 at 0, 3/4 at bar 1 (tick 384), 4/4 after two bars of 3/4 (384 + 2 x 288), 3/4 again.
    const std::string common("\x04\x02\x24\x08", 4);
    const std::string waltz("\x03\x02\x18\x08", 4);
    EXPECT_EQ(MetaEvents(midi, 0x58),
              (std::vector<std::pair<std::uint32_t, std::string>>{
                  {0, common}, {384, waltz}, {960, common}, {1344, waltz}}));
    // The second tempo event must sit at tick 384, where B's Tempo=80 starts along with its metre.
    const std::vector<std::pair<std::uint32_t, std::string>> tempos = MetaEvents(midi, 0x51);
    ASSERT_GE(tempos.size(), 2u);
    EXPECT_EQ(tempos[1].first, 384u);
    const std::optional<SmfFile> smf = ReadSmf(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(midi.data()), midi.size()));
    ASSERT_TRUE(smf.has_value());
    std::vector<std::uint32_t> starts;
    for (const SmfNote& note : smf->tracks.at(0).notes) {
        // Only note starts are counted, and each is compared only with the last kept tick. This
        // collapses the notes of a chord that start together into one entry.
        if (note.start && (starts.empty() || starts.back() != note.tick)) {
            starts.push_back(note.tick);
        }
    }
    EXPECT_EQ(starts, (std::vector<std::uint32_t>{0, 384, 672, 960, 1344, 1632}));
}

// A metre stays in force in the sections after it, and a ruler of another metre under it
// is refused at its written line.
TEST(SongForm, SectionMetresHoldUntilTheNextAndRulersMustFitThem) {
    TempDir dir;
    // B sets no Time, so the 6/8 from A holds and B's 6/8 rulers must pass.
    const std::string fits =
        "[A] Time=6/8\n" + MetreBlock("C", "6/8") + "[B]\n" + MetreBlock("F", "6/8");
    WriteFile(dir.File("f.txt"), fits);
    EXPECT_EQ(RunVorlax({"--check", "f.txt"}, dir.path().string()).exitCode, 0);
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"Form: A B A\n[A]\n" + Block("C", 1) + "[B] Time=3/4\n" + MetreBlock("F", "3/4"),
         "f.txt:3:1: Ruler bars of 4/4 do not fit the section's Time = 3/4: a bar of it reads "
         "\"$ . . . | . . . | . . . \".\n"
         "f.txt:4:1: Too long - must not exceed length of ruler line.\n"},
        {"[A] Time=5/3\n" + Block("C", 1),
         "f.txt:1:5: Invalid Time value of section \"A\" (N/D with N 1-16 and D 2, 4, 8 or 16): "
         "5/3\n"},
    };
    for (const auto& c : cases) {
        WriteFile(dir.File("f.txt"), c.text);
        const auto result = RunVorlax({"--check", "f.txt"}, dir.path().string());
        EXPECT_EQ(result.err.substr(0, result.err.find("did you mean")), c.expected) << c.text;
        EXPECT_EQ(result.exitCode, 1) << c.text;
    }
}
