#include "app/AudioPreview.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

#include "cmdfile/Grid.h"
#include "render/WavWriter.h"

#ifdef VORLAX_HAVE_FLUIDSYNTH
#include <dlfcn.h>
#include <fluidsynth.h>

#include <optional>
#endif

bool LooksLikeSoundFont(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    char head[12] = {};
    if (!in.read(head, sizeof head)) return false;
    return std::string_view(head, 4) == "RIFF" && std::string_view(head + 8, 4) == "sfbk";
}

#ifdef VORLAX_HAVE_FLUIDSYNTH

namespace {

// Without a tempo, 120 beats per minute as every player assumes.
constexpr std::int64_t kDefaultTempoHundredths = 12000;
constexpr std::int64_t kHundredthsSecondsPerMinute = 6000;
constexpr int kBlockFrames = 4096;
// After the last note-off the release and the reverb ring on; the file ends when the
// voices have died away and a little of the reverb has passed, or at the ceiling.
constexpr std::int64_t kMaxTailFrames = 5 * kWavSampleRate;
constexpr std::int64_t kReverbFrames = kWavSampleRate / 2;
// FluidSynth's default gain leaves a piano chord very quiet; this keeps dense chords at
// full velocity clear of clipping.
constexpr double kGain = 1.0;

// The library is opened on the first preview: it pulls in dozens of others (audio
// servers, codecs, display libraries) that every other run would load for nothing.
struct FluidApi {
    decltype(&fluid_set_log_function) setLogFunction;
    decltype(&new_fluid_settings) newSettings;
    decltype(&delete_fluid_settings) deleteSettings;
    decltype(&fluid_settings_setnum) settingsSetNum;
    decltype(&fluid_settings_setint) settingsSetInt;
    decltype(&new_fluid_synth) newSynth;
    decltype(&delete_fluid_synth) deleteSynth;
    decltype(&fluid_synth_sfload) soundFontLoad;
    decltype(&fluid_synth_program_change) programChange;
    decltype(&fluid_synth_noteon) noteOn;
    decltype(&fluid_synth_noteoff) noteOff;
    decltype(&fluid_synth_get_active_voice_count) activeVoiceCount;
    decltype(&fluid_synth_write_s16) writeS16;
};

template <typename Function>
bool Resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

std::optional<FluidApi> OpenFluidSynth() {
    void* library = nullptr;
    for (const char* name : {"libfluidsynth.so.3", VORLAX_FLUIDSYNTH_LIBRARY}) {
        library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (library != nullptr) break;
    }
    if (library == nullptr) return std::nullopt;
    FluidApi api{};
    const bool resolved =
        Resolve(library, "fluid_set_log_function", api.setLogFunction) &&
        Resolve(library, "new_fluid_settings", api.newSettings) &&
        Resolve(library, "delete_fluid_settings", api.deleteSettings) &&
        Resolve(library, "fluid_settings_setnum", api.settingsSetNum) &&
        Resolve(library, "fluid_settings_setint", api.settingsSetInt) &&
        Resolve(library, "new_fluid_synth", api.newSynth) &&
        Resolve(library, "delete_fluid_synth", api.deleteSynth) &&
        Resolve(library, "fluid_synth_sfload", api.soundFontLoad) &&
        Resolve(library, "fluid_synth_program_change", api.programChange) &&
        Resolve(library, "fluid_synth_noteon", api.noteOn) &&
        Resolve(library, "fluid_synth_noteoff", api.noteOff) &&
        Resolve(library, "fluid_synth_get_active_voice_count", api.activeVoiceCount) &&
        Resolve(library, "fluid_synth_write_s16", api.writeS16);
    if (!resolved) return std::nullopt;
    return api;
}

// Null when the library cannot be opened.
const FluidApi* Fluid() {
    static const std::optional<FluidApi> api = OpenFluidSynth();
    return api ? &*api : nullptr;
}

// Ticks a minute x 100 at the tempo: 96 ticks a quarter note, one quarter a beat.
std::int64_t TickRate(int tempoHundredths) {
    return kTicksPerQuarter * (tempoHundredths > 0 ? tempoHundredths : kDefaultTempoHundredths);
}

std::int64_t FrameOfTick(std::int64_t tick, std::int64_t tickRate) {
    return (tick * kWavSampleRate * kHundredthsSecondsPerMinute + tickRate / 2) / tickRate;
}

// Owns the FluidSynth objects of one preview.
class Synth {
public:
    explicit Synth(const FluidApi& fluid) : fluid_(fluid) {
        // The library reports to the console by default; a failure here is ours to word.
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level) {
            fluid_.setLogFunction(level, nullptr, nullptr);
        }
        settings_ = fluid_.newSettings();
        if (settings_ == nullptr) return;
        fluid_.settingsSetNum(settings_, "synth.sample-rate", static_cast<double>(kWavSampleRate));
        fluid_.settingsSetNum(settings_, "synth.gain", kGain);
        fluid_.settingsSetInt(settings_, "synth.cpu-cores", 1);
        synth_ = fluid_.newSynth(settings_);
    }
    ~Synth() {
        if (synth_ != nullptr) fluid_.deleteSynth(synth_);
        if (settings_ != nullptr) fluid_.deleteSettings(settings_);
    }
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    fluid_synth_t* get() const { return synth_; }

    // Appends `frames` stereo frames to `out`.
    bool Write(std::int64_t frames, std::vector<std::int16_t>& out) {
        while (frames > 0) {
            const int count = static_cast<int>(std::min<std::int64_t>(frames, kBlockFrames));
            const std::size_t at = out.size();
            out.resize(at + static_cast<std::size_t>(count) * kWavChannels);
            if (fluid_.writeS16(synth_, count, out.data() + at, 0, 2, out.data() + at, 1, 2) !=
                FLUID_OK) {
                return false;
            }
            frames -= count;
        }
        return true;
    }

private:
    const FluidApi& fluid_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
};

}  // namespace

bool AudioPreviewAvailable() {
    return true;
}

WavResult SynthesiseWav(const EventList& events, int program, const std::string& soundFont,
                        int tempoHundredths) {
    WavResult result;
    const std::int64_t tickRate = TickRate(tempoHundredths);
    const std::int64_t lastTick = events.empty() ? 0 : events.back().tick;
    if (lastTick * kHundredthsSecondsPerMinute > kMaxPreviewSeconds * tickRate) {
        result.error = "The piece is too long for an audio preview: it may last " +
                       std::to_string(kMaxPreviewSeconds / 60) + " minutes at most.";
        return result;
    }
    const FluidApi* fluid = Fluid();
    if (fluid == nullptr) {
        result.error = "The synthesizer could not be started.";
        return result;
    }
    Synth synth(*fluid);
    if (synth.get() == nullptr) {
        result.error = "The synthesizer could not be started.";
        return result;
    }
    if (fluid->soundFontLoad(synth.get(), soundFont.c_str(), 1) == FLUID_FAILED) {
        result.error = "Unable to load soundfont: " + soundFont;
        return result;
    }
    fluid->programChange(synth.get(), 0, std::clamp(program, 0, 127));

    std::vector<std::int16_t> samples;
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
        if ((event.status & 0xF0) == kNoteOn && event.velocity > 0) {
            fluid->noteOn(synth.get(), channel, event.key, event.velocity);
        } else {
            fluid->noteOff(synth.get(), channel, event.key);
        }
    }
    std::int64_t tail = 0;
    while (ok && tail < kMaxTailFrames && fluid->activeVoiceCount(synth.get()) > 0) {
        const std::int64_t frames = std::min<std::int64_t>(kBlockFrames, kMaxTailFrames - tail);
        ok = synth.Write(frames, samples);
        tail += frames;
    }
    ok =
        ok && synth.Write(std::min(kReverbFrames, std::max<std::int64_t>(0, kMaxTailFrames - tail)),
                          samples);
    if (!ok) {
        result.error = "The synthesizer failed while playing the piece.";
        return result;
    }
    result.wav = EncodeWav(samples, kWavSampleRate, kWavChannels);
    return result;
}

#else

bool AudioPreviewAvailable() {
    return false;
}

WavResult SynthesiseWav(const EventList&, int, const std::string&, int) {
    return {{}, "WAV output is not available in this build."};
}

#endif
