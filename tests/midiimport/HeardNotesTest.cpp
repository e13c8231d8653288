/*
 * Tests the note pairing and strike grouping of the MIDI import against files the program renders
 * itself. SeededRenders plays four progressions in fifteen ways, each at six seeds, and keeps each
 * render's MIDI bytes with the chords written. The first two tests compare the file-order pairing
 * with the plain reader's pairing, and the strike grouping with the plain column grouping. The
 * last two feed hand-built notes to GroupStrikes and a hand-built track to HearTrack.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "MidiBytes.h"
#include "cmdfile/Grid.h"
#include "cmdfile/Parse.h"
#include "midiimport/ChordImport.h"
#include "midiimport/HeardNotes.h"
#include "midiimport/MidiReader.h"
#include "midiimport/SmfTracks.h"
#include "render/RenderDriver.h"
#include "util/Random.h"
#include "util/TextUtil.h"

namespace {

// One bar of ruler, 32 columns wide. Two of them span the 64 columns of each strike line in
// SeededRenders.
const std::string kRuler1 = "$ . . . | . . . | . . . | . . . ";

// Gathers the note messages of every track, one track after another. A file that fails to read
// records a test failure and gives no notes.
std::vector<SmfNote> NoteMessages(const midibytes::Bytes& file) {
    const std::optional<SmfFile> smf = ReadSmf(file);
    EXPECT_TRUE(smf.has_value());
    std::vector<SmfNote> notes;
    if (smf) {
        for (const SmfTrack& track : smf->tracks) {
            notes.insert(notes.end(), track.notes.begin(), track.notes.end());
        }
    }
    return notes;
}

// What the chord import names, one name per group, or nothing when a group has none.
std::optional<std::vector<std::string>> Names(const std::vector<ChordGroup>& groups) {
    // A single group that NameChord cannot name makes the whole result empty, so it compares
    // unequal to any list of written chords.
    std::vector<std::string> names;
    for (const ChordGroup& group : groups) {
        std::optional<std::string> name = NameChord(group.notes);
        if (!name) return std::nullopt;
        names.push_back(*name);
    }
    return names;
}

// The program's own renders of progressions with every way of playing them, at fixed
// seeds: the MIDI bytes and the chords written.
struct Render {
    std::string what;
    Bytes midi;
    std::vector<std::string> chords;  // one per strike, as the import spells them
};

// Spells out a chord line with one entry per strike. Items are split at commas and lose their
// leading spaces, and a count in brackets repeats the name. For example "C(8), F(4), G7, C5" gives
// 14 entries, which matches the 14 '+' of its strike line.
std::vector<std::string> Expand(const std::string& chordList) {
    std::vector<std::string> chords;
    std::istringstream items(chordList);
    std::string item;
    while (std::getline(items, item, ',')) {
        item.erase(0, item.find_first_not_of(' '));
        int count = 1;
        if (const std::size_t open = item.find('('); open != std::string::npos) {
            count = std::stoi(item.substr(open + 1));
            item.erase(open);
        }
        chords.insert(chords.end(), static_cast<std::size_t>(count), item);
    }
    return chords;
}

std::vector<Render> SeededRenders() {
    // Pairs of a strike line and the chord line written under it. In each pair, the number of '+'
    // in the strike line equals the number of entries its chord list expands to.
    const std::vector<std::pair<std::string, std::string>> music = {
        {"+###############################+###############################", "C, Am"},
        {"+#######+#######+#######+#######+###+###+###+###+#######+#######",
         "Am7, Dm7, G7, Cmaj7, Fmaj7, Bm7b5, E7, Am, C, G"},
        {"+###############+###############+###############+###############",
         "Cadd9, Gsus4, Am9, Fmaj9"},
        {"+#+#+#+#+#+#+#+#+###+###+###+###+###############  +#############", "C(8), F(4), G7, C5"},
    };
    // Fifteen ways of playing: plain, random velocity, random offsets, staggers, strums and
    // arpeggios. With four progressions and six seeds this gives 360 renders.
    const std::vector<std::string> playing = {
        "",
        "+RandVelVariation=30",
        "+RandNoteStartOffset=6\n+RandNoteEndOffset=10\n+RandNoteOffsetTrim=1",
        "+RandNoteStartOffset=32\n+RandNoteEndOffset=32",
        "+RandNoteStartOffset=12\n+BassNote=1",
        "+NoteStagger=8",
        "+NoteStagger=-32",
        "+NoteStagger=32\n+BassNote=1",
        "+FunkStrum=1",
        "+FunkStrum=3",
        "+FunkStrum=6",
        "+Arpeggiator=1",
        "+Arpeggiator=5\n+ArpGatePercent=200\n+ArpTime=32",
        "+Arpeggiator=9\n+ArpGatePercent=150",
        "+TransposeThreshold=5",
    };
    std::vector<Render> renders;
    for (const auto& [notes, chords] : music) {
        for (const std::string& parameters : playing) {
            for (std::uint32_t seed = 1; seed <= 6; ++seed) {
                // One generator, seeded per render, serves both the parse and the render, so each
                // render comes out the same on every run.
                Random random(seed);
                const std::string text =
                    parameters + "\n" + kRuler1 + kRuler1 + "\n" + notes + "\n" + chords + "\n";
                const Expected<ParsedFile> file =
                    ParseCommandFile(SplitTextLines(text), {}, random);
                EXPECT_TRUE(file.has_value()) << text;
                // A file that fails to parse is already reported by the EXPECT above and gives no
                // render.
                if (!file) continue;
                renders.push_back({text + " seed " + std::to_string(seed),
                                   EncodeRender(RenderEvents(*file, random), file->params),
                                   Expand(chords)});
            }
        }
    }
    return renders;
}

}  // namespace

// For every render, the raw note messages are paired in file order and laid on columns. The result
// must equal the plain reader's pairing.
TEST(PairInFileOrder, PairsTheProgramsOwnFilesAsThePlainImportDoes) {
    for (const Render& render : SeededRenders()) {
        std::ostringstream console;
        const auto events = ReadMidiNotes(render.midi, console);
        ASSERT_TRUE(events.has_value());
        EXPECT_EQ(OnColumns(PairInFileOrder(NoteMessages(render.midi), 0)), PairNotes(*events))
            << render.what;
    }
}

TEST(GroupStrikes, KeepsEveryGroupingOfTheProgramsOwnFilesThatGaveTheirChordsBack) {
    // faithful counts renders whose plain grouping names the written chords. mended counts renders
    // where only the strike grouping does.
    int faithful = 0;
    int mended = 0;
    for (const Render& render : SeededRenders()) {
        const std::vector<HeardNote> notes = PairInFileOrder(NoteMessages(render.midi), 0);
        const std::vector<ChordGroup> plainGroups = GroupChords(OnColumns(notes));
        const std::vector<ChordGroup> strikes = GroupStrikes(notes);
        if (Names(plainGroups) == render.chords) {
            ++faithful;
            // Where the plain grouping already gives the chords back, the strike grouping must
            // leave it exactly as it is.
            EXPECT_EQ(strikes, plainGroups) << render.what;
        } else if (strikes != plainGroups) {
            // Only where random start offsets let a chord begin while the one before
            // still sounds; the strikes then give the chords written, or something the
            // import hands to its harmony analysis.
            const auto names = Names(strikes);
            if (names == render.chords) ++mended;
            EXPECT_TRUE(!names || names == render.chords) << render.what;
        }
    }
    // These floors keep both paths exercised: of the 360 renders, more than 150 must be faithful
    // and more than five mended.
    EXPECT_GT(faithful, 150);
    EXPECT_GT(mended, 5);
}

TEST(GroupStrikes, LegatoChordsAreTwoChordsAStrumIsOne) {
    // Ticks at 96 per quarter note; C major for a bar, then F major.
    const auto chord = [](std::uint32_t start, std::uint32_t end, std::vector<std::uint8_t> keys,
                          std::uint32_t spread = 0) {
        // Each key starts spread ticks after the one before, so a spread of 32 strums four keys at
        // ticks 0, 32, 64 and 96. Release and end are both the given end.
        std::vector<HeardNote> notes;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const auto at = static_cast<std::uint32_t>(start + spread * i);
            notes.push_back({at, end, end, keys[i]});
        }
        return notes;
    };
    const auto join = [](std::vector<HeardNote> a, const std::vector<HeardNote>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const struct {
        const char* what;
        std::vector<HeardNote> notes;
        std::vector<ChordGroup> groups;
    } cases[] = {
        {"overlap of 48 ticks",
         join(chord(0, 432, {60, 64, 67}), chord(384, 768, {65, 69, 72})),
         {{0, 32, {60, 64, 67}}, {32, 64, {65, 69, 72}}}},
        {"overlap of 8 ticks",
         join(chord(0, 392, {60, 64, 67}), chord(384, 768, {65, 69, 72})),
         {{0, 32, {60, 64, 67}}, {32, 64, {65, 69, 72}}}},
        {"quarter notes overlapping by an eighth",
         join(chord(0, 144, {60, 64, 67}), chord(96, 240, {65, 69, 72})),
         {{0, 8, {60, 64, 67}}, {8, 20, {65, 69, 72}}}},
        {"strummed over a quarter note",
         chord(0, 384, {48, 60, 64, 67}, 32),
         {{0, 32, {48, 60, 64, 67}}}},
        {"a note added in the first half",
         join(chord(0, 384, {60, 64}), chord(160, 384, {67})),
         {{0, 32, {60, 64, 67}}}},
        {"a late note that ends with the chord",
         join(chord(0, 384, {60, 64}), chord(300, 384, {67})),
         {{0, 32, {60, 64, 67}}}},
    };
    // Groups are compared as start column, end column and keys, with 12 ticks to a column, so tick
    // 384 is column 32 and tick 240 is column 20. Overlaps from 8 to 48 ticks all stay two groups.
    // A strum, or notes added at tick 160 or 300 that end with the chord, join the first group.
    for (const auto& c : cases) EXPECT_EQ(GroupStrikes(c.notes), c.groups) << c.what;
}

TEST(HearTrack, PairsFirstStruckFirstReleasedAndHoldsNotesUnderThePedal) {
    // SmfNote entries are tick, channel, key, velocity and whether the message is a note-on. On
    // channel 0, key 60 is struck twice before either release. On channel 2, key 40 is never
    // released.
    SmfTrack track;
    track.notes = {{0, 0, 60, 90, true},   {96, 0, 60, 90, true},  {100, 0, 60, 0, false},
                   {192, 0, 60, 0, false}, {0, 1, 48, 90, true},   {48, 1, 48, 0, false},
                   {200, 1, 50, 90, true}, {210, 1, 50, 0, false}, {300, 1, 50, 90, true},
                   {310, 1, 50, 0, false}, {320, 2, 40, 80, true}};
    // Pedal entries are tick, channel and whether the pedal is down. Channel 1's pedal is down
    // from 0 to 96, then down again from 200 with no lift. The channel 0 entry is set aside for
    // the second check.
    track.pedals = {{0, 1, true}, {96, 1, false}, {200, 1, true}, {20, 0, true}};
    // Notes never released, and notes under a pedal never lifted, end at this tick.
    track.endTick = 400;
    const std::vector<HeardNote> expected = {
        {0, 96, 96, 60, 90, 0, 3},      // ends where its key is struck again
        {0, 48, 96, 48, 90, 1, 3},      // held by the pedal until it comes up
        {96, 192, 192, 60, 90, 0, 3},   // the second note-off is its own
        {200, 210, 300, 50, 90, 1, 3},  // rings until the same key is struck again
        {300, 310, 400, 50, 90, 1, 3},  // a pedal never lifted holds to the end
        {320, 400, 400, 40, 80, 2, 3},  // never released: sounds to the end of the track
    };
    track.pedals.pop_back();  // channel 0's pedal tested below
    EXPECT_EQ(HearTrack(track, 3), expected);
    // With channel 0's pedal down from tick 20 and never lifted, the first note still ends at 96,
    // because its key is struck again there. The second note, released at 192, is held on to the
    // track's end.
    track.pedals.push_back({20, 0, true});
    const std::vector<HeardNote> held = HearTrack(track, 3);
    ASSERT_EQ(held.size(), expected.size());
    EXPECT_EQ(held[0].end, 96u);
    EXPECT_EQ(held[2].end, 400u);  // held by the pedal of its own channel
}
