#pragma once

#include <optional>
#include <unordered_map>

#include <string>
#include <vector>

#include "cmdfile/CommandFile.h"
#include "render/Humanisation.h"
#include "render/RenderTypes.h"
#include "util/TextUtil.h"

// Turning a parsed command file into the events of one MIDI track. Nothing here touches
// the disk: CommandFile::CreateMidiFile writes what RenderMidiBytes returns.

struct RenderedEvents {
    EventList events;
    int lastStrikeIndex = -1;  // number of notes of the piece minus 1
    // With +AutoMelody: one block per note-position line, everything of the melody file
    // after its header.
    std::string melodyFileText;
};

// Both walks over the note-position lines: the first counts the notes and completes the
// chord list (a "#" after a rest repeats the chord before it), the second strikes and
// releases every note with its voicing, offsets and velocities. No post-pass has run.
// Reads only the settings a successful parse leaves; hand-built music is safe too: a
// strike without a chord (a "#" before any "+", or a list too short) stays silent.
RenderedEvents BuildEvents(const CommandFile& file);

// The passes after the strikes, in their fixed order: pairing repair when random
// offsets are active, stagger or funk strum when the stagger value is not 0, the
// arpeggiator when its mode is not 0, and last the written-file rules.
void ApplyPostPasses(EventList& events, const Parameters& params);

// BuildEvents followed by ApplyPostPasses: the list exactly as it is written.
RenderedEvents RenderEvents(const CommandFile& file);

// The whole MIDI file of a parsed command file, built in memory.
Bytes RenderMidiBytes(const CommandFile& file);

// --- for the strike branches

// Lowers a key by octaves while it lies above the register's C plus the transpose
// threshold, or above 127.
int FoldKey(int key, const Parameters& params);

// What every strike branch reads and appends to during the second walk.
// A chord name read once per render: the same few names come back at every strike.
struct ReadChord {
    ParsedChord chord;
    std::vector<int> intervals;
};

struct StrikeContext {
    const CommandFile& file;
    const Parameters& params;
    Humaniser humaniser;
    EventList events;
    MelodyRecord melodyRecord;
    int lastMelodyKey = 0;       // the release of a melody note sounds this key
    std::string melodyFileText;  // the blocks of the lines walked so far
    std::unordered_map<std::string, std::optional<ReadChord>> chordCache;
};

// One moment of a note: its strike (sounding goes from false to true) or its release
// (true to false).
struct StrikeMoment {
    int melodyValue = -1;  // an explicit "M:" value, or below 0 for none
    int strikeIndex = 0;
    bool isStrike = true;
    int tick = 0;
    const std::string* chordName = nullptr;
    const ParsedChord* chord = nullptr;
    const std::vector<int>* intervals = nullptr;
    int root = 0;  // already folded
};

// Appends the events of one strike or release of `chordName` at `tick` and flips
// `sounding`. A chord name that cannot be read sounds nothing.
void RenderStrike(StrikeContext& context, int melodyValue, int strikeIndex,
                  const std::string& chordName, bool& sounding, int tick);
