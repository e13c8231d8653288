#include "app/FluidSynthesis.h"

#include <fluidsynth.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "cmdfile/Grid.h"
#include "render/BandTypes.h"
#include "render/WavWriter.h"

namespace {

constexpr std::int64_t kHundredthsSecondsPerMinute = 6000;
constexpr int kBlockFrames = 4096;
// After the last note-off the release and the reverb ring on; the file ends when the
// voices have died away and a little of the reverb has passed, or at the ceiling.
constexpr std::int64_t kMaxTailFrames = 5 * kWavSampleRate;
constexpr std::int64_t kReverbFrames = kWavSampleRate / 2;
// Rendered in floating point, where nothing clips, and brought to the preview's level
// afterwards; FluidSynth's default gain would leave a piano chord very quiet.
constexpr double kGain = 1.0;

std::int64_t FrameOfTick(std::int64_t tick, std::int64_t tickRate) {
    return (tick * kWavSampleRate * kHundredthsSecondsPerMinute + tickRate / 2) / tickRate;
}

// Owns the FluidSynth objects of one preview.
class Synth {
public:
    Synth() {
        // The library reports to the console by default; a failure here is ours to word.
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level) {
            fluid_set_log_function(level, nullptr, nullptr);
        }
        settings_ = new_fluid_settings();
        if (settings_ == nullptr) return;
        fluid_settings_setnum(settings_, "synth.sample-rate", static_cast<double>(kWavSampleRate));
        fluid_settings_setnum(settings_, "synth.gain", kGain);
        fluid_settings_setint(settings_, "synth.cpu-cores", 1);
        synth_ = new_fluid_synth(settings_);
    }
    ~Synth() {
        if (synth_ != nullptr) delete_fluid_synth(synth_);
        if (settings_ != nullptr) delete_fluid_settings(settings_);
    }
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    fluid_synth_t* get() const { return synth_; }

    // Appends `frames` stereo frames to `out`, full scale +-1.0.
    bool Write(std::int64_t frames, std::vector<float>& out) {
        while (frames > 0) {
            const int count = static_cast<int>(std::min<std::int64_t>(frames, kBlockFrames));
            const std::size_t at = out.size();
            out.resize(at + static_cast<std::size_t>(count) * kWavChannels);
            if (fluid_synth_write_float(synth_, count, out.data() + at, 0, 2, out.data() + at, 1,
                                        2) != FLUID_OK) {
                return false;
            }
            frames -= count;
        }
        return true;
    }

private:
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
};

std::vector<std::int16_t> RenderPiece(const SynthRequest& request, std::string& error) {
    const EventList& events = request.events;
    if (auto tooLong = PreviewLengthError(events, request.tempoHundredths)) {
        error = std::move(*tooLong);
        return {};
    }
    Synth synth;
    if (synth.get() == nullptr) {
        error = "The synthesizer could not be started.";
        return {};
    }
    if (fluid_synth_sfload(synth.get(), request.soundFont.c_str(), 1) == FLUID_FAILED) {
        error = "Unable to load soundfont: " + request.soundFont;
        return {};
    }
    fluid_synth_program_change(synth.get(), 0, std::clamp(request.program, 0, 127));

    const std::int64_t tickRate = PreviewTickRate(request.tempoHundredths);
    const std::int64_t lastTick = events.empty() ? 0 : events.back().tick;
    std::vector<float> samples;
    samples.reserve(static_cast<std::size_t>(FrameOfTick(lastTick, tickRate) + kMaxTailFrames) *
                    kWavChannels);
    std::int64_t written = 0;
    bool ok = true;
    for (const NoteEvent& event : events) {
        const std::int64_t frame = FrameOfTick(event.tick, tickRate);
        if (frame > written) {
            ok = ok && synth.Write(frame - written, samples);
            written = frame;
        }
        const int channel = event.status & 0x0F;
        // A band's parts name their instruments as program changes, the program as key.
        if ((event.status & 0xF0) == kProgramChange) {
            fluid_synth_program_change(synth.get(), channel, event.key & 0x7F);
        } else if ((event.status & 0xF0) == kNoteOn && event.velocity > 0) {
            fluid_synth_noteon(synth.get(), channel, event.key, event.velocity);
        } else {
            fluid_synth_noteoff(synth.get(), channel, event.key);
        }
    }
    std::int64_t tail = 0;
    while (ok && tail < kMaxTailFrames && fluid_synth_get_active_voice_count(synth.get()) > 0) {
        const std::int64_t frames = std::min<std::int64_t>(kBlockFrames, kMaxTailFrames - tail);
        ok = synth.Write(frames, samples);
        tail += frames;
    }
    ok =
        ok && synth.Write(std::min(kReverbFrames, std::max<std::int64_t>(0, kMaxTailFrames - tail)),
                          samples);
    if (!ok) {
        error = "The synthesizer failed while playing the piece.";
        return {};
    }
    if (request.mode == SynthMode::PlayLoop) {
        // A loop starts again where the music ends; what rings on after it sounds over
        // the start of the next time round, as it would in a band playing it again.
        const auto loopSamples = static_cast<std::size_t>(
            std::max<std::int64_t>(1, FrameOfTick(lastTick, tickRate)) * kWavChannels);
        for (std::size_t i = loopSamples; i < samples.size(); ++i) {
            samples[i % loopSamples] += samples[i];
        }
        samples.resize(std::min(samples.size(), loopSamples));
    }
    return NormalisedPcm16(samples, kWavPeakDbfs);
}

// How far the sound handed over may run ahead of the time it takes to play. A sound
// card or server blocks long before that; an output that takes sound faster than it
// plays it (ALSA's null device) would otherwise keep a core busy.
constexpr std::chrono::milliseconds kMostAhead{500};

// The samples the sound output asks for, handed over from its own thread.
struct Playback {
    const std::vector<std::int16_t>* samples = nullptr;
    std::size_t frame = 0;  // the next frame to hand over
    bool loop = false;
    std::atomic<bool> finished{false};
    std::int64_t framesHanded = 0;
    std::chrono::steady_clock::time_point started;

    void KeepToRealTime(int frames) {
        const auto now = std::chrono::steady_clock::now();
        if (framesHanded == 0) started = now;
        framesHanded += frames;
        const auto played = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(static_cast<double>(framesHanded) / kWavSampleRate));
        const auto ahead = started + played - now;
        if (ahead > kMostAhead) std::this_thread::sleep_for(ahead - kMostAhead);
    }
};

extern "C" int FeedSoundOutput(void* data, int length, int effectCount, float* effects[],
                               int outCount, float* out[]) {
    Playback& playback = *static_cast<Playback*>(data);
    const std::vector<std::int16_t>& samples = *playback.samples;
    const std::size_t frames = samples.size() / kWavChannels;
    const auto count = static_cast<std::size_t>(std::max(length, 0));
    // The effects are already in the samples; these buffers may be the output's own.
    for (int buffer = 0; buffer < effectCount; ++buffer) std::fill_n(effects[buffer], count, 0.0F);
    for (std::size_t i = 0; i < count; ++i) {
        if (playback.loop && playback.frame == frames) playback.frame = 0;
        float left = 0.0F;
        float right = 0.0F;
        if (playback.frame < frames) {
            left = static_cast<float>(samples[playback.frame * kWavChannels]) / 32768.0F;
            right = static_cast<float>(samples[playback.frame * kWavChannels + 1]) / 32768.0F;
            ++playback.frame;
        } else {
            playback.finished = true;
        }
        if (outCount > 0) out[0][i] = left;
        if (outCount > 1) out[1][i] = right;
    }
    playback.KeepToRealTime(length);
    return FLUID_OK;
}

// One way to the loudspeakers: a FluidSynth audio driver and the device it opens.
struct OutputChoice {
    const char* driver;
    const char* alsaDevice;  // nullptr: the driver's default
};

// PulseAudio first (PipeWire's desktop sessions answer it too), then PipeWire itself,
// then ALSA's default device.
constexpr OutputChoice kDefaultOutputs[] = {
    {"pulseaudio", nullptr}, {"pipewire", nullptr}, {"alsa", nullptr}};
// Chosen for tests by VORLAX_TEST_AUDIO_OUTPUT: ALSA's null device, which plays into
// nothing, or a card that cannot exist, as on a machine without sound. Only these fixed
// names: nothing from outside names a device, which for ALSA could be a file to write.
constexpr OutputChoice kNullOutput[] = {{"alsa", "null"}};
constexpr OutputChoice kMissingOutput[] = {{"alsa", "hw:CARD=VorlaxNoSuchCard"}};

std::span<const OutputChoice> OutputsToTry() {
    const char* chosen = std::getenv("VORLAX_TEST_AUDIO_OUTPUT");
    const std::string_view test = chosen == nullptr ? "" : chosen;
    if (test == "null") return kNullOutput;
    if (test == "none") return kMissingOutput;
    return kDefaultOutputs;
}

// An open sound output playing `playback`, or nothing.
class SoundOutput {
public:
    explicit SoundOutput(Playback& playback) {
        for (const OutputChoice& choice : OutputsToTry()) {
            settings_ = new_fluid_settings();
            if (settings_ == nullptr) return;
            const bool chosen =
                fluid_settings_setstr(settings_, "audio.driver", choice.driver) == FLUID_OK &&
                fluid_settings_setnum(settings_, "synth.sample-rate",
                                      static_cast<double>(kWavSampleRate)) == FLUID_OK &&
                (choice.alsaDevice == nullptr ||
                 fluid_settings_setstr(settings_, "audio.alsa.device", choice.alsaDevice) ==
                     FLUID_OK);
            if (chosen) driver_ = new_fluid_audio_driver2(settings_, FeedSoundOutput, &playback);
            if (driver_ != nullptr) return;
            delete_fluid_settings(settings_);
            settings_ = nullptr;
        }
    }
    ~SoundOutput() {
        if (driver_ != nullptr) delete_fluid_audio_driver(driver_);
        if (settings_ != nullptr) delete_fluid_settings(settings_);
    }
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    bool open() const { return driver_ != nullptr; }

private:
    fluid_settings_t* settings_ = nullptr;
    fluid_audio_driver_t* driver_ = nullptr;
};

// How often the end of the piece and a stop are looked for, and how long the output is
// left to sound what it holds once the piece has been handed over.
constexpr long kWatchNanoseconds = 50'000'000;
constexpr auto kDrainTime = kMostAhead + std::chrono::milliseconds(500);

}  // namespace

WavResult PlayThroughFluidSynth(const SynthRequest& request) {
    WavResult result;
    const std::vector<std::int16_t> samples = RenderPiece(request, result.error);
    if (result.error.empty()) result.wav = EncodeWav(samples, kWavSampleRate, kWavChannels);
    return result;
}

PlayResult PlayAloud(const SynthRequest& request) {
    PlayResult result;
    const std::vector<std::int16_t> samples = RenderPiece(request, result.error);
    if (!result.error.empty()) return result;
    // A stop waits its turn from here on, so that the output is always closed properly;
    // the output's threads inherit the mask and leave the stop to this one.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    Playback playback;
    playback.samples = &samples;
    playback.loop = request.mode == SynthMode::PlayLoop;
    SoundOutput output(playback);
    if (!output.open()) {
        result.noOutput = true;
        return result;
    }
    const timespec watch = {0, kWatchNanoseconds};
    while (!playback.finished) {
        if (sigtimedwait(&stops, nullptr, &watch) > 0) return result;
    }
    std::this_thread::sleep_for(kDrainTime);
    return result;
}
