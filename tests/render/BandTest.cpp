/*
 * Tests the band parts (bass lines, swing timing, drum patterns), the multi-track file and the
 * preview. Files are made with MakeFile from note lines, chord names and setup callbacks. Part
 * tests turn the parsed file into a chord timeline and hand it to BassLine or DrumPart. File tests
 * go through RenderEvents or RenderBytes, and some read the bytes back with ReadSmf. The preview
 * test also pairs notes for the piano roll and draws it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "midiimport/SmfTracks.h"
#include "render/Band.h"
#include "render/Bass.h"
#include "render/ChordTimeline.h"
#include "render/Drums.h"
#include "render/PianoRoll.h"
#include "render/RenderDriver.h"
#include "render/RenderTestSupport.h"
#include "render/Swing.h"

namespace {

using rendertest::MakeFile;
using rendertest::Piece;

// 32 characters make one bar of 4/4 here, 12 ticks each, so a bar spans 384 ticks.
const std::string kWholeBar(32, '#');
// One strike held for a whole bar: '+' followed by 31 '#'.
std::string Bar() {
    return "+" + kWholeBar.substr(1);
}

// ii-V-I in C: a bar of Dm7, a bar of G7, two of Cmaj7 struck twice.
ParsedFile TwoFiveOne(std::function<void(Parameters&)> setup = {}) {
    // Three note lines; the last, two bars long, strikes twice, so the chord changes fall at 0,
    // 384 and 768.
    return MakeFile({{Bar(), Bar(), Bar() + Bar()}, {"Dm7", "G7", "Cmaj7", "Cmaj7"}, {1, 1, 2}},
                    std::move(setup));
}

// A descending line over slash chords: C, C/B, Am, Am/G, a bar each.
ParsedFile SlashLine() {
    return MakeFile({{Bar(), Bar(), Bar(), Bar()}, {"C", "C/B", "Am", "Am/G"}, {}});
}

// Start tick and key of a bass note; the defaulted == lets whole vectors be compared.
struct NoteAt {
    int on;
    int key;
    bool operator==(const NoteAt&) const = default;
};

std::vector<NoteAt> Starts(const PartNotes& notes) {
    std::vector<NoteAt> starts;
    for (const PartNote& note : notes) starts.push_back({note.on, note.key});
    return starts;
}

std::vector<int> Keys(const PartNotes& notes) {
    std::vector<int> keys;
    for (const PartNote& note : notes) keys.push_back(note.key);
    return keys;
}

PartNotes Line(BassMode mode, const ParsedFile& file) {
    // Builds the chord timeline from the file and asks BassLine for the given mode, in the file's
    // time signature.
    return BassLine(mode, BuildChordTimeline(file), file.params.TimeSignature, 90);
}

}  // namespace

TEST(Bass, EveryModePlaysTheExactNotesOfATwoFiveOne) {
    const ParsedFile file = TwoFiveOne();
    // Root plays once per chord change: D (38), G (31) and C (36); the repeated Cmaj7 adds no
    // note.
    EXPECT_EQ(Starts(Line(BassMode::Root, file)),
              (std::vector<NoteAt>{{0, 38}, {384, 31}, {768, 36}}));
    // Root5 adds the fifth half a bar (192 ticks) after each root and repeats the pair on the
    // second Cmaj7 strike.
    EXPECT_EQ(Starts(Line(BassMode::Root5, file)), (std::vector<NoteAt>{{0, 38},
                                                                        {192, 45},
                                                                        {384, 31},
                                                                        {576, 38},
                                                                        {768, 36},
                                                                        {960, 43},
                                                                        {1152, 36},
                                                                        {1344, 43}}));
    // Root, third, fifth, then a step into the next root through a tone of the chord it
    // leaves: F (a whole step below G, the third of Dm7) and D (a whole step above C,
    // the fifth of G7).
    EXPECT_EQ(Keys(Line(BassMode::Walking, file)),
              (std::vector<int>{38, 41, 45, 41, 43, 47, 50, 38, 36, 40, 43, 47, 36, 40, 43, 47}));
    // Follow plays on every strike, so the second Cmaj7 strike at 1152 sounds C again.
    EXPECT_EQ(Starts(Line(BassMode::Follow, file)),
              (std::vector<NoteAt>{{0, 38}, {384, 31}, {768, 36}, {1152, 36}}));
    // Pedal holds the first root, D (38), on every strike.
    EXPECT_EQ(Starts(Line(BassMode::Pedal, file)),
              (std::vector<NoteAt>{{0, 38}, {384, 38}, {768, 38}, {1152, 38}}));
    EXPECT_TRUE(Line(BassMode::None, file).empty());
}

TEST(Bass, SlashChordsPutTheirNamedBassOnTheChange) {
    const ParsedFile file = SlashLine();
    // The named slash bass replaces the root: C/B gives B (35) and Am/G gives G (31).
    EXPECT_EQ(Keys(Line(BassMode::Root, file)), (std::vector<int>{36, 35, 33, 31}));
    EXPECT_EQ(Keys(Line(BassMode::Walking, file)),
              (std::vector<int>{36, 40, 43, 36, 35, 40, 43, 31, 33, 36, 40, 33, 31, 36, 40, 33}));
    EXPECT_EQ(Keys(Line(BassMode::Follow, file)), (std::vector<int>{36, 35, 33, 31}));
}

// A 24-character bar is 288 ticks, which is three 96-tick beats in 3/4 and two 144-tick beats in
// 6/8.
TEST(Bass, WalksTheBeatsOfEveryMetre) {
    const std::string waltzBar = "+" + std::string(23, '#');
    const ParsedFile waltz = MakeFile({{waltzBar, waltzBar}, {"C", "G7"}, {}}, [](Parameters& p) {
        p.TimeSignature = {3, 4};
    });
    const PartNotes threeFour = Line(BassMode::Walking, waltz);
    // Walking in 3/4 gives one note per beat, six over two bars, with the second on beat 2 (96)
    // and the fourth opening bar 2 (288).
    ASSERT_EQ(threeFour.size(), 6u);
    EXPECT_EQ(threeFour[1].on, 96);
    EXPECT_EQ(threeFour[3].on, 288);
    const ParsedFile ballad = MakeFile({{waltzBar, waltzBar}, {"C", "G7"}, {}}, [](Parameters& p) {
        p.TimeSignature = {6, 8};
    });
    const PartNotes sixEight = Line(BassMode::Walking, ballad);
    // In 6/8 the walk moves on dotted-quarter beats: two per bar, four in all.
    ASSERT_EQ(sixEight.size(), 4u);
    EXPECT_EQ(sixEight[1].on, 144);
    EXPECT_EQ(sixEight[2].on, 288);
    // 3/4 plays the root and the fifth on the first beat of alternate bars.
    EXPECT_EQ(Starts(Line(BassMode::Root5, waltz)), (std::vector<NoteAt>{{0, 36}, {288, 31}}));
}

TEST(Bass, ChangesSoundTheRootOrNamedBassAndStayInTheBassRegister) {
    // Changes off the beat and over long spans, in every register; every span has room
    // for an approach note.
    const std::vector<std::string> names = {"C",  "F#m7", "Bb/D", "E7",    "Ab",  "Gsus4", "Dm7b5",
                                            "B7", "Eb/G", "A",    "Cdim7", "F/C", "Em",    "D"};
    std::vector<std::string> lines;
    std::vector<std::string> chords;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Every third line is struck at character 0 and again at 12, a change 144 ticks into the
        // bar, which falls off the beat.
        lines.push_back(i % 3 == 0 ? "+###########+###################" : Bar());
        const std::size_t strikes = i % 3 == 0 ? 2 : 1;
        // The second strike on a line takes the next name, wrapping around the list.
        for (std::size_t s = 0; s < strikes; ++s) chords.push_back(names[(i + s) % names.size()]);
    }
    const ParsedFile file = MakeFile({lines, chords, {}});
    const ChordTimeline timeline = BuildChordTimeline(file);
    for (const BassMode mode :
         {BassMode::Root, BassMode::Root5, BassMode::Walking, BassMode::Follow, BassMode::Pedal}) {
        const PartNotes notes = Line(mode, file);
        for (const PartNote& note : notes) {
            EXPECT_GE(note.key, kLowestBassKey);
            EXPECT_LE(note.key, kHighestBassKey);
            EXPECT_LT(note.on, note.off);
        }
        // Pedal ignores the chord changes, so only its range and note lengths are checked.
        if (mode == BassMode::Pedal) continue;
        int approaches = 0;
        for (std::size_t c = 0; c < timeline.changes.size(); ++c) {
            const ChordChange& change = timeline.changes[c];
            // A note must start exactly on each change tick, and its pitch class must match the
            // chord's bass pitch class.
            const auto sounding = std::find_if(
                notes.begin(), notes.end(), [&](const PartNote& n) { return n.on == change.tick; });
            ASSERT_NE(sounding, notes.end()) << static_cast<int>(mode) << " " << change.tick;
            EXPECT_EQ(sounding->key % 12, BassPitchClass(change.chord->chord))
                << change.chord->name;
            // A move of one or two semitones into the change counts as an approach; the first
            // change has nothing before it.
            if (mode == BassMode::Walking && sounding != notes.begin()) {
                const int step = std::abs(std::prev(sounding)->key - sounding->key);
                if (step == 1 || step == 2) ++approaches;
            }
        }
        if (mode == BassMode::Walking) {
            // In integer form: approaches must cover at least 85% of the changes after the first.
            EXPECT_GE(approaches * 100, 85 * static_cast<int>(timeline.changes.size() - 1));
        }
    }
}

TEST(Swing, OffBeatEighthsInTicks) {
    const Metre common;
    // Straight eighths at 0%: the off-beat stays half of the 96-tick beat.
    EXPECT_EQ(SwungOffBeat(0), 48);
    // 58 lies about 60% of the way from the straight 48 to the full-swing 64.
    EXPECT_EQ(SwungOffBeat(60), 58);
    EXPECT_EQ(SwungOffBeat(100), 64);  // two thirds of the beat: 2:1
    struct Case {
        int percent, tick, swung;
    };
    // Ticks stretch piecewise within each beat: at 100, tick 24 maps from 0..48 onto 0..64, giving
    // 32, and 72 maps from 48..96 onto 64..96, giving 80; ticks on the beat stay put.
    for (const Case c : {Case{0, 48, 48}, Case{60, 48, 58}, Case{100, 48, 64}, Case{60, 96, 96},
                         Case{100, 96 * 3 + 48, 96 * 3 + 64}, Case{100, 24, 32}, Case{100, 72, 80},
                         Case{60, 384 + 144, 384 + 154}, Case{100, 0, 0}}) {
        EXPECT_EQ(SwingTick(c.tick, c.percent, common), c.swung) << c.percent << " " << c.tick;
    }
    // Compound metres already play their eighths in threes.
    EXPECT_EQ(SwingTick(48, 100, Metre{6, 8}), 48);
    // Order is kept over a whole beat.
    for (int tick = 1; tick < 96; ++tick) {
        // Checked tick by tick over one beat so that no two swung notes swap order.
        EXPECT_LE(SwingTick(tick - 1, 60, common), SwingTick(tick, 60, common));
    }
}

namespace {

// "key:step,step ..." of one bar, from a drum part's notes starting at `barTick`.
std::string BarText(const PartNotes& notes, int barTick, int barTicks) {
    // std::map keeps the keys in ascending order, so the text is stable, for example "36:0,8
    // 38:4,12".
    std::map<int, std::vector<int>> byKey;
    for (const PartNote& note : notes) {
        if (note.on >= barTick && note.on < barTick + barTicks) {
            // The offset from the bar start in drum steps; only notes that start inside the bar
            // are counted.
            byKey[note.key].push_back((note.on - barTick) / kDrumStepTicks);
        }
    }
    std::string text;
    for (const auto& [key, steps] : byKey) {
        if (!text.empty()) text += ' ';
        text += std::to_string(key) + ':';
        for (std::size_t i = 0; i < steps.size(); ++i) {
            text += (i ? "," : "") + std::to_string(steps[i]);
        }
    }
    return text;
}

// A drum pattern and the text BarText should give for its second bar, which has no crash or fill.
struct PatternCase {
    DrumPattern pattern;
    std::string secondBar;
};

}  // namespace

TEST(Drums, EveryPatternPlaysItsBarItsFillAndItsCrashes) {
    const std::vector<PatternCase> cases = {
        {DrumPattern::Rock, "36:0,8,10 38:4,12 42:0,2,4,6,8,10,12,14"},
        {DrumPattern::Pop, "36:0,6,8 38:4,12 42:0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"},
        {DrumPattern::Funk, "36:0,2,10,13 38:4,7,9,12,15 42:0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"},
        {DrumPattern::Disco, "36:0,4,8,12 38:4,12 42:0,4,8,12 46:2,6,10,14"},
        {DrumPattern::Swing, "36:0,8 44:4,12 51:0,4,6,8,12,14"},
        {DrumPattern::Shuffle, "36:0,6,8,14 38:4,12 42:0,2,4,6,8,10,12,14"},
        {DrumPattern::Bossa, "36:0,3,4,7,8,11,12,15 37:0,3,6,10,13 42:0,2,4,6,8,10,12,14"},
        {DrumPattern::Samba,
         "36:0,3,4,7,8,11,12,15 38:0,2,4,7,8,10,12,15 70:0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"},
        {DrumPattern::Reggae, "36:8 37:8 42:0,2,4,6,8,10,12,14"},
        {DrumPattern::Waltz, "36:0 38:4,8 42:0,4,8"},
        {DrumPattern::Ballad68, "36:0,10 38:6 42:0,2,4,6,8,10"},
    };
    for (const PatternCase& c : cases) {
        const Metre metre = PatternMetre(c.pattern);
        // The bar line uses two characters per drum step, so 16 steps give a 32-character bar.
        const int steps = metre.TicksPerBar() / kDrumStepTicks;
        const std::string bar = "+" + std::string(static_cast<std::size_t>(steps * 2 - 1), '#');
        const ParsedFile file =
            MakeFile({{bar, bar, bar, bar, bar}, {"C", "F", "G", "Am", "C"}, {}},
                     [&](Parameters& p) { p.TimeSignature = metre; });
        const ChordTimeline timeline = BuildChordTimeline(file);
        const int barTicks = metre.TicksPerBar();
        // 0 asks for no fills; 2, used below, asks for a fill every second bar.
        const PartNotes plain = DrumPart(c.pattern, timeline, metre, 0, 100);
        SCOPED_TRACE(std::string(kDrumPatternNames[static_cast<std::size_t>(c.pattern)]));
        EXPECT_EQ(BarText(plain, barTicks, barTicks), c.secondBar);
        // The crash opens the piece; the ending hit is the last chord, and nothing after.
        EXPECT_NE(BarText(plain, 0, kDrumStepTicks).find("49:0"), std::string::npos);
        EXPECT_EQ(BarText(plain, 4 * barTicks, barTicks), "36:0 49:0");
        for (const PartNote& note : plain) {
            EXPECT_GE(note.key, kLowestKitKey);
            EXPECT_LE(note.key, kHighestKitKey);
            EXPECT_GE(note.on, 0);
            // No note may run past the end of the fifth bar.
            EXPECT_LE(note.off, 5 * barTicks);
        }
        // A fill every second bar: bar 2 is the fill, bar 3 opens with a crash.
        const PartNotes filled = DrumPart(c.pattern, timeline, metre, 2, 100);
        const std::string fill = BarText(filled, barTicks, barTicks);
        EXPECT_NE(fill, c.secondBar);
        // Each fill ends with key 41 on the bar's last step.
        EXPECT_NE(fill.find("41:" + std::to_string(steps - 1)), std::string::npos) << fill;
        EXPECT_NE(BarText(filled, 2 * barTicks, kDrumStepTicks).find("49:0"), std::string::npos);
        // The bar before the ending fills into it.
        EXPECT_EQ(BarText(filled, 3 * barTicks, barTicks), fill);
        EXPECT_EQ(BarText(filled, 4 * barTicks, barTicks), "36:0 49:0");
    }
}

// Format 1, four tracks, 96 ticks per quarter in the header; the bass program, track name and two
// band parts are set so that every track is written.
TEST(BandFile, WritesFormatOneWithAConductorTrackOfChordMarkers) {
    const ParsedFile file = TwoFiveOne([](Parameters& p) {
        p.Bass = static_cast<int>(BassMode::Root);
        p.Drums = static_cast<int>(DrumPattern::Rock);
        p.BassProgram = 33;
        p.TrackName = "B";
    });
    Random random(1);
    const Bytes bytes = rendertest::RenderBytes(file, random);
    // The SMF header chunk: "MThd", length 6, format 1, four tracks, division 96.
    const Bytes header = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 4, 0, 96};
    ASSERT_GT(bytes.size(), header.size());
    EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));
    // Name, 4/4, then the markers of the changes at 0, 384 and 768 ticks.
    const Bytes conductor = {
        'M', 'T',  'r',  'k',  0, 0,    0,   41,  0,   0xFF, 3,   1,    'B',  0,    0xFF, 0x58, 4,
        4,   2,    0x24, 8,    0, 0xFF, 6,   3,   'D', 'm',  '7', 0x83, 0x00, 0xFF, 6,    2,    'G',
        '7', 0x83, 0x00, 0xFF, 6, 5,    'C', 'm', 'a', 'j',  '7', 0,    0xFF, 0x2F, 0};
    // 14 is the header chunk's size, so the conductor chunk must start right after it.
    ASSERT_GT(bytes.size(), 14 + conductor.size());
    EXPECT_EQ(Bytes(bytes.begin() + 14, bytes.begin() + 14 + static_cast<long>(conductor.size())),
              conductor);
    const std::optional<SmfFile> read = ReadSmf(bytes);
    ASSERT_TRUE(read.has_value());
    // Conductor, Chords, Bass and Drums, on channels 0, 1 and 9 in that order of note tracks.
    ASSERT_EQ(read->tracks.size(), 4u);
    EXPECT_EQ(read->tracks[1].name, "Chords");
    EXPECT_EQ(read->tracks[2].name, "Bass");
    EXPECT_EQ(read->tracks[3].name, "Drums");
    for (const SmfNote& note : read->tracks[1].notes) EXPECT_EQ(note.channel, 0);
    for (const SmfNote& note : read->tracks[2].notes) EXPECT_EQ(note.channel, 1);
    for (const SmfNote& note : read->tracks[3].notes) EXPECT_EQ(note.channel, 9);
    // The bass track's only non-note message is the program change on channel 1.
    EXPECT_EQ(read->tracks[2].otherChannelStatuses, (std::vector<std::uint8_t>{0xC1}));
}

TEST(BandFile, TheChordTrackHoldsExactlyTheNotesOfTheSameRenderWithoutTheBand) {
    // Randomised velocities and timing, so any extra random draws by the band would shift the
    // chord events.
    auto humanised = [](Parameters& p) {
        p.RandVelVariation = 20;
        p.RandNoteStartOffset = 5;
        p.RandNoteEndOffset = 7;
        p.RandNoteOffsetTrim = true;
        p.BassNote = true;
    };
    const ParsedFile alone = TwoFiveOne(humanised);
    const ParsedFile band = TwoFiveOne([&](Parameters& p) {
        humanised(p);
        p.Style = 3;  // swing: walking bass, swing drums, swung by 60
        p.Swing = 0;
    });
    Random first(7);
    Random second(7);
    const RenderedEvents chords = RenderEvents(alone, first);
    const RenderedEvents together = RenderEvents(band, second);
    // Adding the band leaves the chord events unchanged for the same seed.
    EXPECT_EQ(together.events, chords.events);
    ASSERT_EQ(together.band.parts.size(), 2u);
    // The same seed repeats the whole take.
    Random third(7);
    // The same seed must reproduce part 1 exactly.
    EXPECT_EQ(RenderEvents(band, third).band.parts[1].events, together.band.parts[1].events);
}

TEST(BandFile, TheMelodyPlaysOnItsOwnTrackOverTheChords) {
    auto melody = [](Parameters& p) { p.AutoMelody = true; };
    const ParsedFile alone = TwoFiveOne();
    const ParsedFile band = TwoFiveOne([&](Parameters& p) {
        melody(p);
        p.MelodyTrack = true;
    });
    Random first(3);
    Random second(3);
    const RenderedEvents chords = RenderEvents(alone, first);
    const RenderedEvents together = RenderEvents(band, second);
    EXPECT_EQ(together.events, chords.events);
    ASSERT_EQ(together.band.parts.size(), 1u);
    EXPECT_EQ(together.band.parts[0].name, "Melody");
    // Every melody event is on channel 2.
    EXPECT_EQ(together.band.parts[0].events.size(), 8u);  // four notes, one a strike
    for (const NoteEvent& event : together.band.parts[0].events) {
        EXPECT_EQ(event.status & 0x0F, 2);
    }
    EXPECT_FALSE(together.melodyFileText.empty());
}

TEST(BandPreview, PlaysEveryPartWithItsProgramAndDrawsEachPartInItsColour) {
    const ParsedFile file = TwoFiveOne([](Parameters& p) {
        p.Style = 0;  // pop: programs 0 and 33, root and fifth, pop drums
    });
    Random random(1);
    const RenderedEvents rendered = RenderEvents(file, random);
    // Built from the render and the file's parameters: program changes first, then the merged
    // notes.
    const EventList preview = PreviewBandEvents(rendered, file.params);
    ASSERT_GE(preview.size(), 2u);
    // Program changes carry the program number in the key field: 0 on channel 0, then 33 on
    // channel 1.
    EXPECT_EQ(preview[0].status, 0xC0);
    EXPECT_EQ(preview[0].key, 0);
    EXPECT_EQ(preview[1].status, 0xC1);
    EXPECT_EQ(preview[1].key, 33);
    std::map<int, int> perChannel;
    for (std::size_t i = 2; i < preview.size(); ++i) {
        ++perChannel[preview[i].status & 0x0F];
        if (i > 2) {
            EXPECT_LE(preview[i - 1].tick, preview[i].tick);
        }
    }
    // Channel 0 carries every chord event of the render.
    EXPECT_EQ(perChannel[0], static_cast<int>(rendered.events.size()));
    EXPECT_GT(perChannel[1], 0);
    EXPECT_GT(perChannel[9], 0);

    // Drum notes are counted after on/off pairing; drums × 2 equals the channel-9 event count, so
    // each hit pairs one note-on with one note-off.
    const std::vector<RollNote> notes = PairRollNotes(MergedBandEvents(rendered), {});
    RollPicture picture;
    picture.notes = notes;
    const int drums = static_cast<int>(std::count_if(
        notes.begin(), notes.end(), [](const RollNote& n) { return n.part == RollPart::Drums; }));
    EXPECT_EQ(drums * 2, perChannel[9]);
    const std::string svg = DrawPianoRoll(picture);
    EXPECT_NE(svg.find(">bass</text>"), std::string::npos);
    EXPECT_NE(svg.find(">drums</text>"), std::string::npos);
    std::size_t hits = 0;
    // Each drum note must be drawn once with the "hit" class.
    for (std::size_t at = svg.find("class=\"hit\""); at != std::string::npos;
         at = svg.find("class=\"hit\"", at + 1)) {
        ++hits;
    }
    EXPECT_EQ(hits, static_cast<std::size_t>(drums));
    // The drums take no key rows: the roll spans the chords and bass alone.
    EXPECT_EQ(LayOutRoll(picture).lowKey, 30);
}
