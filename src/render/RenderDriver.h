#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cmdfile/Parse.h"
#include "harmony/Spelling.h"
#include "render/BandTypes.h"
#include "render/RenderTypes.h"
#include "util/TextUtil.h"

class Random;

// Turning a parsed command file into the events of one MIDI track, in memory.

struct RenderedEvents {
    EventList events;
    int lastStrikeIndex = -1;  // number of notes of the piece minus 1
    // With +AutoMelody: one block per note-position line, everything of the melody file
    // after its header.
    std::string melodyFileText;
    // The song's later tempos: (tick, beats per minute x 100).
    std::vector<std::pair<std::int32_t, int>> tempoChanges;
    // The song's later time signatures: (tick, metre).
    std::vector<std::pair<std::int32_t, Metre>> metreChanges;
    // The song's keys where its sections change them: (tick, signature).
    std::vector<std::pair<std::int32_t, KeySignature>> keyChanges;
    // The other parts of a band render; empty otherwise.
    BandRender band;
    // With +ChordMarkers: the chord name of every strike as the file wrote it, by strike
    // index (empty for a strike without a chord). In a voiced mode without them: the
    // name each strike's chord is heard as, stacked on its root.
    std::vector<std::string> strikeNames;
};

// The chord of every strike in order, as an index into music.chords, or -1 when the
// list has run out. Chords are taken in order, one per "+"; a "#" after a rest strikes
// the chord before it again, so it repeats that chord's index.
std::vector<int> CompleteChordList(const MusicData& music);

// Strikes and releases every note with its voicing, offsets and velocities; no post-pass
// has run. Reads the derived settings of `file.params`; a strike without a chord (a "#"
// before any "+", or a list too short) stays silent. Humanisation and a random melody
// draw from `random`.
RenderedEvents BuildEvents(const ParsedFile& file, Random& random);

// The passes after the strikes, in their fixed order: pairing repair when random
// offsets are active, stagger or funk strum when the stagger value is not 0, the
// arpeggiator when its mode is not 0, and last the written-file rules.
void ApplyPostPasses(EventList& events, const Parameters& params);

// The most 4/4 bars a rendered piece may have. A delta between two events carries at most
// 2^28 - 1 ticks, so the piece must end, with room for the passes that move notes later,
// before that tick: then every event is written where it belongs, never moved to fit.
inline constexpr int kMaxPieceBars = 699000;
// The same limit as a tick, which holds in every metre.
inline constexpr std::int64_t kMaxPieceEndTick = std::int64_t{kMaxPieceBars} * kTicksPerBar;

// The most whole bars of the file's metre that end by kMaxPieceEndTick.
int MaxPieceBars(const Parameters& params);

// Nothing, or the failure for a piece whose music ends after kMaxPieceEndTick, naming the
// bar count of its own metre: checked before rendering, so that no tick is computed
// beyond what a MIDI file can hold.
std::optional<Failure> CheckPieceLength(const ParsedFile& file);

// The bar the piece starts in: 1 when a start offset without trim may move the first
// note earlier, else 0.
int PieceStartBar(const Parameters& params);

// BuildEvents followed by ApplyPostPasses and the swing: the list exactly as it is
// written. With a part of the band on, the band's render (render/Band.h).
RenderedEvents RenderEvents(const ParsedFile& file, Random& random);

// The whole MIDI file of the events and the file's track name; format 1 with a track per
// part for a band render.
Bytes EncodeRender(const RenderedEvents& rendered, const Parameters& params);

// Lowers a key by octaves while it lies above the register's C plus the transpose
// threshold, or above 127.
int FoldKey(int key, const Parameters& params);
