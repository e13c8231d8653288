// vorlax-synth: the synthesizer helper. Reads one SynthRequest on standard input and
// answers on standard output (see app/SynthRequest.h). It is started by the program
// for each WAV preview and each --play, and is of no use on its own.

#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <string_view>

#include "app/FluidSynthesis.h"
#include "app/SynthRequest.h"

namespace {

// A request holds a few bytes per note event; a piece of 20 minutes stays far below.
constexpr std::size_t kMaxRequestBytes = std::size_t{512} * 1024 * 1024;

bool ReadRequest(Bytes& out) {
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
        if (count == 0) return true;
        if (count < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (out.size() + static_cast<std::size_t>(count) > kMaxRequestBytes) return false;
        out.insert(out.end(), buffer, buffer + count);
    }
}

bool WriteAll(const void* data, std::size_t size) {
    const auto* at = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t count = write(STDOUT_FILENO, at, size);
        if (count < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        at += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

int Refuse(std::string_view message) {
    return WriteAll(message.data(), message.size()) ? kSynthRefused : kSynthRefused + 1;
}

}  // namespace

int main() {
    // Nobody is left to hear a preview whose program has gone: stop with it.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) return kSynthRefused + 1;

    Bytes bytes;
    if (!ReadRequest(bytes)) return Refuse("The synthesizer could not be started.");
    const std::optional<SynthRequest> request = DecodeSynthRequest(bytes);
    if (!request) return Refuse("The synthesizer could not be started.");
    bytes = Bytes();
    if (request->mode != SynthMode::Wav) {
        const PlayResult played = PlayAloud(*request);
        if (played.noOutput) return kSynthNoOutput;
        return played.error.empty() ? kSynthDone : Refuse(played.error);
    }
    const WavResult result = PlayThroughFluidSynth(*request);
    if (!result.error.empty()) return Refuse(result.error);
    return WriteAll(result.wav.data(), result.wav.size()) ? kSynthDone : kSynthRefused + 1;
}
