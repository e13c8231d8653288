#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/Metre.h"
#include "render/RenderTypes.h"

// A piano-roll picture of a piece as SVG text: one row per key over the range the piece
// uses with a keyboard at the left, bars and beats as vertical lines, each note a
// rectangle shaded by its velocity, the chord names above their strikes, melody notes in
// a colour of their own. Long pieces wrap into systems of a few bars, like a score.
// Nothing here touches the disk.

// The part of a band a note belongs to, by its channel; each has its own colour, and
// the drums are drawn as a lane of hits under the keys.
enum class RollPart : std::uint8_t { Chords, Bass, Melody, Drums };

// One sounding note, in ticks at 96 per quarter note.
struct RollNote {
    int startTick = 0;
    int endTick = 0;  // after startTick
    int key = 0;      // 0..127
    int velocity = 0;
    bool melody = false;
    RollPart part = RollPart::Chords;

    bool operator==(const RollNote&) const = default;
};

// A chord name written above the strike at `tick`.
struct RollChord {
    int tick = 0;
    std::string name;

    bool operator==(const RollChord&) const = default;
};

// A mark of the song's form above the bars: a section's name where a pass of it starts,
// an ending's number ("1."), and repeat signs around a section played twice running (the
// closing sign stands at the bar line the repeat goes back from).
enum class RollMarkKind : std::uint8_t { Section, Ending, RepeatStart, RepeatEnd };

struct RollMark {
    int tick = 0;
    RollMarkKind kind = RollMarkKind::Section;
    std::string text;

    bool operator==(const RollMark&) const = default;
};

// A metre that takes over at a bar line of the one before it.
struct RollMetreChange {
    int tick = 0;
    Metre metre;

    bool operator==(const RollMetreChange&) const = default;
};

struct RollPicture {
    std::string title;  // any bytes: what is not printable UTF-8 is replaced
    std::vector<RollNote> notes;
    std::vector<RollChord> chords;     // in time order
    Metre metre = {};                  // where the bar and beat lines fall
    std::vector<RollMark> marks = {};  // in time order
    // The piece's own length in bars, when it is known apart from the notes (a render
    // that starts one bar late for its early notes draws that bar but does not count it);
    // 0: the bars the notes reach.
    int musicBars = 0;
    // Where the metre changes after `metre`, in time order: each bar's lines and number
    // follow the metre in force at its start.
    std::vector<RollMetreChange> metreChanges = {};
};

// Every note-on paired with the first later note-off of its key on its channel (a note-on
// of velocity 0 counts as one); a note never released ends at the last event.
// `melodyStrikes[i]` marks the strikes whose notes are melody; a band's parts are told
// by their channels (2 bass, 3 melody, 10 drums). Notes come out in the order they start.
std::vector<RollNote> PairRollNotes(const EventList& events,
                                    const std::vector<bool>& melodyStrikes);

// --- geometry, shared by the drawing and its tests (pixels at scale 1)

struct RollLayout {
    int lowKey = 0;   // bottom row
    int highKey = 0;  // top row
    int bars = 1;
    int barsPerSystem = 4;
    int ticksPerBar = kTicksPerBar;  // of the picture's first metre
    int ticksPerBeat = kTicksPerQuarter;
    // Where each bar starts, then where the last one ends (bars + 1 ticks), and the beat
    // of each bar: bars of a piece whose metre changes differ in length.
    std::vector<int> barTicks;
    std::vector<int> beatTicks;
    int systems = 1;
    // The systems drawn: all of them, or one page's (see DrawPianoRollPages).
    int firstSystem = 0;
    int pageSystems = 1;
    double drumLane = 0;  // the height of the lane of drum hits under the keys; 0 for none
    double rowHeight = 10;
    double width = 0;
    double height = 0;  // of the page
};

inline constexpr double kRollMargin = 16;
inline constexpr double kRollHeaderHeight = 44;  // title and legend
inline constexpr double kRollKeyboardWidth = 44;
inline constexpr double kRollBarWidth = 240;    // of a 4/4 bar: time keeps one scale
inline constexpr double kRollLanesHeight = 46;  // bar numbers and chord names, per system
inline constexpr double kRollSystemGap = 26;
inline constexpr double kRollDrumLaneHeight = 14;

// Key range, bar count and the size of the picture.
RollLayout LayOutRoll(const RollPicture& picture);

struct RollBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;  // of the page
};

// Where a stretch of one key's row within one system lies; `tick` and `endTick` must fall
// in the same system.
RollBox RollNoteBox(const RollLayout& layout, int key, int tick, int endTick);

// The bar (from 0) and the system that hold a tick, and the left edge of the roll area.
int BarOfTick(const RollLayout& layout, int tick);
int SystemOfTick(const RollLayout& layout, int tick);
double RollLeft();

// A picture of a longer piece shows its first bars and says so: beyond them it would
// grow to hundreds of megabytes.
inline constexpr int kMaxRollBars = 2048;

// The whole picture in one file. Each note is one rect of class "note"; a note that runs
// on into the next system continues there as a rect of class "note tied".
std::string DrawPianoRoll(const RollPicture& picture);

// A picture taller than this many systems (64 bars of 4/4) is drawn as pages: headless
// Chromium drew nothing of 1,000 bars in one picture (96,000 pixels tall) in eleven
// minutes, and draws each page of them in seconds.
inline constexpr int kRollSystemsPerPage = 16;

// The picture as pages of kRollSystemsPerPage systems, each a whole SVG file with the
// header (which then says "page N of M"), the same keyboard and scale, and bar numbers
// that run on; a note held into the next page continues there as a tied one. A piece of
// up to kRollSystemsPerPage systems is one page, the same as DrawPianoRoll draws it.
std::vector<std::string> DrawPianoRollPages(const RollPicture& picture);

// The key's name with its octave, 60 being "C3".
std::string NoteNameWithOctave(int key);
