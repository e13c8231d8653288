#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "render/RenderTypes.h"
#include "util/TextUtil.h"

// What the program hands the synthesizer helper (vorlax-synth) on its standard input.
// Each field travels on its own, little-endian, so the layout of NoteEvent in memory
// never becomes part of the conversation.
//
// The helper answers on its standard output and by its exit status: kSynthDone and the
// whole WAV file, or kSynthRefused and one message for the user. Anything else (a
// crash, another status) means it failed while playing.

inline constexpr int kSynthDone = 0;
inline constexpr int kSynthRefused = 1;
// Played aloud: no sound output could be opened (and nothing is written).
inline constexpr int kSynthNoOutput = 3;

// What the helper does with the piece: answer with the WAV file, or play it to the
// default sound output once, or over and over until it is stopped by SIGINT or SIGTERM
// (answering nothing when it is done).
enum class SynthMode : std::uint8_t { Wav = 0, PlayOnce = 1, PlayLoop = 2 };

struct SynthRequest {
    EventList events;
    int program = 0;
    int tempoHundredths = 0;  // 0: the default tempo
    std::string soundFont;
    SynthMode mode = SynthMode::Wav;
};

Bytes EncodeSynthRequest(const EventList& events, int program, int tempoHundredths,
                         const std::string& soundFont, SynthMode mode = SynthMode::Wav);

// Nothing when the bytes are not exactly one request.
std::optional<SynthRequest> DecodeSynthRequest(std::span<const std::uint8_t> bytes);
