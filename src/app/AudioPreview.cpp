#include "app/AudioPreview.h"

#include <algorithm>

#include "cmdfile/Grid.h"
#include "util/FileSafety.h"
#include "util/Platform.h"

#ifdef VORLAX_HAVE_FLUIDSYNTH
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <iterator>

#include "app/SynthRequest.h"
#include "render/WavWriter.h"

extern char** environ;
#endif

namespace {

// Without a tempo, 120 beats per minute as every player assumes.
constexpr std::int64_t kDefaultTempoHundredths = 12000;
constexpr std::int64_t kHundredthsSecondsPerMinute = 6000;

}  // namespace

bool LooksLikeSoundFont(const std::string& fileName) {
    // Only a regular file is read: a FIFO named as the soundfont would wait forever.
    std::string head;
    if (ReadRegularFileStart(fileName, 12, head) != FileResult::kOk || head.size() < 12) {
        return false;
    }
    return head.starts_with("RIFF") && std::string_view(head).substr(8, 4) == "sfbk";
}

std::int64_t PreviewTickRate(int tempoHundredths) {
    return kTicksPerQuarter * (tempoHundredths > 0 ? tempoHundredths : kDefaultTempoHundredths);
}

std::optional<std::string> PreviewLengthError(const EventList& events, int tempoHundredths) {
    const std::int64_t lastTick = events.empty() ? 0 : events.back().tick;
    if (lastTick * kHundredthsSecondsPerMinute <=
        kMaxPreviewSeconds * PreviewTickRate(tempoHundredths)) {
        return std::nullopt;
    }
    return "The piece is too long for an audio preview: it may last " +
           std::to_string(kMaxPreviewSeconds / 60) + " minutes at most.";
}

#ifdef VORLAX_HAVE_FLUIDSYNTH

namespace {

constexpr std::string_view kHelperName = "vorlax-synth";
constexpr std::string_view kCannotStart = "The synthesizer could not be started.";
constexpr std::string_view kFailedPlaying = "The synthesizer failed while playing the piece.";
// The longest file the helper can make: the longest piece, its ringing tail and the
// header, with room to spare. An answer that grows past it is not a WAV file of ours.
constexpr std::size_t kMaxAnswerBytes =
    std::size_t{kMaxPreviewSeconds + 10} * kWavSampleRate * kWavChannels * 2 + 44;
constexpr std::size_t kMaxMessageBytes = 4096;
constexpr std::size_t kReadBlock = 256 * 1024;
// What the dynamic loader or a failed exec leaves as the status.
constexpr int kExitCannotRun = 127;

// The helper renders far faster than the music plays; a helper that takes longer than a
// few seconds plus the length of the piece has hung.
constexpr std::int64_t kHelperBaseSeconds = 10;
// The longest wait for the helper in one go, so that a stop is seen soon.
constexpr std::int64_t kPollMs = 200;

// The signal that asked a piece playing aloud to stop, or 0.
volatile std::sig_atomic_t caughtStop = 0;

extern "C" void CatchStop(int signalNumber) {
    caughtStop = signalNumber;
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// While a piece plays aloud, Ctrl-C (and a polite kill) stops the helper first, so that
// its sound output is closed, and ends the program only then. Started under nohup or
// with a signal ignored, that signal stays ignored.
class StopCatcher {
public:
    StopCatcher() {
        caughtStop = 0;
        struct sigaction action = {};
        action.sa_handler = CatchStop;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
            sigaction(kStopSignals[i], nullptr, &previous_[i]);
            if (previous_[i].sa_handler == SIG_IGN) continue;
            caught_[i] = sigaction(kStopSignals[i], &action, nullptr) == 0;
        }
    }
    ~StopCatcher() {
        for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
            if (caught_[i]) sigaction(kStopSignals[i], &previous_[i], nullptr);
        }
    }
    StopCatcher(const StopCatcher&) = delete;
    StopCatcher& operator=(const StopCatcher&) = delete;

private:
    struct sigaction previous_[std::size(kStopSignals)] = {};
    bool caught_[std::size(kStopSignals)] = {};
};

std::int64_t HelperTimeLimitSeconds(const EventList& events, int tempoHundredths) {
    const std::int64_t lastTick = events.empty() ? 0 : events.back().tick;
    const std::int64_t pieceSeconds =
        lastTick * kHundredthsSecondsPerMinute / PreviewTickRate(tempoHundredths);
    return kHelperBaseSeconds + pieceSeconds;
}

// RIFF, its length, WAVE: the header says how long the file is, and it is that long.
bool IsWholeWavFile(const Bytes& bytes) {
    if (bytes.size() < 44) return false;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::size_t announced = std::size_t{bytes[4]} | std::size_t{bytes[5]} << 8 |
                                  std::size_t{bytes[6]} << 16 | std::size_t{bytes[7]} << 24;
    return text.starts_with("RIFF") && text.substr(8, 4) == "WAVE" && announced + 8 == bytes.size();
}

// The folder of the running program, with its final slash; empty when unknown.
std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t size = readlink("/proc/self/exe", path, sizeof path);
    if (size <= 0 || static_cast<std::size_t>(size) >= sizeof path) return {};
    const std::string_view whole(path, static_cast<std::size_t>(size));
    const std::size_t slash = whole.rfind('/');
    if (slash == std::string_view::npos) return {};
    return std::string(whole.substr(0, slash + 1));
}

bool IsExecutableFile(const std::string& path) {
    struct stat status = {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// Beside the program first (a build folder), then where the install puts it, found from
// the program's own place so that an install under any prefix finds its own helper. An
// absolute path always: the helper is never looked up on PATH.
std::string FindSynthHelper() {
    const std::string folder = ProgramFolder();
    if (folder.empty()) return {};
    for (std::string candidate :
         {folder + std::string(kHelperName), folder + VORLAX_SYNTH_FROM_BINDIR}) {
        if (IsExecutableFile(candidate)) return candidate;
    }
    return {};
}

// Moves a descriptor above standard input, output and error, so that placing it there
// in the child is always a copy, which drops its close-on-exec flag.
int AboveStandardStreams(int fd) {
    if (fd > STDERR_FILENO) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return moved;
}

// One run of the helper: started with its standard input and output on one end of a
// socket pair; killed and reaped if the run is abandoned, so no child outlives the
// preview and none is left a zombie.
class HelperRun {
public:
    HelperRun() = default;
    ~HelperRun() {
        if (fd_ >= 0) close(fd_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            Wait();
        }
    }
    HelperRun(const HelperRun&) = delete;
    HelperRun& operator=(const HelperRun&) = delete;

    bool Start(const std::string& helper) {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
        fd_ = AboveStandardStreams(ends[0]);
        const int child = AboveStandardStreams(ends[1]);
        if (fd_ < 0 || child < 0) {
            if (child >= 0) close(child);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_adddup2(&actions, child, STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, child, STDOUT_FILENO);
        // The helper words nothing to the user: its answer says what went wrong.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // A preview started while the file writes hold signals back still hears them.
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        std::string path = helper;
        char* arguments[] = {path.data(), nullptr};
        pid_t pid = 0;
        const int failed =
            posix_spawn(&pid, path.c_str(), &actions, &attributes, arguments, environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        close(child);
        if (failed != 0) return false;
        pid_ = pid;
        return fcntl(fd_, F_SETFL, O_NONBLOCK) == 0;
    }

    // Sends the whole request while reading the answer, so that neither side can wait
    // on the other with a full buffer. False when the answer outgrew any file of ours.
    // Gives up, with `timedOut` set, when the helper has not finished by `deadline`.
    // Gives up too when a stop signal has been caught (see StopCatcher).
    bool Exchange(const Bytes& request, Bytes& answer,
                  std::chrono::steady_clock::time_point deadline, bool& timedOut) {
        std::size_t sent = 0;
        bool sending = true;
        timedOut = false;
        for (;;) {
            if (caughtStop != 0) return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                timedOut = true;
                return false;
            }
            pollfd watch = {fd_, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
            const int ready =
                poll(&watch, 1, static_cast<int>(std::min<std::int64_t>(left.count(), kPollMs)));
            if (ready < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            if (ready == 0) continue;
            if (sending && (watch.revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
                // MSG_NOSIGNAL: a helper that has ended gives EPIPE here, not SIGPIPE.
                const ssize_t count =
                    send(fd_, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
                if (count >= 0) {
                    sent += static_cast<std::size_t>(count);
                } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                    sending = false;  // gone: what it answered says why
                }
                if (sent == request.size() && sending) {
                    shutdown(fd_, SHUT_WR);
                    sending = false;
                }
            }
            if ((watch.revents & (POLLIN | POLLERR | POLLHUP)) == 0) continue;
            const std::size_t at = answer.size();
            answer.resize(at + kReadBlock);
            const ssize_t count = recv(fd_, answer.data() + at, kReadBlock, 0);
            answer.resize(at + static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
            if (count == 0) return true;
            if (count < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
                return true;
            }
            if (answer.size() > kMaxAnswerBytes) return false;
            // A WAV file says its size at the start: the room for it is taken once.
            if (at < 8 && answer.size() >= 8 && answer.capacity() < kMaxAnswerBytes) {
                const std::size_t announced = std::size_t{answer[4]} | std::size_t{answer[5]} << 8 |
                                              std::size_t{answer[6]} << 16 |
                                              std::size_t{answer[7]} << 24;
                answer.reserve(std::min(announced + 8 + kReadBlock, kMaxAnswerBytes));
            }
        }
    }

    // Asks the helper to stop playing and waits until it has closed the sound output.
    int Stop() {
        if (pid_ > 0) kill(pid_, SIGTERM);
        return Wait();
    }

    // The helper's wait status once it has ended; -1 when it cannot be had.
    int Wait() {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0) {
            if (errno != EINTR) {
                pid_ = 0;
                return -1;
            }
        }
        pid_ = 0;
        return status;
    }

private:
    int fd_ = -1;
    pid_t pid_ = 0;
};

}  // namespace

bool AudioPreviewAvailable() {
    return !FindSynthHelper().empty();
}

WavResult SynthesiseWav(const EventList& events, int program, const std::string& soundFont,
                        int tempoHundredths) {
    WavResult result;
    if (auto tooLong = PreviewLengthError(events, tempoHundredths)) {
        result.error = std::move(*tooLong);
        return result;
    }
    const std::string helper = FindSynthHelper();
    HelperRun run;
    if (helper.empty() || !run.Start(helper)) {
        result.error = kCannotStart;
        return result;
    }
    Bytes answer;
    const std::int64_t seconds = HelperTimeLimitSeconds(events, tempoHundredths);
    bool timedOut = false;
    const bool fits =
        run.Exchange(EncodeSynthRequest(events, program, tempoHundredths, soundFont), answer,
                     std::chrono::steady_clock::now() + std::chrono::seconds(seconds), timedOut);
    if (!fits) {
        result.error = kFailedPlaying;
        if (timedOut) {
            result.error += "\nnote: it did not finish within " + std::to_string(seconds) +
                            " seconds and was stopped.";
        }
        return result;  // the run's end kills the helper
    }
    const int status = run.Wait();
    const int code = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == kSynthDone && !answer.empty() && !IsWholeWavFile(answer)) {
        result.error = std::string(kFailedPlaying) + "\nnote: what it made is not a WAV file.";
    } else if (code == kSynthDone && !answer.empty()) {
        result.wav = std::move(answer);
    } else if (code == kSynthRefused && !answer.empty() && answer.size() <= kMaxMessageBytes) {
        result.error.assign(answer.begin(), answer.end());
    } else if (code == kExitCannotRun && answer.empty()) {
        result.error = kCannotStart;
    } else {
        result.error = kFailedPlaying;
    }
    return result;
}

PlayOutcome PlaySound(const EventList& events, int program, const std::string& soundFont,
                      int tempoHundredths, bool loop) {
    PlayOutcome outcome;
    if (auto tooLong = PreviewLengthError(events, tempoHundredths)) {
        outcome.error = std::move(*tooLong);
        return outcome;
    }
    const std::string helper = FindSynthHelper();
    int stoppedBy = 0;
    {
        StopCatcher catcher;
        HelperRun run;
        if (helper.empty() || !run.Start(helper)) {
            outcome.error = kCannotStart;
            return outcome;
        }
        // Made in a moment, then played in real time; a loop plays until it is stopped.
        const std::int64_t seconds = 2 * HelperTimeLimitSeconds(events, tempoHundredths);
        const auto deadline =
            loop ? std::chrono::steady_clock::time_point::max()
                 : std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        Bytes answer;
        bool timedOut = false;
        const SynthMode mode = loop ? SynthMode::PlayLoop : SynthMode::PlayOnce;
        const bool ended =
            run.Exchange(EncodeSynthRequest(events, program, tempoHundredths, soundFont, mode),
                         answer, deadline, timedOut);
        stoppedBy = caughtStop;
        if (stoppedBy != 0) {
            run.Stop();
        } else if (!ended) {
            outcome.error = kFailedPlaying;
            return outcome;  // the run's end kills the helper
        } else {
            const int status = run.Wait();
            stoppedBy = caughtStop;
            const int code = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            if (code == kSynthNoOutput) {
                outcome.noOutput = true;
            } else if (code == kSynthRefused && !answer.empty() &&
                       answer.size() <= kMaxMessageBytes) {
                outcome.error.assign(answer.begin(), answer.end());
            } else if (code == kExitCannotRun && answer.empty()) {
                outcome.error = kCannotStart;
            } else if (code != kSynthDone && stoppedBy == 0) {
                outcome.error = kFailedPlaying;
            }
        }
    }
    // The helper has closed the output and the earlier handlers are back: the stop now
    // ends the program as it would have without the playing.
    if (stoppedBy != 0) raise(stoppedBy);
    return outcome;
}

#else

bool AudioPreviewAvailable() {
    return false;
}

PlayOutcome PlaySound(const EventList&, int, const std::string&, int, bool) {
    return {"Playing is not available in this build.", false};
}

WavResult SynthesiseWav(const EventList&, int, const std::string&, int) {
    return {{}, "WAV output is not available in this build."};
}

#endif
