#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cmdfile/Parse.h"
#include "cmdfile/ParseSupport.h"
#include "harmony/Voicing.h"
#include "render/RenderDriver.h"
#include "render/WrittenFileCheck.h"
#include "util/Random.h"

// The keys each +Voicing mode strikes, through the parse and the render.
namespace {

using Lines = std::vector<std::string>;
using Keys = std::vector<int>;

const std::string kRulerLine(kRuler);
const std::string kWholeBar = "+###############################";
const std::string kRestBar = "                                ";

// One whole-bar strike per chord, one block each, after the settings.
Lines OneChordABar(const Lines& settings, const std::vector<std::string>& chords) {
    Lines lines = settings;
    for (const std::string& chord : chords)
        lines.insert(lines.end(), {kRulerLine, kWholeBar, chord});
    return lines;
}

RenderedEvents Render(const Lines& lines, std::uint32_t seed = 1) {
    const parsetest::Parsed file = parsetest::Parse(lines);
    EXPECT_EQ(file.status, 0) << file.statusText;
    Random random(seed);
    return RenderEvents(file, random);
}

// The keys each strike sounds, ascending, in strike order.
std::vector<Keys> StrikeKeys(const Lines& lines) {
    std::map<int, std::set<int>> byStrike;
    for (const NoteEvent& e : Render(lines).events) {
        if (IsNoteOn(e)) byStrike[e.strikeIndex].insert(e.key);
    }
    std::vector<Keys> keys;
    for (const auto& [strike, set] : byStrike) keys.emplace_back(set.begin(), set.end());
    return keys;
}

std::vector<std::string> Repeated(const std::vector<std::string>& chords, int times) {
    std::vector<std::string> all;
    for (int i = 0; i < times; ++i) all.insert(all.end(), chords.begin(), chords.end());
    return all;
}

const std::vector<std::string> kTwoFiveOne = {"Dm7", "G7", "Cmaj7"};

TEST(VoicingRender, TwoFiveOneInEveryMode) {
    const struct {
        const char* mode;
        std::vector<Keys> keys;
    } cases[] = {
        {"root", {{62, 65, 69, 72}, {67, 71, 74, 77}, {60, 64, 67, 71}}},
        // C D F A centred in the window, then the 3rd of G7 and the 7th of Cmaj7 each
        // a step away.
        {"close", {{60, 62, 65, 69}, {59, 62, 65, 67}, {59, 60, 64, 67}}},
        {"drop2", {{53, 60, 62, 69}, {53, 59, 62, 67}, {52, 59, 60, 67}}},
        {"shell", {{60, 62, 65}, {59, 65, 67}, {59, 60, 64}}},
        {"spread", {{62, 77, 81, 84}, {55, 74, 77, 83}, {60, 76, 79, 83}}},
        {"CLOSE", {{60, 62, 65, 69}, {59, 62, 65, 67}, {59, 60, 64, 67}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrikeKeys(OneChordABar({std::string("+Voicing = ") + c.mode}, kTwoFiveOne)),
                  c.keys)
            << c.mode;
    }
}

TEST(VoicingRender, RootModeIsTheRenderWithoutTheParameter) {
    const Lines chords = {"C", "Am7/G", "F13", "G7alt", "Bb/D", "C5"};
    for (const Lines& extra : {Lines{}, Lines{"+BassNote = 1"}, Lines{"+RootNoteOnly = 1"},
                               Lines{"+TransposeThreshold = 12", "+Arpeggiator = 3"}}) {
        Lines withRoot = extra;
        withRoot.push_back("+Voicing = root");
        EXPECT_EQ(Render(OneChordABar(withRoot, chords)).events,
                  Render(OneChordABar(extra, chords)).events);
    }
}

TEST(VoicingRender, SlashBassStaysLowestInEveryMode) {
    const std::vector<std::string> chords = {"Am7/G", "D/F#", "C/E",  "Fmaj7/C",
                                             "G7/B",  "C/Bb", "Eb/G", "Dm9/A"};
    const std::vector<int> bassClasses = {7, 6, 4, 0, 11, 10, 7, 9};
    for (const VoicingModeName& mode : kVoicingModes) {
        const std::vector<Keys> keys =
            StrikeKeys(OneChordABar({"+Voicing = " + std::string(mode.name)}, chords));
        ASSERT_EQ(keys.size(), chords.size()) << mode.name;
        for (std::size_t i = 0; i < chords.size(); ++i) {
            ASSERT_FALSE(keys[i].empty());
            EXPECT_EQ(keys[i].front() % 12, bassClasses[i]) << mode.name << " " << chords[i];
            // The bass is below every other key, not merely one of them.
            EXPECT_EQ(std::count_if(keys[i].begin(), keys[i].end(),
                                    [&](int k) { return k <= keys[i].front(); }),
                      1)
                << mode.name << " " << chords[i];
        }
    }
}

TEST(VoicingRender, LongCycleOfFifthsStaysInTheWindowWithoutDrift) {
    const std::vector<std::string> cycle = {"C7",  "F7", "Bb7", "Eb7", "Ab7", "Db7",
                                            "Gb7", "B7", "E7",  "A7",  "D7",  "G7"};
    for (const char* octave : {"3", "0", "7"}) {
        for (const VoicingModeName& mode : kVoicingModes) {
            if (mode.mode == VoicingMode::Root) continue;
            const std::vector<Keys> keys =
                StrikeKeys(OneChordABar({"+Voicing = " + std::string(mode.name),
                                         "+OctaveRegister = " + std::string(octave)},
                                        Repeated(cycle, 10)));
            ASSERT_EQ(keys.size(), 120u);
            const int registerC = 12 * (octave[0] - '0' + 2);
            const VoicingWindow window = WindowOfRegister(mode.mode, registerC);
            for (std::size_t i = 0; i < keys.size(); ++i) {
                // Spread holds its bass below the window, an octave and more under the rest.
                const std::size_t first = mode.mode == VoicingMode::Spread ? 1 : 0;
                for (std::size_t k = first; k < keys[i].size(); ++k) {
                    EXPECT_GE(keys[i][k], window.low) << mode.name << octave << " chord " << i;
                    EXPECT_LE(keys[i][k], window.high) << mode.name << octave << " chord " << i;
                }
                EXPECT_GE(keys[i].front(), 0);
                EXPECT_LE(keys[i].back(), 127);
                // From the second time round every chord returns exactly where it was.
                if (i >= 24) {
                    EXPECT_EQ(keys[i], keys[i - 12]) << mode.name << octave << " " << i;
                }
            }
        }
    }
}

TEST(VoicingRender, CloseWindowIsAroundTheRegister) {
    EXPECT_EQ(WindowOfRegister(VoicingMode::Close, 60).low, 57);
    EXPECT_EQ(WindowOfRegister(VoicingMode::Close, 60).high, 71);
    // Pressed against the top of the keyboard the window slides down, keeping its width.
    const VoicingWindow top = WindowOfRegister(VoicingMode::Spread, 108);
    EXPECT_EQ(top.high, 127);
    EXPECT_EQ(top.high - top.low, 21);
}

TEST(VoicingRender, LeadingRunsAcrossBlocksAndRests) {
    // Half a bar of rest, a two-bar rest and a new block: the chords are voiced as if
    // they followed each other directly.
    const Lines lines = {"+Voicing = close",
                         kRulerLine,
                         "+###############                ",
                         "Dm7",
                         kRulerLine + kRulerLine + kRulerLine,
                         kRestBar + kRestBar + kWholeBar,
                         "G7",
                         kRulerLine,
                         kWholeBar,
                         "Cmaj7"};
    EXPECT_EQ(StrikeKeys(lines),
              (std::vector<Keys>{{60, 62, 65, 69}, {59, 62, 65, 67}, {59, 60, 64, 67}}));
}

TEST(VoicingRender, AfterALongRestATieGoesToTheMiddleOfTheWindow) {
    // From G (B2 D3 G3) two layouts of F move equally little: A2 C3 F3, whose top moves
    // least, and C3 F3 A3, nearer the middle of the window. Straight on the first is
    // taken; after a rest of a bar or more the second. Half a bar of rest changes nothing.
    const struct {
        std::string strikes;
        Keys f;
    } cases[] = {
        {kWholeBar + kWholeBar, {57, 60, 65}},
        {"+###############                " + kWholeBar, {57, 60, 65}},
        {kWholeBar + kRestBar + kWholeBar, {60, 65, 69}},
        {kWholeBar + kRestBar + kRestBar + kWholeBar, {60, 65, 69}},
    };
    for (const auto& c : cases) {
        std::string ruler;
        for (std::size_t bar = 0; bar < c.strikes.size() / 32; ++bar) ruler += kRulerLine;
        const std::vector<Keys> keys = StrikeKeys({"+Voicing = close", ruler, c.strikes, "G, F"});
        ASSERT_EQ(keys.size(), 2u) << c.strikes;
        EXPECT_EQ(keys[0], (Keys{59, 62, 67}));
        EXPECT_EQ(keys[1], c.f) << c.strikes;
    }
}

TEST(VoicingRender, ARepeatedChordStaysWhereItIs) {
    const Lines lines = {"+Voicing = drop2", kRulerLine, "+#######+#######        +#######",
                         "Dm7, G7, G7"};
    const std::vector<Keys> keys = StrikeKeys(lines);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[1], keys[2]);
}

TEST(VoicingRender, DrawnChordsAreLedFromWhatSoundedBefore) {
    // A "?" chord becomes a chord of the key before the render; it is voiced like the
    // same chord written out.
    const Lines drawn = OneChordABar({"+Voicing = close", "+RandomChordReplacementKey = C"},
                                     {"Dm7", "?G7", "?Cmaj7", "?Am7"});
    const parsetest::Parsed file = parsetest::Parse(drawn);
    ASSERT_EQ(file.status, 0) << file.statusText;
    std::vector<std::string> names;
    for (const NamedChord& chord : file.music.chords) names.push_back(chord.name);
    EXPECT_EQ(StrikeKeys(drawn), StrikeKeys(OneChordABar({"+Voicing = close"}, names)));
}

TEST(VoicingRender, BassNoteAndRootOnlyPlayTheVoicedChord) {
    const struct {
        Lines settings;
        std::vector<Keys> keys;
    } cases[] = {
        // The bass note: the root in the octave below the register, under every key.
        {{"+Voicing = close", "+BassNote = 1"},
         {{50, 60, 62, 65, 69}, {55, 59, 62, 65, 67}, {48, 59, 60, 64, 67}}},
        {{"+Voicing = shell", "+BassNote = 1"},
         {{50, 60, 62, 65}, {55, 59, 65, 67}, {48, 59, 60, 64}}},
        // Root only: the root where the voicing put it.
        {{"+Voicing = close", "+RootNoteOnly = 1"}, {{62}, {67}, {60}}},
        {{"+Voicing = spread", "+RootNoteOnly = 1"}, {{62}, {55}, {60}}},
        {{"+Voicing = close", "+RootNoteOnly = 1", "+BassNote = 1"},
         {{50, 62}, {55, 67}, {48, 60}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrikeKeys(OneChordABar(c.settings, kTwoFiveOne)), c.keys) << c.settings[1];
    }
}

TEST(VoicingRender, ArpeggiatorStaggerAndStrumWalkTheVoicedKeys) {
    const std::set<int> voiced = {60, 62, 65, 69};  // Dm7, close
    for (const Lines& extra : {Lines{"+Arpeggiator = 1"}, Lines{"+Arpeggiator = 2"},
                               Lines{"+NoteStagger = 4"}, Lines{"+FunkStrum = 2"}}) {
        Lines settings = extra;
        settings.push_back("+Voicing = close");
        std::set<int> played;
        for (const NoteEvent& e : Render(OneChordABar(settings, {"Dm7"})).events) {
            if (IsNoteOn(e)) played.insert(e.key);
        }
        EXPECT_EQ(played, voiced) << extra[0];
    }
}

TEST(VoicingRender, EveryStrikeIsReleasedOnItsOwnKeys) {
    for (const VoicingModeName& mode : kVoicingModes) {
        for (const Lines& extra :
             {Lines{}, Lines{"+RandNoteStartOffset = 8", "+RandNoteEndOffset = 8"},
              Lines{"+BassNote = 1"}}) {
            Lines settings = extra;
            settings.push_back("+Voicing = " + std::string(mode.name));
            const parsetest::Parsed file = parsetest::Parse(OneChordABar(
                settings, {"Dm7", "G7", "C/E", "F13", "Bb7#11", "Em7b5", "A7alt", "Dm9"}));
            ASSERT_EQ(file.status, 0) << file.statusText;
            Random random(3);
            const RenderedEvents rendered = RenderEvents(file, random);
            EXPECT_EQ(rendertest::CheckWrittenFile(EncodeRender(rendered, file.params)), "")
                << mode.name;
            std::map<int, int> balance;
            for (const NoteEvent& e : rendered.events) balance[e.key] += IsNoteOn(e) ? 1 : -1;
            for (const auto& [key, count] : balance) EXPECT_EQ(count, 0) << mode.name << " " << key;
        }
    }
}

TEST(VoicingRender, MelodyStillCountsFromTheRoot) {
    for (const Lines& extra : {Lines{"+AutoMelody = 1"}, Lines{"+AllMelodyNotes = 1"}}) {
        Lines voiced = extra;
        voiced.push_back("+Voicing = drop2");
        EXPECT_EQ(Render(OneChordABar(voiced, {"Dm7", "G7", "Cmaj7", "A7"}), 9).events,
                  Render(OneChordABar(extra, {"Dm7", "G7", "Cmaj7", "A7"}), 9).events)
            << extra[0];
    }
}

TEST(VoicingRender, ThickChordsDropTheirFifthThenTheRootUnderABass) {
    const struct {
        Lines settings;
        const char* chord;
        std::set<int> classes;
    } cases[] = {
        // C13: C E G Bb D A, the G left out.
        {{"+Voicing = close"}, "C13", {0, 4, 10, 2, 9}},
        // Cm13: seven tones; without a bass only the fifth goes.
        {{"+Voicing = close"}, "Cm13", {0, 3, 10, 2, 5, 9}},
        // With the bass note the root is played below, so the chord itself leaves it out.
        {{"+Voicing = close", "+BassNote = 1"}, "Cm13", {3, 10, 2, 5, 9, 0}},
        // The altered fifth names the chord and stays.
        {{"+Voicing = close"}, "C7alt", {0, 4, 10, 1, 3, 8}},
        // Four tones stay whole.
        {{"+Voicing = close"}, "Cmaj7", {0, 4, 7, 11}},
    };
    for (const auto& c : cases) {
        const std::vector<Keys> keys = StrikeKeys(OneChordABar(c.settings, {c.chord}));
        ASSERT_EQ(keys.size(), 1u);
        std::set<int> classes;
        for (const int key : keys[0]) classes.insert(key % 12);
        EXPECT_EQ(classes, c.classes) << c.chord;
    }
    // Under a bass note the thinned Cm13 sounds its root once, in the bass.
    const std::vector<Keys> withBass =
        StrikeKeys(OneChordABar({"+Voicing = close", "+BassNote = 1"}, {"Cm13"}));
    EXPECT_EQ(
        std::count_if(withBass[0].begin(), withBass[0].end(), [](int k) { return k % 12 == 0; }),
        1);
}

TEST(VoicingParameter, NamesTheModesAndRefusesOthers) {
    for (const char* value : {"root", "close", "Drop2", "SHELL", "spread"}) {
        const parsetest::Parsed file =
            parsetest::Parse(OneChordABar({std::string("+Voicing = ") + value}, {"C"}));
        EXPECT_EQ(file.status, 0) << value << ": " << file.statusText;
    }
    for (const char* value : {"wide", "drop3", "0", "close2", "roots"}) {
        const parsetest::Parsed file =
            parsetest::Parse(OneChordABar({std::string("+Voicing = ") + value}, {"C"}));
        EXPECT_EQ(file.status, kStatusInvalidVoicing) << value;
        EXPECT_EQ(file.statusText,
                  "Invalid +Voicing value (valid: root, close, drop2, shell or spread).");
    }
    EXPECT_EQ(FindVoicingMode("Spread"), VoicingMode::Spread);
    EXPECT_FALSE(FindVoicingMode("").has_value());
    EXPECT_EQ(VoicingModeText(VoicingMode::Drop2), "drop2");
}

TEST(VoiceMotion, SumsTheNearestDistancesBothWays) {
    const Keys dm7 = {60, 62, 65, 69};
    const Keys g7 = {59, 62, 65, 67};
    // C-B 1, D 0, F 0, A-G 2; then B-C 1, D 0, F 0, G-F or A 2.
    EXPECT_EQ(VoiceMotion(dm7, g7), 6);
    EXPECT_EQ(VoiceMotion(dm7, dm7), 0);
    // One key an octave from both others: 12 one way, 12 + 12 the other.
    EXPECT_EQ(VoiceMotion(Keys{60}, Keys{72, 48}), 36);
}

}  // namespace
