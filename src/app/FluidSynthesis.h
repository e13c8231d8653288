#pragma once

#include "app/AudioPreview.h"
#include "app/SynthRequest.h"

// The synthesizer helper's work: the request's events played through FluidSynth, as
// SynthesiseWav describes. Only vorlax-synth links FluidSynth, so the dozens of
// libraries it pulls in are never loaded by the program itself.
WavResult PlayThroughFluidSynth(const SynthRequest& request);

struct PlayResult {
    std::string error;      // empty on success
    bool noOutput = false;  // no sound output could be opened
};

// The same sound played to the default sound output (PulseAudio, PipeWire or ALSA),
// once or, for SynthMode::PlayLoop, until SIGINT, SIGTERM or SIGHUP stops it; a stop
// closes the output before this returns.
PlayResult PlayAloud(const SynthRequest& request);
