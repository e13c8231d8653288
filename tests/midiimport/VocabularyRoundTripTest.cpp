/*
 * Renders every chord type on three roots, one chord a bar, imports the MIDI file with -m, and
 * renders the import again. For each chord the import names exactly as written, the keys struck at
 * its tick must be the same in both MIDI files. At least 150 chords must come back named that way.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ImportedChordNames.h"
#include "TestSupport.h"
#include "cmdfile/Grid.h"
#include "harmony/ChordTypes.h"
#include "midiimport/MidiReader.h"

using namespace testsupport;

namespace {

// The keys struck at each tick of a written MIDI file.
std::map<std::uint32_t, std::set<int>> KeysByTick(const std::string& fileName) {
    // Only starts are kept, grouped by tick. A refused file fails the test and returns an empty
    // map, which the later size checks catch.
    const std::string bytes = ReadFile(fileName);
    const std::vector<std::uint8_t> midi(bytes.begin(), bytes.end());
    std::ostringstream console;
    const std::optional<std::vector<MidiNoteEvent>> events = ReadMidiNotes(midi, console);
    EXPECT_TRUE(events.has_value()) << fileName;
    std::map<std::uint32_t, std::set<int>> keys;
    if (!events) return keys;
    for (const MidiNoteEvent& event : *events) {
        if (event.start) keys[event.tick].insert(event.note);
    }
    return keys;
}

}  // namespace

// Render, import with -m, render again: every chord the import names by its own type
// sounds the same keys the second time.
TEST(VocabularyRoundTrip, EveryTypeNamedByItselfPlaysTheSameKeysAgain) {
    std::vector<std::string> written;
    for (const char* root : {"C", "D", "Bb"}) {
        for (const ChordTypeRow& type : kChordTypes) {
            written.push_back(std::string(root).append(type.spelling));
        }
    }
    // A velocity setting, then for each chord a ruler, a strike over the whole bar and the chord
    // name.
    std::string text = "+Velocity = 90\n\n";
    for (const std::string& chord : written) {
        text += std::string(kRuler) + "\n+###############################\n" + chord + "\n";
    }
    TempDir dir;
    WriteFile(dir.File("every.txt"), text);
    ASSERT_EQ(RunVorlax({"every.txt", "every.mid"}, dir.path().string()).out, "");
    ASSERT_EQ(RunVorlax({"-m", "every.mid", "back.txt"}, dir.path().string()).out, "");
    ASSERT_EQ(RunVorlax({"back.txt", "back.mid"}, dir.path().string()).out, "");

    const std::vector<std::string> named = ChordNamesOf(ReadFile(dir.File("back.txt")));
    ASSERT_EQ(named.size(), written.size());
    const auto before = KeysByTick(dir.File("every.mid"));
    const auto after = KeysByTick(dir.File("back.mid"));
    // One chord a bar gives one distinct start tick per chord, so both maps pair with written by
    // position.
    ASSERT_EQ(before.size(), written.size());
    ASSERT_EQ(after.size(), written.size());
    std::size_t same = 0;
    auto first = before.begin();
    auto second = after.begin();
    for (std::size_t i = 0; i < written.size(); ++i, ++first, ++second) {
        // A chord the import named differently is not compared.
        if (named[i] != written[i]) continue;
        ++same;
        EXPECT_EQ(first->second, second->second) << written[i];
    }
    EXPECT_GE(same, 3 * 50u);
}
