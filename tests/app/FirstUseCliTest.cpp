#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"

// What a musician meets in a first session: written files that must read back, the
// vocabulary of chord charts, and the explanations after a refusal.

namespace {

using testsupport::ReadFile;
using testsupport::RunVorlax;
using testsupport::TempDir;
using testsupport::WriteFile;

// Both lines are 32 characters wide, matching column for column; the four "+" in kFourStrikes are
// the strikes, which is why most chord lists below add up to four.
const std::string kRuler = "$ . . . | . . . | . . . | . . . ";
const std::string kFourStrikes = "+###+###+#######+###############";

std::string Song(const std::string& chords, const std::string& head = "+Velocity = 80\n") {
    return head + "\n" + kRuler + "\n" + kFourStrikes + "\n" + chords + "\n";
}

}  // namespace

// A count after a spelling with parentheses is a count, so what -ar writes renders again;
// elsewhere a malformed count stays part of the refused name.
TEST(FirstUse, CountsAfterParenthesisedSpellingsReadBack) {
    TempDir dir;
    const std::string at = dir.path().string();
    WriteFile(dir.File("in.txt"), Song("Cm(maj7), Cm(b6), C7(b9), N.C."));
    // With four seeds, -ar draws different rhythms, and each file it writes, counts included, must
    // render again without error.
    for (const char* seed : {"1", "2", "3", "4"}) {
        ASSERT_EQ(RunVorlax({"-ar", "in.txt", "out.txt", "--seed", seed, "-o"}, at).exitCode, 0);
        const auto render = RunVorlax({"out.txt", "out.mid", "-o"}, at);
        // On failure the written file is printed next to the error, so the chart that could not be
        // read back can be seen.
        EXPECT_EQ(render.exitCode, 0) << ReadFile(dir.File("out.txt")) << render.err;
    }
    // A hand-written count after a parenthesised spelling is accepted: Cm(maj7)(2), C, C is 2 + 1
    // + 1 = 4 strikes, matching the four "+".
    WriteFile(dir.File("hand.txt"), Song("Cm(maj7)(2), C, C"));
    EXPECT_EQ(RunVorlax({"hand.txt", "hand.mid"}, at).exitCode, 0);
    // "(s)" is not a count, so the whole of "Am(2)(s)" is refused as the chord name, both
    // parentheses included.
    WriteFile(dir.File("bad.txt"), Song("Am(2)(s), C, C"));
    const auto refused = RunVorlax({"bad.txt", "bad.mid"}, at);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "\nERROR! Line 5: Invalid/blank chord name: Am(2)(s)\n\n");
}

// --takes is refused only for a file that has "?" chords to write back, not for every
// file with a replacement key (the wizard always writes one).
TEST(FirstUse, TakesNeedOnlyNoQuestionChords) {
    TempDir dir;
    const std::string at = dir.path().string();
    // The key line is not enough to refuse --takes; only a "?" chord is.
    const std::string key = "+RandomChordReplacementKey = Am\n";
    WriteFile(dir.File("plain.txt"), Song("Am, F, C, G", key));
    const auto takes = RunVorlax({"plain.txt", "t.mid", "--takes", "2", "--seed", "5"}, at);
    EXPECT_EQ(takes.exitCode, 0) << takes.err;
    // The render with --takes leaves the command file byte for byte as it was written.
    EXPECT_EQ(ReadFile(dir.File("plain.txt")), Song("Am, F, C, G", key));
    // The "?" before F makes this a file with a question chord, and --takes is refused with status
    // 2.
    WriteFile(dir.File("asks.txt"), Song("Am, ?F, C, G", key));
    const auto refused = RunVorlax({"asks.txt", "a.mid", "--takes", "2"}, at);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("--takes cannot render a command file with \"?\" chords"),
              std::string::npos);
}

// The count line after a mismatch counts the strikes the render itself drew.
TEST(FirstUse, RandomGrooveCountLineNamesTheDrawnStrikes) {
    TempDir dir;
    WriteFile(dir.File("g.txt"), "+Velocity = 80\n\n" + kRuler + "\nRandomGroove\nAm, G\n");
    const struct {
        const char* seed;
        const char* line;
    } cases[] = {
        {"1", "chords 9, strikes 8"}, {"2", "chords 9, strikes 8"}, {"3", "chords 11, strikes 10"}};
    // Each seed gives a fixed pair of counts, so the expected count line is listed per seed; the
    // location always points at the chord line, g.txt:5:1.
    for (const auto& c : cases) {
        const auto result = RunVorlax({"g.txt", "g.mid", "--seed", c.seed}, dir.path().string());
        EXPECT_EQ(result.err,
                  "\nERROR! Number of chords does not match number of notes. (Check your + "
                  "signs.)\n\ng.txt:5:1: here\n" +
                      std::string(c.line) + "; the strikes run out after line 4\n")
            << c.seed;
    }
}

// Spellings charts use render; "N.C." strikes stay silent.
TEST(FirstUse, ChartSpellingsRender) {
    TempDir dir;
    const std::string at = dir.path().string();
    for (const char* chords :
         {"N.C., NC, C, N.C.(1)", "C2, Cadd2, Cadd4, Cadd11", "C7sus4b9, C(omit3), Comit3, C(add9)",
          "C7(b9), B\u266Dm7, F\u266F7, Cmaj7(b5)", "Cmaj7(2), C7(#11)(2)"}) {
        // "(#" anywhere but at the start of a line opens a comment block, so the last list
        // is refused as before.
        WriteFile(dir.File("v.txt"), Song(chords));
        const auto result = RunVorlax({"v.txt", "v.mid", "-o"}, at);
        // The expected status comes from the list itself: only the last list holds "(#", in
        // C7(#11)(2), so that one expects 1 and the other four expect 0.
        const bool commentMark = std::string(chords).find("(#") != std::string::npos;
        EXPECT_EQ(result.exitCode, commentMark ? 1 : 0) << chords << result.err;
    }
    // Cmaj7(9) is nine strikes of Cmaj7, as a count always was.
    WriteFile(dir.File("nine.txt"),
              "+Velocity = 80\n\n" + kRuler + "\n+ + + + + + + + +\nCmaj7(9)\n");
    EXPECT_EQ(RunVorlax({"nine.txt", "nine.mid"}, at).exitCode, 0);
    WriteFile(dir.File("sounding.txt"), Song("C, C, C, C"));
    WriteFile(dir.File("silent.txt"), Song("C, N.C., C, NC"));
    ASSERT_EQ(RunVorlax({"sounding.txt", "sounding.mid"}, at).exitCode, 0);
    ASSERT_EQ(RunVorlax({"silent.txt", "silent.mid"}, at).exitCode, 0);
    // Both files strike four times, but two strikes in silent.txt are N.C. or NC, so its MIDI file
    // must come out smaller.
    EXPECT_LT(ReadFile(dir.File("silent.mid")).size(), ReadFile(dir.File("sounding.mid")).size());
}

// Each refusal keeps its message and adds what helps: a chord it meant, or a note.
TEST(FirstUse, RefusalsExplainThemselves) {
    // Every case expects "\nERROR! ", the message, a blank line, and then the lines of `after`, in
    // that order.
    const struct {
        std::string chords;
        std::string after;  // the lines after the message
        std::string message;
    } cases[] = {
        {"C Am F G", "note: chords in a list are separated by commas: C, Am, F, G\n",
         "Line 5: Invalid/blank chord name: CAmFG"},
        {"C7+9, C, C, C", "did you mean C7#9?\n", "Line 5: Invalid/blank chord name: C7+9"},
        {"C(-1), C, C, C", "note: a count of strikes in parentheses must be 1 or more\n",
         "Line 5: Invalid/blank chord name: C(-1)"},
        {"G7(#9), C, C, C",
         "note: \"(#\" opens a comment block only at the start of a line; write the chord as "
         "G7#9\n",
         "Illegal text before start of comment block (line 5)"},
        {"C, Cmaj7(#11), C, C",
         "note: \"(#\" opens a comment block only at the start of a line; write the chord as "
         "Cmaj7#11\n",
         "Illegal text before start of comment block (line 5)"},
    };
    // A fresh TempDir per case keeps one case's s.txt and s.mid from affecting the next.
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir.File("s.txt"), Song(c.chords));
        const auto result = RunVorlax({"s.txt", "s.mid"}, dir.path().string());
        EXPECT_EQ(result.err, "\nERROR! " + c.message + "\n\n" + c.after) << c.chords;
        EXPECT_EQ(result.exitCode, 1);
    }
    TempDir dir;
    WriteFile(dir.File("t.txt"), "+TrackName = Song (#2)\n" + Song("C, C, C, C"));
    EXPECT_EQ(RunVorlax({"t.txt", "t.mid"}, dir.path().string()).err,
              "\nERROR! Illegal text before start of comment block (line 1)\n\n"
              "note: \"(#\" opens a comment block only at the start of a line\n");
    // An unknown option close to a known one gets a suggestion; one close to none gets only the
    // usage hint. Each is refused with status 2 before the file is read.
    for (const auto& [word, closest] : std::vector<std::pair<std::string, std::string>>{
             {"--take", "--takes"}, {"--seeds", "--seed"}, {"--xyzzy", ""}}) {
        const auto result = RunVorlax({"t.txt", "t.mid", word, "3"}, dir.path().string());
        EXPECT_EQ(result.exitCode, 2);
        const std::string second = closest.empty() ? "" : "Did you mean '" + closest + "'? ";
        EXPECT_EQ(result.err, "vorlax: unknown option '" + word + "'\n" + second +
                                  "Run 'vorlax --help' for the usage.\n");
    }
}

// Files of the wrong kind are named for what they are.
TEST(FirstUse, WrongKindsOfFileAreNamed) {
    TempDir dir;
    const std::string at = dir.path().string();
    WriteFile(dir.File("song.txt"), Song("C, Am, F, G"));
    ASSERT_EQ(RunVorlax({"song.txt", "song.mid"}, at).exitCode, 0);
    // Each file holds only a few header bytes, enough for the import to tell its kind; the note
    // each one must draw is listed in `imports` below.
    WriteFile(dir.File("sound.wav"), std::string("RIFF\0\0\0\0WAVEfmt ", 16));
    WriteFile(dir.File("font.sf2"), std::string("RIFF\0\0\0\0sfbkLIST", 16));
    WriteFile(dir.File("nine.mid"), std::string("MThd\0\0\0\6\0\11\0\1\0\140", 14));
    WriteFile(dir.File("smpte.mid"), std::string("MThd\0\0\0\6\0\0\0\1\347\50", 14));
    WriteFile(dir.File("rmid.mid"), std::string("RIFF\0\0\0\0RMIDdata", 16));
    // Every import refusal shares this first message and differs only in the note after it.
    const std::string refused =
        "\nERROR! MIDI file invalid for this operation. Only single-track MIDI files can be "
        "used.\n\nnote: ";
    const std::pair<std::string, std::string> imports[] = {
        {"song.txt",
         "this is a text file, not a MIDI file (a command file is rendered without -m)"},
        {"sound.wav", "this is a WAV audio file, not a MIDI file"},
        {"font.sf2", "this is a SoundFont, not a MIDI file"},
        {"nine.mid", "this MIDI file declares format 9, which no standard defines (0, 1 or 2)"},
        {"smpte.mid",
         "this MIDI file counts time in SMPTE frames, not in beats; save it with ticks per "
         "quarter note first"},
        {"rmid.mid",
         "this is an RMID file: a MIDI file inside a RIFF wrapper; save it as a plain format 0 "
         "MIDI file (.mid) first"},
    };
    for (const auto& [name, note] : imports) {
        const auto result = RunVorlax({"-m", name, "out.txt", "-o"}, at);
        EXPECT_EQ(result.err, refused + note + "\n") << name;
        EXPECT_EQ(result.exitCode, 1);
    }
    // Options that left every note out say where the notes are.
    const auto leftOut = RunVorlax({"-m", "song.mid", "out.txt", "-o", "--channels", "2"}, at);
    EXPECT_EQ(leftOut.err,
              "\nERROR! No chords found in MIDI file.\n\nnote: notes are on channel 1 in track 1 "
              "(12 notes)\n");
    const auto midiAsText = RunVorlax({"song.mid", "x.txt"}, at);
    EXPECT_EQ(midiAsText.err,
              "\nERROR! Line 1: Invalid line.\n\nnote: 'song.mid' is a MIDI file, not a command "
              "file; -m reads MIDI files: vorlax -m song.mid song.txt\n");
    // "song.FLAC" is refused like the lowercase names, so the letter case of the extension does
    // not change the outcome.
    for (const char* output : {"song.mp3", "song.ogg", "song.FLAC"}) {
        const auto result = RunVorlax({"song.txt", output}, at);
        EXPECT_EQ(result.exitCode, 2) << output;
        EXPECT_NE(result.err.find("VORLAX writes MIDI files (.mid) and WAV audio (.wav)"),
                  std::string::npos);
    }
    // Each operation that reads a file, whether render, -ar or -p, gives the same message for a
    // missing input, and a folder given as input is refused with the same message; only the note
    // differs.
    const struct {
        std::vector<std::string> args;
        std::string note;
    } unreadable[] = {
        {{"missing.txt", "x.mid"}, "cannot read 'missing.txt': no such file"},
        {{"-ar", "missing.txt", "x.txt"}, "cannot read 'missing.txt': no such file"},
        {{"-p", "+Velocity = 9", "missing.txt"}, "cannot read 'missing.txt': no such file"},
        {{".", "x.mid"}, "cannot read '.': it is a folder"},
    };
    for (const auto& c : unreadable) {
        const auto result = RunVorlax(c.args, at);
        EXPECT_EQ(result.err, "\nERROR! Unable to open input file.\n\nnote: " + c.note + "\n");
        EXPECT_EQ(result.exitCode, 1);
    }
}

// +Spelling = key names written chords by the key in force; flats stay the default.
TEST(FirstUse, SpellingByKeyAppliesToEveryWriter) {
    TempDir dir;
    const std::string at = dir.path().string();
    // With +Spelling = key and seed 7, -ac must write sharp names such as C#m7b5 and F#m, and no
    // Gbm.
    WriteFile(dir.File("d.txt"), Song("D, A, G, A", "+Spelling = key\n+AutoChordsNumBars = 16\n"));
    ASSERT_EQ(RunVorlax({"-ac", "d.txt", "k.txt", "--seed", "7"}, at).exitCode, 0);
    const std::string keyed = ReadFile(dir.File("k.txt"));
    EXPECT_NE(keyed.find("C#m7b5"), std::string::npos) << keyed;
    EXPECT_NE(keyed.find("F#m"), std::string::npos);
    EXPECT_EQ(keyed.find("Gbm"), std::string::npos);
    // The same chords and seed without +Spelling give the flat names, so flats are the default.
    WriteFile(dir.File("f.txt"), Song("D, A, G, A", "+AutoChordsNumBars = 16\n"));
    ASSERT_EQ(RunVorlax({"-ac", "f.txt", "flat.txt", "--seed", "7"}, at).exitCode, 0);
    const std::string flat = ReadFile(dir.File("flat.txt"));
    EXPECT_NE(flat.find("Dbm7b5"), std::string::npos) << flat;
    EXPECT_NE(flat.find("Gbm"), std::string::npos);
    // The import names the chords of the flat file by the key it hears: D major.
    ASSERT_EQ(RunVorlax({"flat.txt", "flat.mid"}, at).exitCode, 0);
    // The target holds only the spelling line; with -m, -o appends to an existing output, so the
    // imported chords follow that line and are named by it.
    WriteFile(dir.File("imported.txt"), "+Spelling = key\n");
    ASSERT_EQ(RunVorlax({"-m", "flat.mid", "imported.txt", "-o"}, at).exitCode, 0);
    const std::string imported = ReadFile(dir.File("imported.txt"));
    EXPECT_NE(imported.find("C#m7b5"), std::string::npos) << imported;
    EXPECT_EQ(imported.find("Gbm"), std::string::npos);
    EXPECT_EQ(RunVorlax({"imported.txt", "imported.mid"}, at).exitCode, 0);
    // An unknown +Spelling value is refused, and the message lists the two valid values.
    const auto refused = RunVorlax({"-p", "+Spelling = sharps", "imported.txt"}, at);
    EXPECT_EQ(refused.err, "\nERROR! Invalid +Spelling value (valid: flats or key).\n\n");
}

// +ArpTime divides the bar of the file's metre: eighths in 3/4 and 6/8 are 6 steps.
TEST(FirstUse, ArpeggioStepsDivideTheBarOfTheMetre) {
    const struct {
        const char* metre;
        const char* ruler;
        const char* steps;
        bool accepted;
    } cases[] = {
        {"6/8", "$ . . . . . | . . . . . ", "6", true},
        {"6/8", "$ . . . . . | . . . . . ", "12", true},
        {"6/8", "$ . . . . . | . . . . . ", "5", false},
        {"3/4", "$ . . . | . . . | . . . ", "3", true},
        {"3/4", "$ . . . | . . . | . . . ", "6", true},
        {"4/4", "$ . . . | . . . | . . . | . . . ", "8", true},
        {"4/4", "$ . . . | . . . | . . . | . . . ", "6", false},
        {"4/4", "$ . . . | . . . | . . . | . . . ", "64", false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string bar(c.ruler);
        // The metre after +ArpTime: the steps are checked once every parameter is read.
        WriteFile(dir.File("a.txt"), std::string("+Arpeggiator = 1\n+ArpTime = ") + c.steps +
                                         "\n+TimeSignature = " + c.metre + "\n\n" + bar + "\n+" +
                                         std::string(bar.size() - 1, '#') + "\nC\n");
        const auto result = RunVorlax({"a.txt", "a.mid"}, dir.path().string());
        // Per the table, 6 and 12 pass in 6/8 but 5 does not; in 4/4, 8 passes but 6 and 64 do
        // not.
        EXPECT_EQ(result.exitCode, c.accepted ? 0 : 1) << c.metre << " " << c.steps;
        if (c.accepted) continue;
        EXPECT_TRUE(result.err.starts_with(
            "\nERROR! Invalid +ArpTime value (Valid: 1, 2, 4, 8, 16, 32).\n\n"))
            << result.err;
        // Beyond the general message, the note must name the file's metre and begin the list of
        // step counts allowed in it.
        EXPECT_NE(result.err.find(std::string("note: in ") + c.metre + " +ArpTime may be 1, 2,"),
                  std::string::npos)
            << result.err;
    }
}
