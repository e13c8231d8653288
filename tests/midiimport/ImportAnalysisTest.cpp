#include <gtest/gtest.h>

#include <algorithm>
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
using testsupport::ErrorText;
using testsupport::ReadFile;
using testsupport::RunVorlax;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

const std::string kRuler = "$ . . . | . . . | . . . | . . . ";

std::string Rulers(int bars) {
    std::string ruler;
    for (int bar = 0; bar < bars; ++bar) ruler += kRuler;
    return ruler;
}

std::string Held(int columns) {
    return "+" + std::string(static_cast<std::size_t>(columns - 1), '#');
}

std::string Blank(int columns) {
    return std::string(static_cast<std::size_t>(columns), ' ');
}

// Messages at absolute ticks, written in time order with their delta times.
Bytes Timed(std::vector<std::pair<std::uint32_t, Bytes>> messages) {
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
    return Join({{0x00, 0xFF, 0x03, static_cast<std::uint8_t>(name.size())}, midibytes::Tag(name)});
}

Bytes Track(std::string_view name, const Bytes& events) {
    return midibytes::Chunk("MTrk", Join({Named(name), events, midibytes::kEndOfTrack}));
}

Bytes Format1(const std::vector<Bytes>& tracks, std::uint16_t division = 96) {
    Bytes file = midibytes::Header(1, static_cast<std::uint16_t>(tracks.size()), division);
    for (const Bytes& track : tracks) file = Join({file, track});
    return file;
}

using Messages = std::vector<std::pair<std::uint32_t, Bytes>>;

// Note-ons and note-offs at their ticks, the offs of a tick first.
Messages NoteMessages(const std::vector<Note>& notes, std::uint8_t channel = 0) {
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
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Notes(const std::vector<Note>& notes, std::uint8_t channel = 0) {
    return Timed(NoteMessages(notes, channel));
}

// Four beats a bar of kick and hi-hat on channel 10.
Bytes Drums(int bars) {
    std::vector<Note> hits;
    for (std::uint32_t beat = 0; beat < static_cast<std::uint32_t>(bars) * 4; ++beat) {
        hits.push_back({beat * 96, beat * 96 + 10, beat % 2 == 0 ? 36 : 42});
    }
    return Notes(hits, 9);
}

testsupport::RunResult Import(const TempDir& dir, const Bytes& midi,
                              std::vector<std::string> options = {}) {
    WriteFile(dir.File("song.mid"), midibytes::AsText(midi));
    std::vector<std::string> args = {"-m", "song.mid", "song.txt"};
    args.insert(args.end(), options.begin(), options.end());
    return RunVorlax(args, dir.path().string());
}

// C for a bar, Am for a bar, F and G for two beats each, a silent bar, C again.
const std::vector<Note> kPiano = Concat(
    {Chord(0, 384, {60, 64, 67}), Chord(384, 768, {57, 60, 64}), Chord(768, 960, {53, 57, 60}),
     Chord(960, 1152, {55, 59, 62}), Chord(1536, 1920, {60, 64, 67})});
const std::vector<Note> kBass = {
    {0, 380, 36}, {384, 764, 45}, {768, 956, 41}, {960, 1148, 43}, {1536, 1900, 36}};

const Bytes kBand = Format1(
    {Track("Night Drive", Timed({{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}})),
     Track("Piano", Notes(kPiano)), Track("Bass", Notes(kBass, 1)), Track("Drums", Drums(5))});

const std::string kBandMusic = "# bars 1-4\n" + Rulers(4) + "\n" + Held(32) + Held(32) + Held(16) +
                               Held(16) + Blank(32) + "\nC, Am, F, G\n# bar 5\n" + Rulers(1) +
                               "\n" + Held(32) + "\nC\n";

}  // namespace

TEST(ImportAnalysis, MergesTheTracksOfAFormatOneFileBarForBar) {
    TempDir dir;
    const auto result = Import(dir, kBand);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "Skipped 20 drum notes (channel 10)\n");
    EXPECT_EQ(ReadFile(dir.File("song.txt")), "+TrackName=Night Drive\n\n" + kBandMusic);
}

TEST(ImportAnalysis, ReadsTheTracksAndChannelsAskedFor) {
    const std::string plainPiano = Rulers(4) + "\n" + Held(32) + Held(32) + Held(16) + Held(16) +
                                   Blank(32) + "\nC, Am, F, G\n" + Rulers(4) + "\n" + Held(32) +
                                   Blank(96) + "\nC\n";
    const Bytes pianoAlone = Format1(
        {Track("Night Drive", {}), Track("Piano", Notes(kPiano)), Track("Drums", Drums(5))});
    const std::string drums = "Skipped 20 drum notes (channel 10)\n";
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
        {"piano and bass",
         kBand,
         {"--tracks", "2,3"},
         "+TrackName=Night Drive\n\n" + kBandMusic,
         drums},
        {"both channels",
         kBand,
         {"--channels", "2,1"},
         "+TrackName=Night Drive\n\n" + kBandMusic,
         drums},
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
    const struct {
        const char* what;
        std::vector<std::string> options;
        std::string out;
        int exitCode;
    } cases[] = {
        {"a track the file lacks",
         {"--tracks", "2,9"},
         ErrorText("No track 9 in this MIDI file: it has 4 tracks."),
         1},
        {"only the drums", {"--channels", "10"}, ErrorText("No chords found in MIDI file."), 1},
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
        EXPECT_EQ(result.out, c.out) << c.what;
        EXPECT_EQ(result.exitCode, c.exitCode) << c.what;
        EXPECT_FALSE(FileExists(dir.File("song.txt"))) << c.what;
    }
}
