/*
 * Runs the arpeggiator over a wide grid of settings and checks that each result obeys the rules of
 * a written note track. The first test feeds hand-built strikes from Progression straight into
 * Arpeggiate. The other two build command-file lines, with ChordFile or inline melody lines, and
 * pass them to CheckRender. CheckRender parses and builds the events, arpeggiates them by hand,
 * then renders the file's bytes and compares the two. BrokenWrittenFileRule is the shared checker,
 * and each ASSERT_EQ stops a loop at the first failing setting and prints that setting.
 */
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "cmdfile/Parse.h"
#include "cmdfile/ParseSupport.h"
#include "render/Arpeggiator.h"
#include "render/RenderDriver.h"
#include "render/RenderTestSupport.h"
#include "util/Random.h"

namespace {

// Every rule a written track must obey; an empty answer means the list is fit to write.
std::string BrokenWrittenFileRule(const EventList& events) {
    // Whether a note-on is open for each key; the key range check runs before this array is read
    // with e.key.
    std::array<bool, 128> sounding{};
    // Starts at 0, but a negative first tick is still reported, because the negative check comes
    // first.
    std::int32_t previousTick = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const NoteEvent& e = events[i];
        std::ostringstream where;
        where << "event " << i << " (tick " << e.tick << ", key " << int(e.key) << "): ";
        if (e.tick < 0) return where.str() + "negative tick";
        if (e.tick < previousTick) return where.str() + "tick decreases";
        previousTick = e.tick;
        if (e.key > 127) return where.str() + "key out of range";
        // Only the high nibble is compared, so note messages on any channel pass.
        const bool on = (e.status & 0xF0) == kNoteOn;
        if (!on && (e.status & 0xF0) != kNoteOff) return where.str() + "not a note message";
        if (on && (e.velocity < 1 || e.velocity > 127)) return where.str() + "bad velocity";
        // A note-on for a key already sounding reads "struck twice", and a note-off for a silent
        // key reads "ends nothing"; an On and Off of one key at the same tick passes in that order
        // but fails the other way round.
        if (on == sounding[e.key]) return where.str() + (on ? "struck twice" : "ends nothing");
        sounding[e.key] = on;
    }
    // After the last event, the lowest key still open is reported.
    for (int key = 0; key < 128; ++key) {
        if (sounding[static_cast<std::size_t>(key)]) {
            return "key " + std::to_string(key) + " left sounding";
        }
    }
    return "";
}

// Lists every note-on of the strike at `from` before any note-off at `to`, all tagged with the
// strike index and velocity 90.
void AppendStrike(EventList& events, const std::vector<int>& keys, int from, int to, int strike) {
    for (int key : keys) {
        events.push_back({from, strike, static_cast<std::uint8_t>(key), kNoteOn, 90});
    }
    for (int key : keys) {
        events.push_back({to, strike, static_cast<std::uint8_t>(key), kNoteOff, 90});
    }
}

// Chords near both ends of the key range, struck back to back with lengths from shorter
// than a step to several bars, so octave passes leave the range and keys come back while
// still sounding.
EventList Progression(int noteCount) {
    // Low, middle and high six-note chords, cycled by strike index with i % 3.
    const std::vector<std::vector<int>> chords = {
        {2, 5, 9, 14, 17, 21}, {60, 64, 67, 70, 74, 77}, {108, 112, 115, 118, 122, 126}};
    // One length per strike: 12 is no longer than either step size tested and shorter than the 48
    // step, while 1152 spans 24 steps of 48.
    const int lengths[] = {12, 192, 396, 36, 1152, 48};
    EventList events;
    int tick = 0;
    for (int i = 0; i < 6; ++i) {
        const std::vector<int>& full = chords[static_cast<std::size_t>(i % 3)];
        // Takes the first noteCount keys of the chord, so noteCount must lie in 1..6.
        const std::vector<int> keys(full.begin(), full.begin() + noteCount);
        AppendStrike(events, keys, tick, tick + lengths[i], i);
        // The next strike starts on the tick where this one ends, so its note-ons meet the
        // previous note-offs at the same tick.
        tick += lengths[i];
    }
    return events;
}

// 13 modes × 2 gates × 13 octave settings × 2 step sizes × 6 note counts gives 4056 runs.
TEST(ArpeggiateProperty, LeavesAListFitToWriteUnderEverySetting) {
    for (int mode = 1; mode <= 13; ++mode) {
        // A gate of 0.01 makes near-zero-length notes, and 2.0 makes each note outlast the next
        // step.
        for (const float gate : {0.01f, 2.0f}) {
            for (int octaveSteps = -6; octaveSteps <= 6; ++octaveSteps) {
                for (const int stepTicks : {12, 48}) {
                    for (int noteCount = 1; noteCount <= 6; ++noteCount) {
                        EventList events = Progression(noteCount);
                        // Arguments are, in order, mode, step ticks, gate and octave steps.
                        Arpeggiate(events, {mode, stepTicks, gate, octaveSteps});
                        ASSERT_EQ(BrokenWrittenFileRule(events), "")
                            << "mode " << mode << ", gate " << gate << ", octave steps "
                            << octaveSteps << ", step " << stepTicks << ", " << noteCount
                            << " notes";
                    }
                }
            }
        }
    }
}

// Held as a std::string so two copies can be joined with + when the blocks are built.
const std::string kRulerLine(kRuler);
// Short notes, notes that run into each other, rests and "#" after rests; 11 strikes.
const std::vector<std::string> kNoteLines = {"+###+#+ +###############  ##+#######",
                                             "+#++ ++#+   +###############++"};

// A command file whose strikes sound `noteCount` distinct keys each (one with the root
// alone, six with the bass note under a ninth chord), in a low or high register so that
// octave passes leave the MIDI range.
std::vector<std::string> ChordFile(int noteCount, const std::string& reg,
                                   const std::vector<std::string>& settings) {
    // Indexed by noteCount - 1, so only counts 1..6 are valid; counts 1 and 3 use the bare root
    // name, and count 1 is cut to the root by RootNoteOnly.
    static const char* const kSuffixes[] = {"", "5", "", "7", "9", "9"};
    const std::string suffix = kSuffixes[noteCount - 1];
    std::vector<std::string> lines = settings;
    lines.push_back("+OctaveRegister = " + reg);
    if (noteCount == 1) lines.push_back("+RootNoteOnly = 1");
    if (noteCount == 6) lines.push_back("+BassNote = 1");
    const char* const roots[] = {"C", "Bb", "E", "G", "F#", "Ab"};
    // Root names keep cycling from the first note line into the second instead of restarting.
    int root = 0;
    for (const std::string& noteLine : kNoteLines) {
        std::string chords;
        for (char c : noteLine) {
            // One chord name per '+', so each chord line names exactly as many chords as its note
            // line strikes.
            if (c != '+') continue;
            if (!chords.empty()) chords += ", ";
            chords += roots[root++ % 6] + suffix;
        }
        // Each block is a double ruler, the note line and its chord line, appended after the
        // settings.
        lines.insert(lines.end(), {kRulerLine + kRulerLine, noteLine, chords});
    }
    return lines;
}

// Checks the arpeggiator's own result on the rendered strikes, before the last pass that
// enforces the rules on any list, and that the file then holds exactly those notes.
std::string CheckRender(const std::vector<std::string>& lines) {
    // A file the parser rejects fails with the parser's own text instead of being rendered.
    const parsetest::Parsed file = parsetest::Parse(lines);
    if (file.status != 0) return "refused: " + file.statusText;
    Random random(11);
    // The event list as built before any arpeggiation; the arpeggiator is then applied by hand
    // with the parsed parameters.
    EventList events = BuildEvents(file, random).events;
    const Parameters& p = file.params;
    Arpeggiate(events, {p.Arpeggiator, p.arpStepTicks, p.arpGate, p.ArpOctaveSteps});
    const std::string arpeggiated = BrokenWrittenFileRule(events);
    if (!arpeggiated.empty()) return "arpeggiator: " + arpeggiated;
    // Seeded like `random`, so the full render can repeat the events built above; the final
    // comparison relies on that.
    Random again(11);
    std::vector<rendertest::Row> notes;
    // CheckWrittenFile checks the rendered bytes and fills `notes` with the rows it read.
    const std::string written =
        rendertest::CheckWrittenFile(rendertest::RenderBytes(file, again), &notes);
    if (!written.empty()) return "written file: " + written;
    // A list that already obeys the rules is written as it is.
    return notes == rendertest::Rows(events) ? "" : "written notes differ from the arpeggio";
}

// Gate is given in percent here, so 1 and 200 match the 0.01 and 2.0 gates of the direct test;
// velocity variation 127 pushes velocities toward their limits.
std::vector<std::string> ArpSettingsLines(int mode, int gatePercent, int octaveSteps) {
    return {"+Arpeggiator = " + std::to_string(mode),
            "+ArpGatePercent = " + std::to_string(gatePercent),
            "+ArpOctaveSteps = " + std::to_string(octaveSteps), "+ArpTime = 16",
            "+RandVelVariation = 127"};
}

// 13 modes × 2 gates × 13 octave settings × 6 note counts × 2 registers gives 4056 rendered files.
TEST(ArpeggiatedRenderProperty, WritesAFileThatObeysEveryRule) {
    for (int mode = 1; mode <= 13; ++mode) {
        for (const int gate : {1, 200}) {
            for (int octaveSteps = -6; octaveSteps <= 6; ++octaveSteps) {
                for (int noteCount = 1; noteCount <= 6; ++noteCount) {
                    for (const char* reg : {"0", "7"}) {
                        ASSERT_EQ(CheckRender(ChordFile(noteCount, reg,
                                                        ArpSettingsLines(mode, gate, octaveSteps))),
                                  "")
                            << "mode " << mode << ", gate " << gate << ", octave steps "
                            << octaveSteps << ", " << noteCount << " notes, register " << reg;
                    }
                }
            }
        }
    }
}

// Joins roots with ", ", each followed by the suffix; for example {"C", "Bb"} with "7" gives "C7,
// Bb7".
std::string Chords(const std::vector<std::string>& roots, const std::string& suffix) {
    std::string list;
    for (const std::string& root : roots) list += (list.empty() ? "" : ", ") + root + suffix;
    return list;
}

TEST(ArpeggiatedRenderProperty, HoldsForMelodyNotesToo) {
    // Three ways of adding melody notes, each run over the same arpeggiator grid.
    const struct {
        const char* what;
        std::vector<std::string> settings;
        const char* suffix;
    } melodies[] = {
        {"random melody", {"+AutoMelody = 1"}, "m9"},
        {"all melody notes", {"+AllMelodyNotes = 1"}, "m9"},
        {"written values out of range", {}, "7"},
    };
    for (const auto& melody : melodies) {
        for (int mode = 1; mode <= 13; ++mode) {
            for (const int gate : {1, 200}) {
                for (int octaveSteps = -6; octaveSteps <= 6; ++octaveSteps) {
                    std::vector<std::string> lines = ArpSettingsLines(mode, gate, octaveSteps);
                    lines.insert(lines.end(), melody.settings.begin(), melody.settings.end());
                    // The note line has six '+' strikes, matched by the six chord names; the
                    // settings lines come first, then the register, ruler, notes, chords and
                    // melody line.
                    lines.insert(lines.end(),
                                 {"+OctaveRegister = 6", kRulerLine, "+###+#+ ++  ##+##",
                                  Chords({"C", "Bb", "E", "G", "F#", "Ab"}, melody.suffix),
                                  "M: 200, 0, -1, 67, 5, 14"});
                    ASSERT_EQ(CheckRender(lines), "")
                        << melody.what << ", mode " << mode << ", gate " << gate
                        << ", octave steps " << octaveSteps;
                }
            }
        }
    }
}

}  // namespace
