#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "render/RenderTypes.h"
#include "util/TextUtil.h"

// Hearing a render: its events played through FluidSynth with a General MIDI soundfont,
// offline, into a 44.1 kHz stereo 16-bit WAV file in memory, its loudest sample at
// -1 dBFS (kWavPeakDbfs), or the same sound played to the default sound output. The playing is done
// by a helper program, vorlax-synth, found beside the running program or where the install puts it;
// the program itself links no audio library, which keeps its start quick.

inline constexpr std::string_view kDefaultSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// Longer pieces are refused: the file would reach hundreds of megabytes.
inline constexpr int kMaxPreviewSeconds = 20 * 60;

// False when this build was made without FluidSynth or its synthesizer helper cannot be
// found.
bool AudioPreviewAvailable();

// True when the file starts like a soundfont (a RIFF "sfbk" chunk).
bool LooksLikeSoundFont(const std::string& fileName);

struct WavResult {
    Bytes wav;
    std::string error;  // empty on success
};

// Ticks a minute x 100 at the tempo in hundredths of a quarter note a minute (0: 120).
std::int64_t PreviewTickRate(int tempoHundredths);

// The message that refuses a piece longer than kMaxPreviewSeconds, or nothing.
std::optional<std::string> PreviewLengthError(const EventList& events, int tempoHundredths);

// Plays the events at the tempo in hundredths of a quarter note a minute (0: 120, as
// players assume without a tempo; 96 ticks per quarter note) on channel 0 with General
// MIDI program 0..127, then lets the last notes ring out (at most a few seconds) before
// the file ends. Runs the synthesizer helper and waits for it.
WavResult SynthesiseWav(const EventList& events, int program, const std::string& soundFont,
                        int tempoHundredths = 0);

struct PlayOutcome {
    std::string error;      // empty on success
    bool noOutput = false;  // no sound output could be opened: nothing was played
};

// Plays the sound SynthesiseWav would make to the default sound output, through the
// helper, and waits until it has been heard; with `loop`, over and over. A SIGINT,
// SIGTERM or SIGHUP meanwhile stops the helper, which closes the output, and then ends
// the program by that signal as it would have ended it anyway: this does not return.
PlayOutcome PlaySound(const EventList& events, int program, const std::string& soundFont,
                      int tempoHundredths, bool loop);
