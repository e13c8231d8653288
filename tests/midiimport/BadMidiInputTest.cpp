/*
 * Runs the program on damaged MIDI files through RunVorlax with -m, once into a new song.txt and
 * once with -o into an existing command file. Import asserts, for every input, that the exit code
 * is 0 or 1 and the directory holds only the expected files. It also checks that successful output
 * parses again with ParseCommandFile, that a failure starts with the ERROR prefix, and that -o
 * keeps kHead on success and leaves the old file untouched on failure. ImportBothWays runs both
 * modes and requires the same errors and music. The tests feed it every truncation of a rendered
 * file, hand-built malformed chunks and one direct reader check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MidiBytes.h"
#include "TestSupport.h"
#include "cmdfile/Parse.h"
#include "midiimport/ChordImport.h"
#include "midiimport/MidiReader.h"
#include "util/Random.h"
#include "util/TextUtil.h"

// Damaged and hostile MIDI files given to -m as a user would: each ends in a clear
// error or in music data that parses again, never in a crash, and a failure leaves the
// directory as it was, an existing command file byte for byte.

namespace {

using midibytes::Bytes;
using midibytes::Chord;
using midibytes::Join;
using midibytes::NoteEvents;
using namespace testsupport;

// One bar of ruler: 32 columns, matching the '+' and 31 '#' strike marks below it.
const std::string kRulerLine = "$ . . . | . . . | . . . | . . . ";
const std::string kOneBarOfC = kRulerLine + "\n+" + std::string(31, '#') + "\nC\n";
// The command file that -o replaces the music of.
const std::string kHead = "+Velocity = 90\n";
// The -o target: a header line followed by one bar of Dm, so a successful import must keep kHead
// and replace only the music.
const std::string kExisting = kHead + kRulerLine + "\n+" + std::string(31, '#') + "\nDm\n";

// Chords lasting 384 ticks, which ColumnOfTick turns into 32 columns, one bar.
const Bytes kC = NoteEvents(Chord(0, 384, {60, 64, 67}));
const Bytes kF = NoteEvents(Chord(0, 384, {65, 69, 72}));

// Parses with a fixed seed and no extra arguments; only whether parsing succeeds matters.
bool ParsesAsCommandFile(const std::string& content) {
    Random random(1);
    return ParseCommandFile(SplitTextLines(content), {}, random).has_value();
}

struct Outcome {
    testsupport::RunResult result;
    std::string written;  // the new file's content on success
};

// Imports `midi` into a new song.txt or, with -o, into an existing command file, and
// checks what holds for any input.
Outcome Import(const Bytes& midi, bool append, const std::string& what) {
    TempDir dir;
    WriteFile(dir.File("song.mid"), midibytes::AsText(midi));
    std::vector<std::string> args = {"-m", "song.mid", "song.txt"};
    if (append) {
        WriteFile(dir.File("song.txt"), kExisting);
        args.push_back("-o");
    }
    const testsupport::RunResult result = RunVorlax(args, dir.path().string());
    // Only 0 and 1 are accepted, so a crash or any other status fails the test.
    EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 1) << what << ": " << result.exitCode;
    // Nothing but the output itself may be left beside the input.
    const std::set<std::string> expected = result.exitCode == 0 || append
                                               ? std::set<std::string>{"song.mid", "song.txt"}
                                               : std::set<std::string>{"song.mid"};
    EXPECT_EQ(testsupport::FileNames(dir), expected) << what;
    const std::string written = ReadFile(dir.File("song.txt"));
    if (result.exitCode == 0) {
        EXPECT_TRUE(ParsesAsCommandFile(written)) << what << "\n" << written;
        if (append) {
            EXPECT_EQ(written.substr(0, kHead.size()), kHead) << what;
        }
    } else {
        // Eight characters: a newline, ERROR! and a space.
        EXPECT_EQ(result.err.substr(0, 8), "\nERROR! ") << what;
        if (append) {
            EXPECT_EQ(written, kExisting) << what;
        }
    }
    // With -o the kept header is cut off the returned text, so the two modes can be compared on
    // their music alone. std::min keeps substr in range if the file came out shorter than kHead.
    return {result, append ? written.substr(std::min(kHead.size(), written.size())) : written};
}

// Both ways; the results must agree.
Outcome ImportBothWays(const Bytes& midi, const std::string& what) {
    const Outcome fresh = Import(midi, false, what);
    const Outcome appended = Import(midi, true, what);
    // Error text must not depend on whether a target file already existed.
    EXPECT_EQ(fresh.result.err, appended.result.err) << what;
    if (fresh.result.exitCode == 0) {
        EXPECT_EQ(fresh.written, appended.written) << what;
    }
    return fresh;
}

}  // namespace

// Renders a two-chord file with the program itself, then imports every prefix of it, from 0 bytes
// to the full length.
TEST(BadMidiInput, EveryTruncationOfARenderedFileEndsCleanly) {
    TempDir source;
    WriteFile(source.File("song.txt"),
              "+TrackName = Cut\n" + kRulerLine + "\n+###############+###############\nC, F\n");
    ASSERT_EQ(RunVorlax({"song.txt", "song.mid"}, source.path().string()).exitCode, 0);
    const std::string good = ReadFile(source.File("song.mid"));

    // Every refusal must be one of these messages once any trailing note line is removed.
    const std::set<std::string> knownErrors = {
        ErrorText(std::string(kInvalidMidiFileText)),
        ErrorText("No chords found in MIDI file."),
        ErrorText("Invalid chord in MIDI file: Chord no. 1"),
        ErrorText("Invalid chord in MIDI file: Chord no. 2"),
    };
    // A MIDI header chunk is 14 bytes (tag, length and six data bytes), so any shorter cut cannot
    // hold it.
    constexpr std::size_t kHeaderSize = 14;
    for (std::size_t size = 0; size <= good.size(); ++size) {
        const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        // Alternate cuts go into a new file and into an existing one, to keep the
        // test short.
        const Outcome outcome = Import(cut, size % 2 == 1, "cut at " + std::to_string(size));
        // A refusal may end with a line that says what the file is.
        std::string message = outcome.result.err;
        // The note must be the last line: its newline is the final character, and erasing from the
        // note leaves the message proper.
        if (const std::size_t note = message.find("note: "); note != std::string::npos) {
            EXPECT_EQ(message.find('\n', note), message.size() - 1) << size;
            message.erase(note);
        }
        if (outcome.result.exitCode != 0) {
            EXPECT_TRUE(knownErrors.contains(message)) << size << outcome.result.err;
        }
        if (size < kHeaderSize) {
            EXPECT_EQ(message, ErrorText(std::string(kInvalidMidiFileText))) << size;
            // An empty file and a cut header give the same message but are told apart by their
            // notes.
            EXPECT_NE(outcome.result.err.find(size == 0 ? "note: the file is empty"
                                                        : "note: the MIDI file ends inside"),
                      std::string::npos)
                << size << outcome.result.err;
        }
    }
    const Outcome whole = ImportBothWays(Bytes(good.begin(), good.end()), "whole");
    // The uncut file comes back as the music it was rendered from, without the TrackName line.
    EXPECT_EQ(whole.written, kRulerLine + "\n+###############+###############\nC, F\n");
}

// Each case expects either an error (out) or, on success, the exact music written. The status-byte
// cases keep the C read before the fault and drop the F after it.
TEST(BadMidiInput, MalformedFilesGiveAClearErrorOrTheNotesBeforeTheFault) {
    const Bytes cWithEnd = Join({kC, midibytes::kEndOfTrack});
    const struct {
        const char* what;
        Bytes midi;
        std::string out;      // empty on success
        std::string written;  // on success
    } cases[] = {
        {"chunk length past the end of the file",
         Join({midibytes::Header(0, 1, 96), midibytes::Tag("MTrk"),
               midibytes::U32(static_cast<std::uint32_t>(cWithEnd.size() + 1000)), cWithEnd}),
         "", kOneBarOfC},
        {"chunk length 0xFFFFFFFF",
         Join({midibytes::Header(0, 1, 96), midibytes::Tag("MTrk"), midibytes::U32(0xFFFFFFFF),
               cWithEnd}),
         "", kOneBarOfC},
        {"track count larger than the chunks present",
         Join({midibytes::Header(0, 5, 96), midibytes::Chunk("MTrk", cWithEnd)}), "", kOneBarOfC},
        {"eight chunks of one format 0 file sound at once",
         Join({midibytes::Header(0, 8, 96), midibytes::Chunk("MTrk", cWithEnd),
               midibytes::Chunk("MTrk", cWithEnd), midibytes::Chunk("MTrk", cWithEnd),
               midibytes::Chunk("MTrk", cWithEnd), midibytes::Chunk("MTrk", cWithEnd),
               midibytes::Chunk("MTrk", cWithEnd), midibytes::Chunk("MTrk", cWithEnd),
               midibytes::Chunk("MTrk", cWithEnd)}),
         "", "# bar 1\n" + kOneBarOfC},
        {"track count 0", Join({midibytes::Header(0, 0, 96), midibytes::Chunk("MTrk", cWithEnd)}),
         ErrorText("No chords found in MIDI file."), ""},
        {"division 0", midibytes::TrackFile(kC, 0), ErrorText(std::string(kInvalidMidiFileText)),
         ""},
        {"five-byte delta time of 0",
         midibytes::TrackFile(Join({{0x80, 0x80, 0x80, 0x80, 0x00, 0xFF, 0x01, 0x00}, kC})), "",
         kOneBarOfC},
        {"five-byte meta length beyond 32 bits",
         midibytes::TrackFile(
             Join({kC, {0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 'x'}, kF})),
         "", kOneBarOfC},
        {"delta time running to the end of the chunk",
         Join({midibytes::Header(0, 1, 96),
               midibytes::Chunk("MTrk", Join({kC, {0x81, 0x82, 0x83, 0x84, 0x85}}))}),
         "", kOneBarOfC},
        {"running status as the first event",
         midibytes::TrackFile(Join({{0x00, 60, 80, 0x00, 64, 80, 0x00, 67, 80}, kC})),
         ErrorText("No chords found in MIDI file."), ""},
        {"status byte as a note number",
         midibytes::TrackFile(Join({kC, {0x00, 0x90, 0xBC, 80, 0x10, 0x80, 0xBC, 0}, kF})), "",
         kOneBarOfC},
        {"status byte as a velocity", midibytes::TrackFile(Join({kC, {0x00, 0x90, 62, 0x90}, kF})),
         "", kOneBarOfC},
        {"status byte as running-status data",
         midibytes::TrackFile(Join({kC, {0x00, 0x90, 62, 80, 0x00, 62, 0x90}, kF})), "",
         kOneBarOfC},
        {"status byte as a program number",
         midibytes::TrackFile(Join({kC, {0x00, 0xC0, 0x85}, kF})), "", kOneBarOfC},
    };
    // ImportBothWays already checks the rules for any input; here the exact error, exit code and
    // written music of each case are compared.
    for (const auto& c : cases) {
        const Outcome outcome = ImportBothWays(c.midi, c.what);
        EXPECT_EQ(outcome.result.err, c.out) << c.what;
        EXPECT_EQ(outcome.result.exitCode, c.out.empty() ? 0 : 1) << c.what;
        if (c.out.empty()) {
            EXPECT_EQ(outcome.written, c.written) << c.what;
        }
    }
}

TEST(BadMidiInput, ADeltaTimeBeyondThirtyTwoBitsIsRefusedAsTooLong) {
    // Times stop growing at the largest 32-bit tick, far beyond the bars an import may
    // write: the chord after the huge delta makes the file too long.
    const Outcome outcome =
        ImportBothWays(midibytes::TrackFile(
                           Join({kC, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00}, kF})),
                       "huge delta");
    // The saturated time ends in the too-long refusal, not in a malformed-file error.
    EXPECT_EQ(outcome.result.exitCode, 1);
    EXPECT_EQ(outcome.result.err, ErrorText(std::string(kMidiTooLongText)));
}

TEST(BadMidiInput, AStatusByteWhereADataByteBelongsEndsTheTrack) {
    // The reader itself: no note number above 127 ever comes out.
    const Bytes file = midibytes::TrackFile(
        {0x00, 0x90, 60, 80, 0x00, 0x90, 0xBC, 80, 0x10, 0x80, 60, 0, 0x00, 0x80, 0xBC, 0});
    std::ostringstream console;
    // ReadMidiNotes takes the bytes and a stream for messages; only the returned events are
    // checked.
    const std::optional<std::vector<MidiNoteEvent>> notes = ReadMidiNotes(file, console);
    ASSERT_TRUE(notes.has_value());
    // Only the first note-on survives: the 0xBC where a note number belongs ends the track, so the
    // later note-off for 60 is never read.
    EXPECT_EQ(*notes, (std::vector<MidiNoteEvent>{{true, 0, 60, 80}}));
}
