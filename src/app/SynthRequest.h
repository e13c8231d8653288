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

struct SynthRequest {
    EventList events;
    int program = 0;
    int tempoHundredths = 0;  // 0: the default tempo
    std::string soundFont;
};

Bytes EncodeSynthRequest(const EventList& events, int program, int tempoHundredths,
                         const std::string& soundFont);

// Nothing when the bytes are not exactly one request.
std::optional<SynthRequest> DecodeSynthRequest(std::span<const std::uint8_t> bytes);
