#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/Metre.h"
#include "midiimport/HarmonyAnalysis.h"
#include "util/Status.h"

class Random;

// The chords of a MIDI file as command-file music, from the file's bytes; nothing here
// touches the disk. A format 0 file of one part whose notes group into chords the
// program can name is written as it always was. Everything else (several tracks or
// channels, notes that group into no named chord, or --analyse) goes through the
// harmony analysis and is written bar for bar with the file: bar 1 is the file's bar 1,
// silent bars stay, and a comment names the bars of each block.

struct ImportOptions {
    std::vector<int> tracks;    // track chunks counted from 1; empty: all
    std::vector<int> channels;  // MIDI channels 1..16; empty: all (10 is never read)
    bool analyse = false;       // harmony analysis for any file
    bool verbose = false;       // list every approximated chord
};

// A chord the import wrote, where it is struck.
struct ImportedChord {
    std::uint32_t tick = 0;  // at 96 ticks per quarter note
    std::string name;

    bool operator==(const ImportedChord&) const = default;
};

struct ImportOutcome {
    Status code = kStatusOk;
    std::string failure;  // the whole message when `code` is not 0
    std::vector<std::string> music;
    // The file's first track name, made safe for a +TrackName line; empty: none. Only
    // imports through the analysis name the track.
    std::string trackName;
    std::vector<ImportedChord> chords;  // in time order
    std::string console;                // for standard output
    std::string diagnostics;            // for standard error, once the music is written
    // The file's first time signature, when a command file can hold it (else 4/4), and
    // its first tempo in hundredths of a beat per minute (0: none, 120, or none in
    // 20..400).
    Metre metre;
    int tempoHundredths = 0;
    // Whether the music was found by the harmony analysis: what --analyse would give too.
    bool analysed = false;
};

inline constexpr std::string_view kFormat2Text =
    "MIDI file invalid for this operation. Format 2 files (a series of independent "
    "patterns) cannot be read: export the song as a format 1 or format 0 file.";

ImportOutcome ImportMidi(std::span<const std::uint8_t> file, const ImportOptions& options);

// Where a MIDI file's notes are, for the note after "No chords found" when --tracks or
// --channels left them out: "notes are on channel 2 in track 2 (340), channel 10 in track 3
// (96)". Empty when the file holds no notes or cannot be read.
std::string WhereNotesAre(std::span<const std::uint8_t> file);

// The command file -m writes: for an existing output, its lines before its music (all of
// them when its parse stops before the first ruler), its +TimeSignature set to the
// music's metre when that is not 4/4, then the imported music; for a new one, a
// +TrackName line when the import named the track, +TimeSignature when the metre is not
// 4/4 and +Tempo when the file gave one other than 120, then the music.
std::vector<std::string> PlaceImportedMusic(const ImportOutcome& outcome,
                                            std::optional<std::vector<std::string>> existing,
                                            Random& random);

// The music of analysed chord spans: blocks of four bars from bar 1, each after a
// comment "# bars 1-4", a chord struck where it starts and held with "#" until the next
// chord or a rest, struck again at the start of a block it sounds into. A block without
// a chord cannot be written as music and is named in its comment alone.
std::vector<std::string> LayOutBars(const std::vector<ChordSpan>& spans, const Metre& metre = {});

// A track name as one +TrackName value: control characters, "=" and comment marks
// dropped, blanks collapsed, text that is not UTF-8 read as Latin-1.
std::string SafeTrackName(std::string_view name);
