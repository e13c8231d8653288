#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/AudioPreview.h"
#include "midiimport/MidiImport.h"
#include "util/Status.h"

class Random;

// Seeing and hearing a take: the piano-roll picture (--roll FILE.svg, on a render and on
// -m) and the audio preview (a render's output ending in ".wav", or --wav FILE, with
// --soundfont FILE). Every check that can refuse runs before the first file is written;
// each output is written whole or not at all.

struct PreviewOptions {
    std::string rollFile;               // empty: no picture
    std::string scoreFile;              // --score: a MusicXML score; empty for none
    std::vector<std::string> wavFiles;  // --wav, in the order given
    std::string soundFont = std::string(kDefaultSoundFont);
    bool soundFontGiven = false;
};

// True when the name ends in ".wav" in any case: a render then writes sound, not MIDI.
bool IsWavName(const std::string& fileName);

// vorlax <in> <out>: a render to `outputName` (a MIDI file, or by its name a WAV file or
// a MusicXML score) with the previews asked for.
std::optional<Failure> RenderWithPreview(const std::string& inputName,
                                         const std::string& outputName, bool overwrite,
                                         const PreviewOptions& preview, Random& random);

// vorlax <in> --play: the render heard through the default sound output, with the sound
// of the WAV preview (--soundfont applies), and nothing written; with `loop`, until
// Ctrl-C. A stop by a signal ends the program once the sound output is closed.
std::optional<Failure> PlayRender(const std::string& inputName, const PreviewOptions& preview,
                                  bool loop, Random& random);

// -m with the piano roll of the MIDI file read and the chords found, when asked for.
std::optional<Failure> ImportWithPreview(const std::string& midiName, const std::string& outputName,
                                         bool append, const ImportOptions& options,
                                         const PreviewOptions& preview, Random& random);
