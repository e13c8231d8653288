#pragma once

#include "app/AudioPreview.h"
#include "app/SynthRequest.h"

// The synthesizer helper's work: the request's events played through FluidSynth, as
// SynthesiseWav describes. Only vorlax-synth links FluidSynth, so the dozens of
// libraries it pulls in are never loaded by the program itself.
WavResult PlayThroughFluidSynth(const SynthRequest& request);
