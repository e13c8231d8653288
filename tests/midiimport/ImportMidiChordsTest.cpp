/*
 * Drives the built VORLAX program end to end through its -m switch. Each test writes a MIDI file
 * built byte by byte with the midibytes helpers, runs the import, and compares the exit code, the
 * captured streams and the text file left behind. The expected text has a ruler line with eight
 * columns to a quarter note, a line where '+' starts a chord and '#' holds it, and a line naming
 * the chords, with four bars of 4/4 to each ruler line. The tests also pin down when the output
 * may be created, appended to, rewritten or must be left alone.
 */
#include <gtest/gtest.h>

#include <optional>

#include "MidiBytes.h"
#include "TestSupport.h"
#include "app/FilePolicy.h"

using midibytes::Bytes;
using midibytes::Chord;
using midibytes::Concat;
using midibytes::Join;
using midibytes::NotesFile;
using namespace testsupport;

namespace {

// One bar of 4/4: each beat takes eight columns, so the bar is 32 characters wide.
const std::string kRuler1 = "$ . . . | . . . | . . . | . . . ";
// A single C chord held for a whole bar: the '+' and 31 '#' fill the bar's 32 columns.
const std::string kOneBarOfC = kRuler1 + "\n+" + std::string(31, '#') + "\nC\n";

// Writes the MIDI file as song.mid in `dir` and runs -m into `output` there.
testsupport::RunResult Import(const TempDir& dir, const Bytes& midi, const std::string& output,
                              bool append = false) {
    WriteFile(dir.File("song.mid"), midibytes::AsText(midi));
    std::vector<std::string> args = {"-m", "song.mid", output};
    // -o follows the input and output names, the order the program's own error message shows.
    if (append) args.push_back("-o");
    return RunVorlax(args, dir.path().string());
}

// 384 ticks make one bar here, because the plain files count 96 ticks to a quarter note, as the
// 32-column bar in kOneBarOfC bears out.
const Bytes kCMajorBar = NotesFile(Chord(0, 384, {60, 64, 67}));

}  // namespace

TEST(ImportMidiChords, WritesAOneBarTriadAsANewFile) {
    TempDir dir;
    const auto result = Import(dir, kCMajorBar, "song.txt");
    // A successful import prints nothing on standard output.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(ReadFile(dir.File("song.txt")), kOneBarOfC);
}

TEST(ImportMidiChords, WritesAProgressionLineByLine) {
    // Five bars: four to a line, the second line holding one bar.
    const Bytes midi =
        NotesFile(Concat({Chord(0, 384, {64, 67, 72}), Chord(384, 768, {57, 60, 64, 67}),
                          Chord(768, 960, {60, 64, 67, 74}), Chord(960, 1152, {48, 55}),
                          Chord(1152, 1536, {62, 65, 69}), Chord(1536, 1920, {61, 65, 68})}));
    TempDir dir;
    const auto result = Import(dir, midi, "song.txt");
    EXPECT_EQ(result.exitCode, 0);
    const std::string ruler4 = kRuler1 + kRuler1 + kRuler1 + kRuler1;
    const std::string bar = std::string(1, '+') + std::string(31, '#');
    const std::string halfBar = std::string(1, '+') + std::string(15, '#');
    // The chord from 768 to 960 lasts 192 ticks, half a bar, so it is '+' and 15 '#'. The first
    // line adds up to 32+32+16+16+32 = 128 columns, the width of ruler4. The last chord, alone on
    // the second line, is padded with 96 spaces to the same width.
    EXPECT_EQ(ReadFile(dir.File("song.txt")), ruler4 + "\n" + bar + bar + halfBar + halfBar + bar +
                                                  "\nC, Am7, Cadd9, C5, Dm\n" + ruler4 + "\n" +
                                                  bar + std::string(96, ' ') + "\nDb\n");
}

TEST(ImportMidiChords, RefusesAnExistingOutputWithoutTheAppendSwitch) {
    TempDir dir;
    WriteFile(dir.File("song.txt"), "keep me\n");
    // There is no -o here, so the existing file must stay as it was and the run fails with exit
    // code 1.
    const auto result = Import(dir, kCMajorBar, "song.txt");
    EXPECT_EQ(result.err,
              ErrorText("Output file already exists. Use the -o switch to append to this file, "
                        "eg:\nVORLAX.exe -m mymidi.mid mymidi.txt -o"));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(ReadFile(dir.File("song.txt")), "keep me\n");
}

TEST(ImportMidiChords, ReplacesTheMusicOfACommandFile) {
    TempDir dir;
    const std::string head =
        "# VORLAX Command File:\n"
        "+Velocity=90\n"
        "\n"
        "(#\n"
        "a comment block\n"
        "#)\n";
    // The music part runs from the ruler to the end: the ruler, bar and chord lines, the M: line
    // and the trailing comment.
    WriteFile(dir.File("song.txt"), head + kRuler1 +
                                        "\n+###############+###############\nAm, F\n"
                                        "M: 1, 2\n"
                                        "\n# the end\n");
    const auto result = Import(dir, kCMajorBar, "song.txt", true);
    EXPECT_EQ(result.out, "");
    // With -o, the head of a command file is kept byte for byte, and its old music and everything
    // after it are replaced by the new bar.
    EXPECT_EQ(ReadFile(dir.File("song.txt")), head + kOneBarOfC);
}

TEST(ImportMidiChords, AppendsToAPlainTextFileOrStartsANewOne) {
    const struct {
        const char* what;
        std::optional<std::string> existing;
    } cases[] = {
        {"plain text", "Chords of my song:\n\nverse\n"},
        {"command file without music", "# VORLAX Command File:\n+Velocity=90\n"},
        {"command file refused before its music", "+Velocity=900\n"},
        {"no file yet", std::nullopt},
    };
    // The new bar goes after whatever the file held. A file whose command lines are refused before
    // any music is appended to like plain text, and a missing file is created.
    for (const auto& c : cases) {
        TempDir dir;
        if (c.existing) WriteFile(dir.File("song.txt"), *c.existing);
        const auto result = Import(dir, kCMajorBar, "song.txt", true);
        EXPECT_EQ(result.out, "") << c.what;
        EXPECT_EQ(ReadFile(dir.File("song.txt")), c.existing.value_or("") + kOneBarOfC) << c.what;
    }
}

TEST(ImportMidiChords, FailsWithoutTouchingTheOutput) {
    // The note events of a one-bar triad with no file header, so the format 2 case can wrap them
    // in a header of its own.
    const Bytes notes = midibytes::NoteEvents(Chord(0, 384, {60, 64, 67}));
    // A division word with its top bit set counts SMPTE frames. A chord of 2^28 ticks is 268435456
    // / 384, about 699,051 bars, which is past the 131072-bar limit.
    const struct {
        const char* what;
        Bytes midi;
        std::string message;
        std::string note = "";  // what the line after the message says the file is
    } cases[] = {
        {"format 2", Join({midibytes::Header(2, 1, 96), midibytes::Chunk("MTrk", notes)}),
         "MIDI file invalid for this operation. Format 2 files (a series of independent "
         "patterns) cannot be read: export the song as a format 1 or format 0 file."},
        {"timecode division", midibytes::TrackFile(notes, 0xE250),
         "MIDI file invalid for this operation. Only single-track MIDI files can be used.",
         "note: this MIDI file counts time in SMPTE frames, not in beats; save it with ticks per "
         "quarter note first\n"},
        {"not a MIDI file", Bytes{'h', 'e', 'l', 'l', 'o'},
         "MIDI file invalid for this operation. Only single-track MIDI files can be used.",
         "note: this is a text file, not a MIDI file (a command file is rendered without -m)\n"},
        {"no note stopped", midibytes::TrackFile({0x00, 0x90, 60, 80, 0x00, 0x90, 64, 80}),
         "No chords found in MIDI file."},
        {"no notes", midibytes::TrackFile({}), "No chords found in MIDI file."},
        // A chord held for 2^28 ticks would take tens of megabytes of text.
        {"chord held too long", NotesFile(Chord(0, 1u << 28, {60, 64, 67})),
         "MIDI file too long for this operation. Its music must end within 131072 bars."},
    };
    // Each failure is tried twice: once with no output file, where none may be created, and once
    // with -o over an existing command file, which must stay unchanged.
    for (const bool append : {false, true}) {
        for (const auto& c : cases) {
            TempDir dir;
            if (append) WriteFile(dir.File("song.txt"), "+Velocity=90\n" + kOneBarOfC);
            const auto result = Import(dir, c.midi, "song.txt", append);
            EXPECT_EQ(result.err, ErrorText(c.message) + c.note) << c.what;
            EXPECT_EQ(result.exitCode, 1) << c.what;
            if (append) {
                EXPECT_EQ(ReadFile(dir.File("song.txt")), "+Velocity=90\n" + kOneBarOfC) << c.what;
            } else {
                EXPECT_FALSE(FileExists(dir.File("song.txt"))) << c.what;
            }
        }
    }
}

TEST(ImportMidiChords, NoChordsIsFoundBeforeTheOutputIsLookedAt) {
    TempDir dir;
    WriteFile(dir.File("song.txt"), "keep me\n");
    // The MIDI file is read before the output is checked. The output exists and -o is absent, yet
    // the error names the empty track, not the existing file.
    const auto result = Import(dir, midibytes::TrackFile({}), "song.txt");
    EXPECT_EQ(result.err, ErrorText("No chords found in MIDI file."));
}

TEST(ImportMidiChords, ReportsAnOutputThatCannotBeWritten) {
    TempDir dir;
    // The temporary directory has no subdirectory called missing, so opening the output fails.
    const auto result = Import(dir, kCMajorBar, "missing/song.txt");
    EXPECT_EQ(result.err, ErrorText("Unable to write output file: missing/song.txt"));
    EXPECT_EQ(result.exitCode, 1);
}

TEST(ImportMidiChords, ReadsAFileAsSequencersWriteItLikeThePlainOne) {
    // C, Am, F for a half bar each, G7 for a bar, at 480 ticks per quarter note, with
    // the meta events, system exclusive and controller traffic a sequencer adds. Notes
    // end as note-ons with velocity 0 in running status.
    const Bytes longText(400, 'x');
    // Delta times are variable-length: 0x87 0x40 is 7×128+64 = 960 ticks, a half bar at 480 per
    // quarter; 0x83 0x60 is 480; 0x8F 0x00 is 1920, the whole bar of G7. The text length 0x83 0x10
    // is 3×128+16 = 400, matching longText.
    const Bytes events = Join({
        {0x00, 0xFF, 0x03, 0x04, 'S', 'o', 'n', 'g'},
        {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20},
        {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08},
        {0x00, 0xFF, 0x01, 0x83, 0x10},  // a text of 400 bytes
        longText,
        {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7},
        {0x00, 0xC0, 0x00},                          // program change
        {0x00, 0xB0, 0x07, 0x64, 0x00, 0x0A, 0x40},  // volume, pan in running status
        {0x00, 0x90, 60, 90, 0x00, 64, 90, 0x00, 67, 90},
        {0x87, 0x40, 60, 0, 0x00, 64, 0, 0x00, 67, 0},  // 960 ticks later
        {0x00, 57, 90, 0x00, 60, 90, 0x00, 64, 90},
        {0x83, 0x60, 0xE0, 0x00, 0x50},  // pitch bend within the chord
        {0x83, 0x60, 0x90, 57, 0, 0x00, 60, 0, 0x00, 64, 0},
        {0x00, 0xB0, 0x40, 0x7F},  // sustain pedal
        {0x00, 0x90, 53, 90, 0x00, 57, 90, 0x00, 60, 90},
        {0x87, 0x40, 53, 0, 0x00, 57, 0, 0x00, 60, 0},
        {0x00, 55, 90, 0x00, 59, 90, 0x00, 62, 90, 0x00, 65, 90},
        {0x8F, 0x00, 0x80, 55, 64, 0x00, 59, 64, 0x00, 62, 64, 0x00, 65, 64},
    });
    // The same four chords at 96 ticks per quarter, where 192 ticks are a half bar.
    const Bytes plain =
        NotesFile(Concat({Chord(0, 192, {60, 64, 67}), Chord(192, 384, {57, 60, 64}),
                          Chord(384, 576, {53, 57, 60}), Chord(576, 960, {55, 59, 62, 65})}));
    TempDir dir;
    const auto plainResult = Import(dir, plain, "plain.txt");
    // This second import overwrites song.mid, so the plain file has to be imported first.
    const auto sequencerResult = Import(dir, midibytes::TrackFile(events, 480), "sequencer.txt");
    EXPECT_EQ(plainResult.out, "");
    // There is one line for each channel message other than note on or off, including the pan
    // change sent in running status. The meta events and the system exclusive message give no
    // line.
    EXPECT_EQ(sequencerResult.err,
              "Unrecognised Event Type: 11000000\n"
              "Unrecognised Event Type: 10110000\n"
              "Unrecognised Event Type: 10110000\n"
              "Unrecognised Event Type: 11100000\n"
              "Unrecognised Event Type: 10110000\n");
    const std::string halfBar = "+" + std::string(15, '#');
    // Three half bars and one bar fill 80 columns, padded with 48 spaces to the 128 of the
    // four-bar ruler.
    const std::string expected = kRuler1 + kRuler1 + kRuler1 + kRuler1 + "\n" + halfBar + halfBar +
                                 halfBar + "+" + std::string(31, '#') + std::string(48, ' ') +
                                 "\nC, Am, F, G7\n";
    EXPECT_EQ(ReadFile(dir.File("plain.txt")), expected);
    EXPECT_EQ(ReadFile(dir.File("sequencer.txt")), expected);
}
