#include "app/FluidSynthesis.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstdint>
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
// FluidSynth's default gain leaves a piano chord very quiet; this keeps dense chords at
// full velocity clear of clipping.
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

    // Appends `frames` stereo frames to `out`.
    bool Write(std::int64_t frames, std::vector<std::int16_t>& out) {
        while (frames > 0) {
            const int count = static_cast<int>(std::min<std::int64_t>(frames, kBlockFrames));
            const std::size_t at = out.size();
            out.resize(at + static_cast<std::size_t>(count) * kWavChannels);
            if (fluid_synth_write_s16(synth_, count, out.data() + at, 0, 2, out.data() + at, 1,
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

}  // namespace

WavResult PlayThroughFluidSynth(const SynthRequest& request) {
    WavResult result;
    const EventList& events = request.events;
    if (auto tooLong = PreviewLengthError(events, request.tempoHundredths)) {
        result.error = std::move(*tooLong);
        return result;
    }
    Synth synth;
    if (synth.get() == nullptr) {
        result.error = "The synthesizer could not be started.";
        return result;
    }
    if (fluid_synth_sfload(synth.get(), request.soundFont.c_str(), 1) == FLUID_FAILED) {
        result.error = "Unable to load soundfont: " + request.soundFont;
        return result;
    }
    fluid_synth_program_change(synth.get(), 0, std::clamp(request.program, 0, 127));

    const std::int64_t tickRate = PreviewTickRate(request.tempoHundredths);
    const std::int64_t lastTick = events.empty() ? 0 : events.back().tick;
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
        result.error = "The synthesizer failed while playing the piece.";
        return result;
    }
    result.wav = EncodeWav(samples, kWavSampleRate, kWavChannels);
    return result;
}
