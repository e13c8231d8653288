/*
 * Checks --play and --loop end to end: a render played to a sound output that writes no file, the
 * refusal when no output can be opened, Ctrl-C ending a loop together with everything it started,
 * and the refusal of these options wherever nothing is rendered. The environment variable
 * VORLAX_TEST_AUDIO_OUTPUT picks the output each run uses. Job starts the program in a process
 * group of its own, so one signal to the group reaches it and any helper it starts, and its
 * destructor kills and reaps whatever is left. Every test ends by checking that the folder holds
 * only song.txt.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "SoundTest.h"
#include "TestSupport.h"
#include "app/AudioPreview.h"
#include "app/CommandLine.h"
#include "app/FilePolicy.h"

using testsupport::ErrorText;
using testsupport::FileNames;
using testsupport::RunVorlax;
using testsupport::RunVorlaxWithEnvironment;
using testsupport::TempDir;
using testsupport::WriteFile;

// The test's own environment, read through environ, is passed on to the child after the settings a
// test adds.
extern char** environ;

namespace {

// Two bars: four seconds at 120 beats per minute.
const std::string kSong =
    "$ . . . | . . . | . . . | . . . $ . . . | . . . | . . . | . . . \n"
    "+###############+###############+###############+###############\n"
    "C, Am, F, G\n";

// ALSA's null device takes the sound and plays it nowhere; "none" is a sound card that
// cannot exist, as on a machine without sound.
const std::string kNullOutput = "VORLAX_TEST_AUDIO_OUTPUT=null";
const std::string kNoOutput = "VORLAX_TEST_AUDIO_OUTPUT=none";

// Passes kSong to SoundTest.
class Play : public SoundTest {
protected:
    Play() : SoundTest(kSong) {}
};

// The program started as a shell starts a job: a process group of its own, which the
// terminal's Ctrl-C reaches whole.
class Job {
public:
    // argv and envp hold pointers into `words` and `settings`, which stay alive until posix_spawn
    // has returned.
    Job(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
        std::vector<std::string> words = {VORLAX_EXE};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<std::string> settings = environment;
        for (char** at = environ; *at != nullptr; ++at) settings.emplace_back(*at);
        std::vector<char*> envp;
        for (std::string& setting : settings) envp.push_back(setting.data());
        envp.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // Group 0 makes the child's group id equal to its pid; the POSIX_SPAWN_SETPGROUP flag is
        // needed for that setting to take effect. Together they let -pid_ name the whole group.
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        if (posix_spawn(&pid_, VORLAX_EXE, nullptr, &attributes, argv.data(), envp.data()) != 0) {
            // A failed spawn leaves pid_ at -1, so the destructor does nothing and the caller's
            // check on pid() fails.
            pid_ = -1;
        }
        posix_spawnattr_destroy(&attributes);
    }
    ~Job() {
        if (pid_ > 0) {
            // Kills the whole group, then reaps the child so no zombie is left behind.
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Copying is forbidden because two copies would signal and reap the same pid.
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    pid_t pid() const { return pid_; }

    // The wait status once it has ended within `limit`, or nothing.
    std::optional<int> WaitFor(std::chrono::milliseconds limit) {
        // Polls with WNOHANG every 20 ms until the deadline. Once the child is reaped, pid_
        // becomes -1, so pid() no longer gives the group and the destructor sends nothing.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

private:
    pid_t pid_ = -1;
};

// Signal 0 sends nothing but fails with ESRCH once no process in the group remains; the check runs
// up to 100 times, 20 ms apart, about two seconds in all.
bool GroupIsGone(pid_t group) {
    for (int i = 0; i < 100; ++i) {
        if (kill(-group, 0) != 0 && errno == ESRCH) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace

TEST_F(Play, PlaysThePieceAndWritesNothing) {
    // The null output takes the sound, so a successful play prints nothing and writes no file.
    const auto result =
        RunVorlaxWithEnvironment(kNullOutput, {"song.txt", "--play"}, dir.path().string());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(FileNames(dir), (std::set<std::string>{"song.txt"}));
}

TEST_F(Play, WithoutASoundOutputSaysSoAndFails) {
    // With the "none" output the run fails with status 1, and the notes point to a WAV file
    // instead.
    const auto result =
        RunVorlaxWithEnvironment(kNoOutput, {"song.txt", "--play"}, dir.path().string());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              ErrorText("No sound output could be opened to play the piece.\n"
                        "note: PulseAudio, PipeWire and ALSA were tried; is a sound card or a "
                        "sound server there?\n"
                        "note: a WAV file can be written instead: vorlax song.txt song.wav"));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(FileNames(dir), (std::set<std::string>{"song.txt"}));
}

TEST_F(Play, CtrlCStopsALoopAndLeavesNothingBehind) {
    TempDir temporary;
    // TMPDIR points at an empty folder of its own, so any temporary file the run made would show
    // up there.
    Job job({dir.File("song.txt"), "--loop"}, {kNullOutput, "TMPDIR=" + temporary.path().string()});
    ASSERT_GT(job.pid(), 0);
    // Longer than the piece: a loop is still playing.
    EXPECT_FALSE(job.WaitFor(std::chrono::milliseconds(5000)).has_value());
    // SIGINT goes to the whole group, as the terminal's Ctrl-C would send it.
    ASSERT_EQ(kill(-job.pid(), SIGINT), 0);
    // The pid is saved first because a successful WaitFor resets it to -1.
    const pid_t group = job.pid();
    const std::optional<int> status = job.WaitFor(std::chrono::milliseconds(5000));
    ASSERT_TRUE(status.has_value());
    // The process must end by SIGINT itself, not by a normal exit.
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT) << *status;
    // The synthesizer helper has ended too, and no file was made anywhere.
    EXPECT_TRUE(GroupIsGone(group));
    EXPECT_EQ(FileNames(dir), (std::set<std::string>{"song.txt"}));
    EXPECT_TRUE(FileNames(temporary).empty());
}

TEST(PlayOptions, AreRefusedWhereNothingIsRendered) {
    TempDir dir;
    WriteFile(dir.File("song.txt"), kSong);
    const std::string withOutputs = ErrorText(
        "--play writes no file and cannot be combined with -o, --takes, --roll or --wav.");
    const std::string form = ErrorText(
        "The --play option plays a command file without writing anything, eg:\n\n"
        "    VORLAX.exe song.txt --play\n");
    // Every refusal that names an option ends with the usage hint on its own line.
    const std::string kHint = std::string(kUsageHint) + "\n";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"-m", "song.mid", "out.txt", "--play"},
         "vorlax: option '--play' applies only to a render\n" + kHint},
        {{"-ar", "song.txt", "out.txt", "--loop"},
         "vorlax: option '--loop' applies only to a render\n" + kHint},
        {{"--check", "song.txt", "--play"},
         "vorlax: option '--play' applies only to a render\n" + kHint},
        {{"-rfg", "groove.txt", "--play"},
         "vorlax: option '--play' applies only to a render\n" + kHint},
        {{"song.txt", "song.mid", "--play"}, form},
        {{"--play"}, form},
        {{"song.txt", "--play", "-o"}, withOutputs},
        {{"song.txt", "--loop", "--takes", "2"}, withOutputs},
        {{"song.txt", "--play", "--wav", "song.wav"}, withOutputs},
        {{"song.txt", "--play", "--roll", "song.svg"}, withOutputs},
    };
    // Each case must be refused with status 2, print nothing to standard output, and leave only
    // song.txt in the folder.
    for (const auto& c : cases) {
        const auto result = RunVorlax(c.args, dir.path().string());
        EXPECT_EQ(result.out, "") << c.args[0];
        EXPECT_EQ(result.err, c.err) << c.args[0];
        EXPECT_EQ(result.exitCode, 2) << c.args[0];
        EXPECT_EQ(FileNames(dir), (std::set<std::string>{"song.txt"})) << c.args[0];
    }
}
