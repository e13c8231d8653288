/*
 * Runs the program end to end on MIDI files built byte by byte, then compares the command file it
 * writes and the messages it prints. Helpers turn notes into note-on and note-off messages at
 * absolute ticks; Timed sorts them and writes delta times, and Track and Format1 wrap them in
 * named MTrk chunks under a header. Import writes the bytes to song.mid and runs the import into
 * song.txt with any extra options. Expected files are built from Rulers, Held and Blank: at 96
 * ticks a quarter, one bar is 32 columns of 12 ticks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "MidiBytes.h"
#include "TestSupport.h"

// -m on files as sequencers and players write them: several tracks and channels, drums,
// melody over the chords, legato, the sustain pedal, music that does not start at tick 0.

using midibytes::Bytes;
using midibytes::Chord;
using midibytes::Concat;
using midibytes::Join;
using midibytes::Note;
using namespace testsupport;

namespace {

// One bar of ruler, 32 columns wide.
const std::string kRuler = "$ . . . | . . . | . . . | . . . ";

// Puts the given number of bars of ruler on one line; Rulers(4) is 128 columns.
std::string Rulers(int bars) {
    std::string ruler;
    for (int bar = 0; bar < bars; ++bar) ruler += kRuler;
    return ruler;
}

// A strike held for the given number of columns: Held(16) is one '+' followed by 15 '#'. columns
// must be at least 1 so that front() has a character to replace.
std::string Held(int columns) {
    std::string held(static_cast<std::size_t>(columns), '#');
    held.front() = '+';
    return held;
}

std::string Blank(int columns) {
    return std::string(static_cast<std::size_t>(columns), ' ');
}

// Messages at absolute ticks, written in time order with their delta times.
Bytes Timed(std::vector<std::pair<std::uint32_t, Bytes>> messages) {
    // The sort is stable, so messages at the same tick keep the order they were given in;
    // NoteMessages relies on this to put releases before strikes. Each delta is the gap from the
    // previous tick, so ticks 0, 96 and 96 give deltas 0, 96 and 0, each written as a
    // variable-length quantity.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Bytes out;
    std::uint32_t previous = 0;
    for (const auto& [tick, message] : messages) {
        out = Join({out, midibytes::Vlq(tick - previous), message});
        previous = tick;
    }
    return out;
}

Bytes Named(std::string_view name) {
    // A track-name meta event (FF 03) at delta 0, then the name's length in one byte, then the
    // name's bytes.
    return Join({{0x00, 0xFF, 0x03, static_cast<std::uint8_t>(name.size())}, midibytes::Tag(name)});
}

Bytes Track(std::string_view name, const Bytes& events) {
    // A track is its name event, the given events and the end-of-track event, all inside one MTrk
    // chunk.
    return midibytes::Chunk("MTrk", Join({Named(name), events, midibytes::kEndOfTrack}));
}

Bytes Format1(const std::vector<Bytes>& tracks, std::uint16_t division = 96) {
    // A format 1 header with the track count and 96 ticks per quarter note unless told otherwise,
    // followed by the tracks in the order given.
    Bytes file = midibytes::Header(1, static_cast<std::uint16_t>(tracks.size()), division);
    for (const Bytes& track : tracks) file = Join({file, track});
    return file;
}

using Messages = std::vector<std::pair<std::uint32_t, Bytes>>;

// Note-ons and note-offs at their ticks, the offs of a tick first.
Messages NoteMessages(const std::vector<Note>& notes, std::uint8_t channel = 0) {
    // Releases go ahead of strikes so that where one chord ends and the next begins, a key shared
    // by both is released before it is struck again. For example, C ends at 384 and Am, which
    // shares 60 and 64, starts there. Strikes carry velocity 80, and releases are note-off
    // messages with velocity 0.
    Messages offs;
    Messages ons;
    for (const Note& note : notes) {
        const auto key = static_cast<std::uint8_t>(note.key);
        ons.push_back({note.start, {static_cast<std::uint8_t>(0x90 | channel), key, 80}});
        offs.push_back({note.end, {static_cast<std::uint8_t>(0x80 | channel), key, 0}});
    }
    offs.insert(offs.end(), ons.begin(), ons.end());
    return offs;
}

Messages Both(Messages a, const Messages& b) {
    // Merges two message lists; Timed orders them by tick afterwards, which is how a format 0 file
    // gets both channels into one track.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Notes(const std::vector<Note>& notes, std::uint8_t channel = 0) {
    return Timed(NoteMessages(notes, channel));
}

// Four beats a bar of kick and hi-hat on channel 10.
Bytes Drums(int bars) {
    // One hit per beat for the given number of bars, each 10 ticks long: kick 36 on even beats, 42
    // on odd ones, on channel index 9. Five bars give the 20 drum notes the tests see skipped.
    std::vector<Note> hits;
    for (std::uint32_t beat = 0; beat < static_cast<std::uint32_t>(bars) * 4; ++beat) {
        hits.push_back({beat * 96, beat * 96 + 10, beat % 2 == 0 ? 36 : 42});
    }
    return Notes(hits, 9);
}

testsupport::RunResult Import(const TempDir& dir, const Bytes& midi,
                              std::vector<std::string> options = {}) {
    // Each call writes song.mid afresh and imports it into song.txt in the same directory. Extra
    // options follow the file names.
    WriteFile(dir.File("song.mid"), midibytes::AsText(midi));
    std::vector<std::string> args = {"-m", "song.mid", "song.txt"};
    args.insert(args.end(), options.begin(), options.end());
    return RunVorlax(args, dir.path().string());
}

// C for a bar, Am for a bar, F and G for two beats each, a silent bar, C again.
const std::vector<Note> kPiano = Concat(
    {Chord(0, 384, {60, 64, 67}), Chord(384, 768, {57, 60, 64}), Chord(768, 960, {53, 57, 60}),
     Chord(960, 1152, {55, 59, 62}), Chord(1536, 1920, {60, 64, 67})});
// The bass plays each chord's root and is released 4 ticks before the chord ends, or 20 ticks
// before in the last bar.
const std::vector<Note> kBass = {
    {0, 380, 36}, {384, 764, 45}, {768, 956, 41}, {960, 1148, 43}, {1536, 1900, 36}};

// Four tracks: a title track holding a set-tempo event, then piano on channel 1, bass on channel 2
// and drums on channel 10.
const Bytes kBand = Format1(
    {Track("Night Drive", Timed({{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}})),
     Track("Piano", Notes(kPiano)), Track("Bass", Notes(kBass, 1)), Track("Drums", Drums(5))});

// The analysed import of kBand. Bars 1 to 4 form one block, with F and G at 16 columns each and
// the silent bar left blank; bar 5 stands alone.
const std::string kBandMusic = "# bars 1-4\n" + Rulers(4) + "\n" + Held(32) + Held(32) + Held(16) +
                               Held(16) + Blank(32) + "\nC, Am, F, G\n# bar 5\n" + Rulers(1) +
                               "\n" + Held(32) + "\nC\n";

}  // namespace

// With no options, every track is merged, the drum notes are left out and counted, and the part is
// named after the piano track. The bass under each chord is its root, so the names carry no slash.
TEST(ImportAnalysis, MergesTheTracksOfAFormatOneFileBarForBar) {
    TempDir dir;
    const auto result = Import(dir, kBand);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "Skipped 20 drum notes (channel 10)\n");
    EXPECT_EQ(ReadFile(dir.File("song.txt")), "+TrackName=Piano\n\n" + kBandMusic);
}

TEST(ImportAnalysis, RollDrawsEveryTrackWithTheChordsFound) {
    TempDir dir;
    // The same import, also drawing song.svg; the written command file must not change.
    const auto result = Import(dir, kBand, {"--roll", "song.svg"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "Skipped 20 drum notes (channel 10)\n");
    EXPECT_EQ(ReadFile(dir.File("song.txt")), "+TrackName=Piano\n\n" + kBandMusic);
    const std::string svg = ReadFile(dir.File("song.svg"));
    // Counts occurrences, searching again from one character past each find.
    const auto count = [&svg](const std::string& part) {
        int found = 0;
        for (auto at = svg.find(part); at != std::string::npos; at = svg.find(part, at + 1)) {
            ++found;
        }
        return found;
    };
    // Piano, bass and drums as played; the chords where the music strikes them.
    EXPECT_EQ(count("class=\"note\""), static_cast<int>(kPiano.size() + kBass.size()) + 20);
    // The note count above is 15 piano, 5 bass and 20 drum notes. C is named twice because it is
    // struck in bars 1 and 5.
    EXPECT_EQ(count(">C</text>"), 2);
    for (const char* chord : {">Am</text>", ">F</text>", ">G</text>"}) {
        EXPECT_EQ(count(chord), 1) << chord;
    }
}

TEST(ImportAnalysis, ReadsTheTracksAndChannelsAskedFor) {
    // A single part comes out with no track name and no bar headers, in blocks of four bars. The
    // lone C of bar 5 therefore gets a block of its own, padded with 96 blank columns to make four
    // bars.
    const std::string plainPiano = Rulers(4) + "\n" + Held(32) + Held(32) + Held(16) + Held(16) +
                                   Blank(32) + "\nC, Am, F, G\n" + Rulers(4) + "\n" + Held(32) +
                                   Blank(96) + "\nC\n";
    // Title, piano and drums only: once the drums are skipped, one music track is left.
    const Bytes pianoAlone = Format1(
        {Track("Night Drive", {}), Track("Piano", Notes(kPiano)), Track("Drums", Drums(5))});
    const std::string drums = "Skipped 20 drum notes (channel 10)\n";
    // When only the piano is chosen, the five bass notes are counted as left out.
    const std::string bassLeft = "Skipped 5 notes of the tracks and channels not chosen\n";
    const struct {
        const char* what;
        Bytes midi;
        std::vector<std::string> options;
        std::string written;
        std::string err;
    } cases[] = {
        // One part is read as the plain import always read a single-track file.
        {"the piano track", kBand, {"--tracks", "2"}, plainPiano, drums + bassLeft},
        {"the piano channel", kBand, {"--channels=1"}, plainPiano, drums + bassLeft},
        {"a format 1 file of one music track", pianoAlone, {}, plainPiano, drums},
        {"piano and bass", kBand, {"--tracks", "2,3"}, "+TrackName=Piano\n\n" + kBandMusic, drums},
        {"both channels", kBand, {"--channels", "2,1"}, "+TrackName=Piano\n\n" + kBandMusic, drums},
        {"a format 0 file of several channels",
         midibytes::TrackFile(Timed(Both(NoteMessages(kPiano), NoteMessages(kBass, 1)))),
         {},
         kBandMusic,
         ""},
        {"a single part, analysed on request",
         midibytes::NotesFile(kPiano),
         {"--analyse"},
         kBandMusic,
         ""},
    };
    // Tracks count from 1 and include the title track, so track 2 is the piano. Channels also
    // count from 1, so channel 1 is the piano's channel index 0. An option's list may follow as
    // the next argument or after '='.
    for (const auto& c : cases) {
        TempDir dir;
        const auto result = Import(dir, c.midi, c.options);
        EXPECT_EQ(result.out, "") << c.what;
        EXPECT_EQ(result.exitCode, 0) << c.what;
        EXPECT_EQ(result.err, c.err) << c.what;
        EXPECT_EQ(ReadFile(dir.File("song.txt")), c.written) << c.what;
    }
}

TEST(ImportAnalysis, RefusesWhatItCannotRead) {
    // Each case imports kBand with choices it cannot meet. A choice the file cannot satisfy ends
    // with status 1, and an option that cannot be read ends with status 2. No case leaves a
    // song.txt behind. The 15 notes on channel 1 are the five three-note piano chords.
    const struct {
        const char* what;
        std::vector<std::string> options;
        std::string err;
        int exitCode;
    } cases[] = {
        {"a track the file lacks",
         {"--tracks", "2,9"},
         ErrorText("No track 9 in this MIDI file: it has 4 tracks."),
         1},
        // The channels chosen left every note out: a note says where the notes are.
        {"only the drums",
         {"--channels", "10"},
         ErrorText("No chords found in MIDI file.") +
             "note: notes are on channel 1 in track 2 (15 notes), channel 2 in track 3 (5 "
             "notes), channel 10 in track 4 (20 notes)\n",
         1},
        {"a track list that is no list",
         {"--tracks", "two"},
         ErrorText("Invalid --tracks list \"two\": give track numbers from 1, separated by "
                   "commas, e.g. --tracks 2,3."),
         2},
        {"track 0",
         {"--tracks=0"},
         ErrorText("Invalid --tracks list \"0\": give track numbers from 1, separated by commas, "
                   "e.g. --tracks 2,3."),
         2},
        {"channel 17",
         {"--channels", "1,17"},
         ErrorText("Invalid --channels list \"1,17\": give MIDI channels from 1 to 16, separated "
                   "by commas, e.g. --channels 1,2."),
         2},
        {"no list",
         {"--channels"},
         ErrorText("--channels needs MIDI channels from 1 to 16, separated by commas, e.g. "
                   "--channels 1,2."),
         2},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto result = Import(dir, kBand, c.options);
        EXPECT_EQ(result.out, "") << c.what;
        EXPECT_EQ(result.err, c.err) << c.what;
        EXPECT_EQ(result.exitCode, c.exitCode) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir.File("song.txt"))) << c.what;
    }
}

TEST(ImportAnalysis, LegatoChordsStayApart) {
    // C, F, G, C a bar each at 480 ticks per quarter note, each held into the next.
    const auto legato = [](std::uint32_t overlap) {
        std::vector<Note> notes;
        const std::vector<std::vector<int>> chords = {
            {48, 60, 64, 67}, {53, 60, 65, 69}, {55, 59, 62, 67}, {48, 60, 64, 67}};
        for (std::uint32_t bar = 0; bar < chords.size(); ++bar) {
            // Bars are 1920 ticks at 480 per quarter, and every chord but the last is held overlap
            // ticks into the next. For example, with an overlap of 120 the first chord ends at
            // 2040 while F starts at 1920.
            const std::uint32_t end = bar * 1920 + 1920 + (bar + 1 < chords.size() ? overlap : 0);
            for (const int key : chords[bar]) notes.push_back({bar * 1920, end, key});
        }
        return midibytes::TrackFile(midibytes::NoteEvents(notes, 96), 480);
    };
    const std::string expected =
        Rulers(4) + "\n" + Held(32) + Held(32) + Held(32) + Held(32) + "\nC, F, G, C\n";
    // Overlaps up to 240 ticks, an eighth note at this division, must still give four chords of a
    // bar each.
    for (const std::uint32_t overlap : {0u, 5u, 20u, 40u, 120u, 240u}) {
        TempDir dir;
        const auto result = Import(dir, legato(overlap));
        EXPECT_EQ(result.out, "") << overlap;
        EXPECT_EQ(ReadFile(dir.File("song.txt")), expected) << overlap;
        // The analysis hears the same.
        const auto analysed = Import(dir, legato(overlap), {"-o", "--analyse"});
        // The second import, run with -o, writes over song.txt; the analysed output differs only
        // by its bar header.
        EXPECT_EQ(ReadFile(dir.File("song.txt")), "# bars 1-4\n" + expected) << overlap;
    }
}

TEST(ImportAnalysis, TheSustainPedalHoldsShortChordsAndTheControllersAreCounted) {
    // Eighth-note chords, the pedal pressed after each and lifted at the next; a mod
    // wheel moving all the time, and a program change per track.
    Messages piano =
        NoteMessages(Concat({Chord(0, 48, {48, 55, 64}), Chord(384, 432, {45, 52, 60}),
                             Chord(768, 816, {41, 48, 57}), Chord(1152, 1200, {43, 50, 59})}));
    // Each bar, the pedal goes up 4 ticks in and down again at 20, before the 48-tick chord is
    // released. The chord is therefore held until the next bar's lift, at 388 for the first, and
    // fills its bar.
    for (std::uint32_t bar = 0; bar < 4; ++bar) {
        piano.push_back({bar * 384 + 4, {0xB0, 64, 0}});
        piano.push_back({bar * 384 + 20, {0xB0, 64, 127}});
    }
    piano.push_back({1536, {0xB0, 64, 0}});
    // One mod wheel event per tick from 0 to 1194 makes 1,195 events. With the nine pedal events,
    // that gives the 1,204 control changes counted.
    for (std::uint32_t tick = 0; tick < 1195; ++tick) piano.push_back({tick, {0xB0, 1, 64}});
    // One program change here and one in the first track make the 2 counted.
    piano.push_back({0, {0xC0, 0}});
    // The first track holds the other program change and an empty text event (FF 01 00).
    const Bytes midi =
        Format1({Track("Pedal", Join({{0x00, 0xC0, 0x05}, {0x00, 0xFF, 0x01, 0x00}})),
                 Track("Piano", Timed(piano))});
    TempDir dir;
    const auto result = Import(dir, midi);
    EXPECT_EQ(result.err,
              "Skipped 1,204 control changes (sustain pedal used as note length)\n"
              "Skipped 2 program changes\n");
    // One part: the plain import, which hears the pedal in a format 1 file.
    EXPECT_EQ(ReadFile(dir.File("song.txt")),
              Rulers(4) + "\n" + Held(32) + Held(32) + Held(32) + Held(32) + "\nC, Am, F, G\n");
    const auto analysed = Import(dir, midi, {"-o", "--analyse"});
    EXPECT_EQ(ReadFile(dir.File("song.txt")), "# bars 1-4\n" + Rulers(4) + "\n" + Held(32) +
                                                  Held(32) + Held(32) + Held(32) +
                                                  "\nC, Am, F, G\n");
}

TEST(ImportAnalysis, MusicThatDoesNotStartOnTheBarLinesKeepsItsPlace) {
    // A pickup melody note, then C, Am, F, G from beat 2 of bar 1 plus 5 ticks, with a
    // melody above them; nothing in bars 5 to 8, then C in bar 9.
    const std::uint32_t start = 96 + 5;
    std::vector<Note> chords;
    std::vector<Note> bass;
    // The third voicing is an F chord over A, sounded above a bass on F (41).
    const std::vector<std::vector<int>> voicings = {
        {60, 64, 67}, {57, 60, 64}, {57, 60, 65}, {59, 62, 67}};
    const int roots[] = {36, 45, 41, 43};
    for (std::uint32_t bar = 0; bar < 4; ++bar) {
        for (const int key : voicings[bar])
            chords.push_back({start + bar * 384, start + bar * 384 + 380, key});
        bass.push_back({start + bar * 384, start + bar * 384 + 190, roots[bar]});
    }
    chords = Concat({chords, Chord(3072, 3456, {60, 64, 67})});
    bass.push_back({3072, 3456, 36});
    // Passing tones and a long D over C: the chords stay plain.
    const std::vector<Note> melody = {{60, 101, 79},   {101, 197, 76},   {197, 293, 74},
                                      {293, 485, 74},  {485, 581, 72},   {581, 869, 71},
                                      {869, 1061, 69}, {1061, 1253, 74}, {1253, 1637, 74}};
    const Bytes midi = Format1({Track("Late", {}), Track("Chords", Notes(chords)),
                                Track("Bass", Notes(bass, 1)), Track("Tune", Notes(melody, 2))});
    TempDir dir;
    // G is struck at column 8 of bar 4 and lasts 32 columns. Bar 4's block ends with 24 of them,
    // and the next block opens with the remaining 8 under the name G again. The pickup note at
    // tick 60, before any chord, leaves no strike.
    const auto result = Import(dir, midi);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFile(dir.File("song.txt")),
              "+TrackName=Chords\n\n# bars 1-4\n" + Rulers(4) + "\n" + Blank(8) + Held(32) +
                  Held(32) + Held(32) + Held(24) + "\nC, Am, F, G\n# bars 5-8\n" + Rulers(4) +
                  "\n" + Held(8) + Blank(120) + "\nG\n# bar 9\n" + Rulers(1) + "\n" + Held(32) +
                  "\nC\n");
}

TEST(ImportAnalysis, NotesThatFitNoChordTakeTheNearestAndAreCounted) {
    // A single note after C takes the nearest chord, so C runs on over both bars. The cluster 60,
    // 61, 62 fits nothing and becomes Csus2, with a count. With --verbose each approximated chord
    // is listed with its bar:beat and its notes: here bar 1, beat 2 (tick 96), with 48 spelled C2
    // and 60 spelled C3.
    const struct {
        const char* what;
        Bytes midi;
        std::vector<std::string> options;
        std::string written;
        std::string err;
    } cases[] = {
        {"a single note after a chord",
         midibytes::NotesFile(Concat({Chord(0, 384, {60, 64, 67}), Chord(384, 768, {60})})),
         {},
         "# bars 1-2\n" + Rulers(2) + "\n" + Held(64) + "\nC\n",
         ""},
        {"a cluster",
         midibytes::NotesFile(Chord(0, 384, {60, 61, 62})),
         {},
         "# bar 1\n" + Rulers(1) + "\n" + Held(32) + "\nCsus2\n",
         "Approximated 1 of 1 chord: their notes fit no chord, the nearest was taken "
         "(--verbose lists them).\n"},
        // Named by the chord vocabulary itself, so nothing is approximated.
        {"an augmented triad",
         midibytes::NotesFile(Chord(0, 384, {60, 64, 68})),
         {},
         Rulers(1) + "\n" + Held(32) + "\nCaug\n",
         ""},
        {"listed",
         midibytes::NotesFile(Chord(96, 384, {48, 60, 61, 64, 67})),
         {"--verbose"},
         "# bar 1\n" + Rulers(1) + "\n" + Blank(8) + Held(24) + "\nC\n",
         "Approximated 1 of 1 chord: their notes fit no chord, the nearest was taken:\n"
         "  1:2  C2 C3 Db3 E3 G3 -> C\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto result = Import(dir, c.midi, c.options);
        EXPECT_EQ(result.out, "") << c.what;
        EXPECT_EQ(result.err, c.err) << c.what;
        EXPECT_EQ(ReadFile(dir.File("song.txt")), c.written) << c.what;
    }
}

TEST(ImportAnalysis, StaysWithinTheBarLimit) {
    // The chord lasts 2^28 ticks, that is 268,435,456. At 384 ticks a bar this is about 699,051
    // bars, past the 131,072-bar limit, so the import ends with status 1 and writes nothing.
    const Bytes held = Format1({Track("Long", Notes({{0, 384, 36}}, 1)),
                                Track("Held", Notes(Chord(0, 1u << 28, {60, 64, 67})))});
    TempDir dir;
    const auto result = Import(dir, held);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              ErrorText("MIDI file too long for this operation. Its music must end within 131072 "
                        "bars."));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.File("song.txt")));
}

// An existing song.txt keeps its header lines, its own +TrackName and +Velocity, while the music
// below them is replaced by the import's.
TEST(ImportAnalysis, AnExistingCommandFileKeepsItsOwnName) {
    TempDir dir;
    WriteFile(dir.File("song.txt"), "+TrackName=Mine\n+Velocity=90\n" + kRuler + "\n+\nC\n");
    const auto result = Import(dir, kBand, {"-o"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadFile(dir.File("song.txt")), "+TrackName=Mine\n+Velocity=90\n" + kBandMusic);
}

TEST(ImportAnalysis, TakesTheMetreTempoAndNameOfWhereTheMusicStarts) {
    // A setup track sets 1/8 at 60 beats a minute at tick 0, and the song's 4/4 at 180
    // before the first note, which comes a bar later.
    const Bytes setup = Timed({{0, {0xFF, 0x58, 0x04, 0x01, 0x03, 0x18, 0x08}},
                               {0, {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}},
                               {192, {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08}},
                               {192, {0xFF, 0x51, 0x03, 0x05, 0x16, 0x15}}});
    // Both parts move a bar later, to tick 384, so the written music opens with a blank bar.
    std::vector<Note> piano = kPiano;
    std::vector<Note> bass = kBass;
    // The comma operator shifts start and end in one statement.
    for (Note& note : piano) note.start += 384, note.end += 384;
    for (Note& note : bass) note.start += 384, note.end += 384;
    const struct {
        const char* what;
        std::string piano;
        std::string bass;
        std::string name;
    } cases[] = {
        {"the first track with notes names the part", "Keys", "Bass", "Keys"},
        {"an unnamed track gives way to the next", "", "Bass", "Bass"},
        {"unnamed parts take the file's title", "", "", "System Setup"},
    };
    // In every case the output must carry the tempo and metre set at tick 192, where the music
    // starts, not those set at tick 0. The name comes from the first named track with notes, or
    // from the title track when no part is named.
    for (const auto& c : cases) {
        const Bytes midi = Format1({Track("System Setup", setup), Track(c.piano, Notes(piano)),
                                    Track(c.bass, Notes(bass, 1))});
        TempDir dir;
        const auto result = Import(dir, midi);
        EXPECT_EQ(result.err, "") << c.what;
        const std::string written = ReadFile(dir.File("song.txt"));
        EXPECT_TRUE(written.starts_with("+TrackName=" + c.name + "\n+Tempo=180\n\n# bars 1-4\n" +
                                        Rulers(4) + "\n" + Blank(32) + Held(32)))
            << c.what << "\n"
            << written;
    }
}

// A bass note held through four bars under two-note chords that change each bar: the
// analysis hears each bar's pair over the held bass, not one chord of everything.
TEST(ImportAnalysis, AHeldBassUnderChangingTwoNoteChordsGivesAChordABar) {
    // A C (36) is held for four bars under E-G, F-A, G-B and E-G. Each pair over the bass is
    // expected as C, F/C, Cmaj7 and C.
    std::vector<Note> notes = {{0, 1536, 36}};
    const std::vector<std::vector<int>> pairs = {{64, 67}, {65, 69}, {67, 71}, {64, 67}};
    for (std::uint32_t bar = 0; bar < pairs.size(); ++bar) {
        for (const int key : pairs[bar]) notes.push_back({bar * 384, bar * 384 + 384, key});
    }
    TempDir dir;
    const auto result =
        Import(dir, midibytes::TrackFile(midibytes::NoteEvents(notes, 96), 96), {"--analyse"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(ReadFile(dir.File("song.txt")), "# bars 1-4\n" + Rulers(4) + "\n" + Held(32) +
                                                  Held(32) + Held(32) + Held(32) +
                                                  "\nC, F/C, Cmaj7, C\n");
}

// The analysis of a rendered example whose bass plays the chords' lowest notes names
// that bass where it is not the root ("Am9/C").
TEST(ImportAnalysis, TheChordColoursExampleIsHeardWithItsBass) {
    TempDir dir;
    // The golden render is copied from the source tree, which is found through VORLAX_SOURCE_DIR.
    std::filesystem::copy_file(
        std::string(VORLAX_SOURCE_DIR) + "/tests/data/golden/chord_colours.mid",
        dir.File("colours.mid"));
    const auto result =
        RunVorlax({"-m", "colours.mid", "song.txt", "--analyse"}, dir.path().string());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(ReadFile(dir.File("song.txt")),
              "+TrackName=Chord colours\n\n# bars 1-4\n" + Rulers(4) + "\n" + Held(8) + Held(8) +
                  Held(16) + Held(8) + Held(8) + Held(16) + Held(16) + Held(4) + Held(12) +
                  Held(32) + "\nCmaj7, Am9, Dm7, G7, Dbm7b5, Gb7, Bm, E, A, Dmaj9\n# bars 5-6\n" +
                  Rulers(2) + "\n" + Held(16) + Held(8) + Held(4) + Held(4) + Held(16) + Held(10) +
                  Held(6) + "\nDmaj9, Gm, Eb, Bb9, Fsus4, F5, Gbdim\n");
}

namespace {

// The chord lines of a written command file, one after another.
std::string ChordLines(const std::string& written) {
    // Keeps every non-empty line whose first character is not '$', '+', '#' or a space. Rulers,
    // strike lines, parameters and headers therefore drop out and the chord names remain, each
    // ending with a newline. A last line without a newline is taken whole, since substr with npos
    // runs to the end.
    std::string chords;
    std::size_t at = 0;
    while (at < written.size()) {
        const std::size_t end = written.find('\n', at);
        const std::string line = written.substr(at, end - at);
        if (!line.empty() && std::string("$+# ").find(line.front()) == std::string::npos) {
            chords += line + "\n";
        }
        at = end == std::string::npos ? written.size() : end + 1;
    }
    return chords;
}

}  // namespace

// A tune may colour the chords under it but never makes its own: over a bass line alone
// the bass's chords come back, and where the accompaniment stops for two bars while the
// tune goes on, the harmony rests.
TEST(ImportAnalysis, ATuneMakesNoChordsOfItsOwn) {
    // A B E, up and down, an eighth note each for six bars.
    const int shape[] = {69, 71, 76, 71, 69, 71, 76, 78};
    // Forty-eight eighth notes, 48 ticks apart and 44 ticks long, fill six bars. Every second
    // group of eight is raised by 7 semitones.
    std::vector<Note> tune;
    for (std::uint32_t i = 0; i < 48; ++i) {
        tune.push_back({i * 48, i * 48 + 44, shape[i % 8] + (i / 8 % 2 == 1 ? 7 : 0)});
    }
    // One note per bar, 380 ticks long, alternating A (45) and E (40).
    std::vector<Note> walkingAE;
    for (std::uint32_t bar = 0; bar < 6; ++bar) {
        walkingAE.push_back({bar * 384, bar * 384 + 380, bar % 2 == 0 ? 45 : 40});
    }
    // The accompaniment plays A in bars 1 and 2 and E in bars 5 and 6. It is silent in bars 3 and
    // 4, while the tune goes on through them.
    const Bytes withGap = Format1(
        {Track("Song", {}),
         Track("Chords",
               Notes(Concat({Chord(0, 768, {57, 61, 64}), Chord(1536, 2304, {56, 59, 64})}))),
         Track("Bass", Notes({{0, 768, 45}, {1536, 2304, 40}}, 1)), Track("Tune", Notes(tune, 2))});
    const Bytes bassAndTune = Format1(
        {Track("Song", {}), Track("Bass", Notes(walkingAE, 1)), Track("Tune", Notes(tune, 2))});
    const struct {
        const char* what;
        Bytes midi;
        std::string written;
    } cases[] = {
        {"the accompaniment stops for two bars", withGap,
         "+TrackName=Chords\n\n# bars 1-4\n" + Rulers(4) + "\n" + Held(64) + Blank(64) +
             "\nA\n# bars 5-6\n" + Rulers(2) + "\n" + Held(64) + "\nE\n"},
        {"a bass line and a tune", bassAndTune,
         "+TrackName=Bass\n\n# bars 1-4\n" + Rulers(4) + "\n" + Held(32) + Held(32) + Held(32) +
             Held(32) + "\nA, E, A, E\n# bars 5-6\n" + Rulers(2) + "\n" + Held(32) + Held(32) +
             "\nA, E\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto result = Import(dir, c.midi);
        EXPECT_EQ(result.exitCode, 0) << c.what;
        EXPECT_EQ(ReadFile(dir.File("song.txt")), c.written) << c.what;
    }
}

// A bass walking a note a beat under chords held for two bars passes through them: the
// chords keep their roots and no slash. A bass that holds or repeats one tone of the
// chord through it names an inversion.
TEST(ImportAnalysis, AWalkingBassPassesAndAHeldBassNamesTheInversion) {
    // D7 (D, F#, A, C) is held through bars 1 and 2, then G (D, G, B) through bars 3 and 4.
    const std::vector<Note> chords =
        Concat({Chord(0, 768, {62, 66, 69, 72}), Chord(768, 1536, {62, 67, 71})});
    // Builds a line of notes of the given length, each released 4 ticks early. A length of 96
    // gives one note per beat, and 768 gives one note per chord.
    const auto line = [](std::vector<int> keys, std::uint32_t length) {
        std::vector<Note> notes;
        for (std::uint32_t i = 0; i < keys.size(); ++i) {
            notes.push_back({i * length, i * length + length - 4, keys[i]});
        }
        return notes;
    };
    const struct {
        const char* what;
        std::vector<Note> bass;
        std::string chords;
    } cases[] = {
        {"walking, a quarter note each",
         line({38, 42, 45, 47, 48, 47, 45, 42, 43, 47, 50, 52, 43, 45, 47, 42}, 96), "D7, G\n"},
        {"walking from the third",
         line({42, 45, 47, 45, 48, 47, 45, 40, 47, 43, 45, 47, 40, 45, 47, 42}, 96), "D7, G\n"},
        {"held on the third", line({42, 47}, 768), "D7/Gb, G/B\n"},
        {"repeated on the third",
         line({42, 42, 42, 42, 42, 42, 42, 42, 47, 47, 47, 47, 47, 47, 47, 47}, 96),
         "D7/Gb, G/B\n"},
    };
    // Only the chord names are compared, through ChordLines; the bass track is on channel 2.
    for (const auto& c : cases) {
        const Bytes midi = Format1(
            {Track("Song", {}), Track("Chords", Notes(chords)), Track("Bass", Notes(c.bass, 1))});
        TempDir dir;
        const auto result = Import(dir, midi);
        EXPECT_EQ(result.exitCode, 0) << c.what;
        EXPECT_EQ(ChordLines(ReadFile(dir.File("song.txt"))), c.chords) << c.what;
    }
}
