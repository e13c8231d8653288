/*
 * Checks the WAV preview end to end by running the built program on a short chord song and reading
 * back the file it writes. ReadSound parses the fixed 44-byte header, checking each field against
 * the expected format, and reduces the samples to length, loudness, peak and a count of clipped
 * samples. Tests on the SoundTest fixture skip without FluidSynth or the soundfont, and each runs
 * in a fresh folder holding kSong as song.txt. They cover sound beside MIDI, the instrument, peak
 * level, refused requests, an over-long piece and a faulty synthesizer helper, checking that a
 * failure leaves the folder's file list as it was. The last test runs only in builds without the
 * synthesizer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "SoundTest.h"
#include "TestSupport.h"
#include "app/AudioPreview.h"
#include "app/FilePolicy.h"

using namespace testsupport;

namespace {

// A file that cannot be read gives empty bytes, which ReadSound treats as no sound.
Bytes ReadBytes(const std::string& fileName) {
    return ReadBinaryFile(fileName).value_or(Bytes{});
}

// Little-endian, as WAV fields are: the bytes 44 AC 00 00 read as 44100.
std::uint32_t U32At(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t U16At(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// valid is set only once a header long enough to parse has been read; the other fields stay zero
// until then.
struct Sound {
    bool valid = false;
    double seconds = 0;
    double rms = 0;   // of full scale
    int peak = 0;     // the largest sample value, either sign
    int clipped = 0;  // samples at either end of the 16-bit range
};

// Reads the file as the program writes it: the 44-byte header, then 16-bit stereo data.
Sound ReadSound(const std::string& fileName) {
    const Bytes wav = ReadBytes(fileName);
    Sound sound;
    // Fewer than 44 bytes cannot hold the header, so the sound stays invalid and the caller's
    // ASSERT on valid fails.
    if (wav.size() < 44) return sound;
    const std::string tags(wav.begin(), wav.begin() + 16);
    // These EXPECTs report into whichever test called ReadSound.
    EXPECT_EQ(tags.substr(0, 4), "RIFF");
    EXPECT_EQ(tags.substr(8, 8), "WAVEfmt ");
    // The RIFF size counts everything after its own 8 bytes.
    EXPECT_EQ(U32At(wav, 4), wav.size() - 8);
    EXPECT_EQ(U16At(wav, 20), 1);  // PCM
    EXPECT_EQ(U16At(wav, 22), 2);  // stereo
    EXPECT_EQ(U32At(wav, 24), 44100u);
    EXPECT_EQ(U16At(wav, 34), 16);
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    const std::uint32_t dataBytes = U32At(wav, 40);
    EXPECT_EQ(dataBytes, wav.size() - 44);
    double sum = 0;
    // Each sample is 2 bytes and both channels are counted, so an 8-second file has 1411200 data
    // bytes, 705600 samples, and seconds = 705600 / 2 / 44100 = 8.
    const std::size_t samples = (wav.size() - 44) / 2;
    for (std::size_t i = 0; i < samples; ++i) {
        // Read as signed 16 bits the sample lies in -32768 to 32767; dividing by 32768 maps it to
        // about -1 to 1 for the RMS.
        const int sample = static_cast<std::int16_t>(U16At(wav, 44 + 2 * i));
        const double value = sample / 32768.0;
        sum += value * value;
        sound.peak = std::max(sound.peak, std::abs(sample));
        // Anything at 32767 or at -32767 and below counts, so -32768 counts as clipped too.
        if (sample >= 32767 || sample <= -32767) ++sound.clipped;
    }
    sound.valid = true;
    sound.seconds = static_cast<double>(samples) / 2 / 44100;
    // An empty data chunk gives an rms of 0 rather than a division by zero.
    sound.rms = samples == 0 ? 0 : std::sqrt(sum / static_cast<double>(samples));
    return sound;
}

// Four bars: eight seconds at 120 beats per minute.
const std::string kSong =
    "+Velocity = 100\n"
    "$ . . . | . . . | . . . | . . . $ . . . | . . . | . . . | . . . \n"
    "+###############+###############+###############+###############\n"
    "C, Am, F, G\n"
    "$ . . . | . . . | . . . | . . . $ . . . | . . . | . . . | . . . \n"
    "+###############################+###############################\n"
    "Dm7, G7\n";
constexpr double kSongSeconds = 8.0;

class AudioPreview : public SoundTest {
protected:
    // Every test of this fixture starts from kSong written as song.txt.
    AudioPreview() : SoundTest(kSong) {}
};

}  // namespace

// The sound must last at least the piece's eight seconds and at most 5.5 seconds more for the
// release; an rms above 0.01 of full scale rules out silence.
TEST_F(AudioPreview, WavOutputIsThePieceWithItsReleaseTail) {
    const auto result = RunVorlax({"song.txt", "song.wav"}, dir.path().string());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, 0);
    const Sound sound = ReadSound(dir.File("song.wav"));
    ASSERT_TRUE(sound.valid);
    EXPECT_GE(sound.seconds, kSongSeconds);
    EXPECT_LE(sound.seconds, kSongSeconds + 5.5);
    EXPECT_GT(sound.rms, 0.01);
    // Sound instead of MIDI: no MIDI file is written.
    EXPECT_EQ(FileNames(dir), (std::set<std::string>{"song.txt", "song.wav"}));
}

TEST_F(AudioPreview, WavOptionWritesSoundBesideAnUnchangedMidiFile) {
    // A first run writes the MIDI file alone, so the one written beside the sound and roll can be
    // compared with it byte for byte.
    ASSERT_EQ(RunVorlax({"song.txt", "plain.mid"}, dir.path().string()).exitCode, 0);
    const auto result = RunVorlax(
        {"song.txt", "song.mid", "--wav", "song.wav", "--roll", "song.svg"}, dir.path().string());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(ReadBytes(dir.File("song.mid")), ReadBytes(dir.File("plain.mid")));
    const Sound sound = ReadSound(dir.File("song.wav"));
    EXPECT_GE(sound.seconds, kSongSeconds);
    EXPECT_LE(sound.seconds, kSongSeconds + 5.5);
    EXPECT_GT(sound.rms, 0.01);
    // The roll is only checked to be a complete SVG document.
    EXPECT_NE(ReadFile(dir.File("song.svg")).find("</svg>"), std::string::npos);
}

TEST_F(AudioPreview, ProgramChoosesTheInstrument) {
    // Both files put a +Program line before the whole song; song.txt itself has none.
    WriteFile(dir.File("organ.txt"), "+Program = 19\n" + kSong);
    WriteFile(dir.File("piano.txt"), "+Program = 0\n" + kSong);
    ASSERT_EQ(RunVorlax({"song.txt", "song.wav"}, dir.path().string()).exitCode, 0);
    ASSERT_EQ(RunVorlax({"piano.txt", "piano.wav"}, dir.path().string()).exitCode, 0);
    ASSERT_EQ(RunVorlax({"organ.txt", "organ.wav"}, dir.path().string()).exitCode, 0);
    // Piano is the default; an organ sounds different and holds on to the very end.
    EXPECT_EQ(ReadBytes(dir.File("piano.wav")), ReadBytes(dir.File("song.wav")));
    EXPECT_NE(ReadBytes(dir.File("organ.wav")), ReadBytes(dir.File("song.wav")));
    EXPECT_GT(ReadSound(dir.File("organ.wav")).rms, 0.01);
}

// Decibels relative to full scale, 32768: -1 dBFS is a peak of about 29204 and -1.01 dBFS about
// 29171, so the test below allows a window of some 33 sample values. A peak of 0 gives minus
// infinity.
double Dbfs(int peak) {
    return 20 * std::log10(peak / 32768.0);
}

TEST_F(AudioPreview, EveryPreviewPeaksOneDecibelBelowFullScale) {
    // Dense thirteenth chords with their bass at full velocity once clipped hundreds of
    // samples on piano and thousands on organ; a soft arpeggio sat near -15.5 dBFS.
    std::string dense = "+Velocity = 127\n+BassNote = 1\n";
    for (int line = 0; line < 2; ++line) {
        dense +=
            "$ . . . | . . . | . . . | . . . $ . . . | . . . | . . . | . . . \n"
            "+#+#+#+#+#+#+#+#+#+#+#+#+#+#+#+#+#+#+#+#+#+#+#+#+#+#+#+#+#+#+#+#\n"
            "C13(4), F13(4), Bb13(4), G13(4), Eb13(4), Ab13(4), Db13(4), D13(4)\n";
    }
    // Arpeggiated at velocity 30 and tempo 70, over four lines, so this case is both soft and
    // sparse.
    std::string ballad = "+Velocity = 30\n+Arpeggiator = 3\n+ArpTime = 8\n+Tempo = 70\n";
    for (int line = 0; line < 4; ++line) {
        ballad +=
            "$ . . . | . . . | . . . | . . . $ . . . | . . . | . . . | . . . \n"
            "+###############################+###############################\n"
            "Am7, Fmaj7\n";
    }
    const struct {
        const char* what;
        std::string song;
    } cases[] = {
        {"dense piano", dense},
        {"dense organ", "+Program = 19\n" + dense},
        {"quiet ballad", ballad},
    };
    for (const auto& c : cases) {
        WriteFile(dir.File("piece.txt"), c.song);
        // -o lets each case overwrite the piece.wav the one before it left.
        const auto result = RunVorlax({"piece.txt", "piece.wav", "-o"}, dir.path().string());
        ASSERT_EQ(result.exitCode, 0) << c.what << result.err;
        const Sound sound = ReadSound(dir.File("piece.wav"));
        ASSERT_TRUE(sound.valid) << c.what;
        // Loud and soft pieces alike must peak between -1.01 and -1 dBFS with no sample clipped.
        EXPECT_EQ(sound.clipped, 0) << c.what;
        EXPECT_LE(Dbfs(sound.peak), -1.0) << c.what;
        EXPECT_GE(Dbfs(sound.peak), -1.01) << c.what;
    }
}

TEST_F(AudioPreview, BadSoundRequestsFailCleanlyWithNothingWritten) {
    WriteFile(dir.File("notes.sf2"), "not a soundfont at all");
    // The length 12 is given because the literal holds NUL bytes that would otherwise end it: a
    // RIFF tag, a 4-byte length and an sfbk form tag, then plain text, so the file begins like a
    // soundfont but is expected to fail to load.
    WriteFile(dir.File("broken.sf2"), std::string("RIFF\x04\0\0\0sfbk", 12) + "but no more");
    // old.wav must come through every case with its content intact.
    WriteFile(dir.File("old.wav"), "old");
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"missing soundfont",
         {"song.txt", "song.mid", "--wav", "song.wav", "--soundfont", "missing.sf2"},
         "Soundfont not found: missing.sf2"},
        {"missing soundfont, sound only",
         {"song.txt", "song.wav", "--soundfont", "missing.sf2"},
         "Soundfont not found: missing.sf2"},
        {"not a soundfont",
         {"song.txt", "song.wav", "--soundfont", "notes.sf2"},
         "Not a soundfont: notes.sf2"},
        {"a soundfont the synthesizer cannot load",
         {"song.txt", "song.mid", "--wav", "song.wav", "--soundfont", "broken.sf2"},
         "Unable to load soundfont: broken.sf2"},
        {"sound exists",
         {"song.txt", "old.wav"},
         "Output file already exists. Use the -o switch to overwrite, eg:\n"
         "VORLAX.exe midicmds.txt MyMIDIFile.wav -o"},
        {"sound folder missing",
         {"song.txt", "song.mid", "--wav", "missing/song.wav"},
         "Unable to write output file: missing/song.wav"},
        {"the same sound twice",
         {"song.txt", "song.wav", "--wav", "./song.wav"},
         "Two outputs have the same name: ./song.wav\nEach file written needs a name of its "
         "own."},
    };
    for (const auto& c : cases) {
        // The file list is taken before each run, so a refused case must neither add nor remove a
        // file.
        const std::set<std::string> before = FileNames(dir);
        const auto result = RunVorlax(c.args, dir.path().string());
        EXPECT_EQ(result.out, "") << c.what;
        EXPECT_EQ(result.err, ErrorText(c.message)) << c.what;
        EXPECT_EQ(result.exitCode, 1) << c.what;
        EXPECT_EQ(FileNames(dir), before) << c.what;
        EXPECT_EQ(ReadFile(dir.File("old.wav")), "old") << c.what;
    }
}

TEST_F(AudioPreview, ASoundTooLongToMakeLeavesNoFileBehind) {
    // 604 bars last 1208 seconds at 120 beats per minute, over the 20 minutes allowed.
    std::string song;
    // Each block is one line of four bars under a single C chord: 151 blocks make the 604 bars.
    for (int block = 0; block < 151; ++block) {
        song +=
            "$ . . . | . . . | . . . | . . . $ . . . | . . . | . . . | . . . "
            "$ . . . | . . . | . . . | . . . $ . . . | . . . | . . . | . . . \n"
            "+###############################################################"
            "################################################################\n"
            "C\n";
    }
    WriteFile(dir.File("long.txt"), song);
    const std::set<std::string> before = FileNames(dir);
    // Both the sound alone and the sound beside MIDI and roll must be refused before any of the
    // files is written.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"long.txt", "long.wav"},
          std::vector<std::string>{"long.txt", "long.mid", "--wav", "long.wav", "--roll",
                                   "long.svg"}}) {
        const auto result = RunVorlax(args, dir.path().string());
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, ErrorText("The piece is too long for an audio preview: it may last "
                                        "20 minutes at most."));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(FileNames(dir), before);
    }
}

TEST_F(AudioPreview, AMissingOrBrokenSynthesizerGivesAMessageAndWritesNothing) {
    namespace fs = std::filesystem;
    // The program copied on its own, then beside helpers that misbehave.
    const fs::path bin = dir.path() / "bin";
    fs::create_directories(bin);
    // The helper the copy is run with is placed beside it in bin, where each case can replace it.
    fs::copy_file(VORLAX_EXE, bin / "vorlax");
    const std::string program = (bin / "vorlax").string();
    const std::string helper = (bin / "vorlax-synth").string();
    // A request larger than the socket holds: a helper that ends without reading it makes
    // the program's writes to it fail, which must not end the program.
    std::string big = "+Velocity = 100\n";
    // 150 lines of 64 chord positions, each filled by 16 repeats of four chord names, make the
    // request large.
    for (int line = 0; line < 150; ++line) {
        big += "$ . . . | . . . | . . . | . . . $ . . . | . . . | . . . | . . . \n" +
               std::string(64, '+') + "\n";
        for (int chord = 0; chord < 16; ++chord)
            big += chord == 0 ? "C, Am, F, G" : ", C, Am, F, G";
        big += "\n";
    }
    WriteFile(dir.File("big.txt"), big);
    const std::string unavailable = "WAV output is not available in this build.";
    const std::string failed = "The synthesizer failed while playing the piece.";
    const struct {
        const char* what;
        const char* script;  // nullptr: no helper at all
        fs::perms mode;
        std::string message;
    } cases[] = {
        {"missing", nullptr, fs::perms::owner_all, unavailable},
        {"not executable", "#!/bin/sh\nexit 0\n", fs::perms::owner_read, unavailable},
        {"crashes", "#!/bin/sh\necho oops >&2\nkill -SEGV $$\n", fs::perms::owner_all, failed},
        {"ends without a word", "#!/bin/sh\nexit 0\n", fs::perms::owner_all, failed},
        {"answers nonsense", "#!/bin/sh\ncat >/dev/null\necho RIFF\nexit 3\n", fs::perms::owner_all,
         failed},
        {"cannot run", "#!/bin/sh\nexit 127\n", fs::perms::owner_all,
         "The synthesizer could not be started."},
    };
    for (const auto& c : cases) {
        // Each case starts with no helper; filesystem::remove returns false rather than failing
        // when there is none.
        fs::remove(helper);
        if (c.script != nullptr) {
            WriteFile(helper, c.script);
            // The mode replaces every permission bit, so owner_read alone leaves the script not
            // executable.
            fs::permissions(helper, c.mode);
        }
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"song.txt", "song.wav"},
              std::vector<std::string>{"song.txt", "song.mid", "--wav", "song.wav"},
              std::vector<std::string>{"big.txt", "big.mid", "--wav", "big.wav"}}) {
            const std::set<std::string> before = FileNames(dir);
            // Three runs per case: sound alone, sound beside MIDI, and the large request beside
            // MIDI.
            const auto result = RunProgramCopy(program, args, dir.path().string());
            EXPECT_EQ(result.out, "") << c.what << " " << args[0];
            EXPECT_EQ(result.err, ErrorText(c.message)) << c.what << " " << args[0];
            EXPECT_EQ(result.exitCode, 1) << c.what << " " << args[0];
            EXPECT_EQ(FileNames(dir), before) << c.what << " " << args[0];
        }
    }
}

TEST(AudioPreviewUnavailable, SaysSoInsteadOfWritingAnything) {
    // A plain TEST rather than the SoundTest fixture, which would skip in exactly the builds this
    // test is for.
    if (AudioPreviewAvailable()) GTEST_SKIP() << "this build has FluidSynth";
    TempDir dir;
    WriteFile(dir.File("song.txt"), kSong);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"song.txt", "song.wav"},
          std::vector<std::string>{"song.txt", "song.mid", "--wav", "x.wav"}}) {
        const auto result = RunVorlax(args, dir.path().string());
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, ErrorText("WAV output is not available in this build."));
        EXPECT_EQ(result.exitCode, 1);
        // Nothing but the song remains, not even the MIDI file the second run names.
        EXPECT_EQ(FileNames(dir), (std::set<std::string>{"song.txt"}));
    }
}
