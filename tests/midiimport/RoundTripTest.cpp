/*
 * Renders each example command file that plays plain chords to MIDI, imports the result with -m,
 * and checks that the imported chord names match the original strike by strike. Strikes are read
 * from the parsed grids as column spans. A strike held past the end of an imported line is
 * expected to appear again at the start of the next line.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "app/Commands.h"
#include "cmdfile/Parse.h"
#include "midiimport/ChordImport.h"
#include "util/Random.h"

using namespace testsupport;

namespace {

// A strike's columns, start included and end excluded, counted from the first grid column, with
// the chord named as -m names it.
struct StruckChord {
    std::int64_t startColumn = 0;
    std::int64_t endColumn = 0;
    std::string name;
};

// The name -m gives a chord: flat root, no "maj".
std::string PlainName(const std::string& chord) {
    const std::optional<ParsedChord> parsed = ParseChordName(chord, "3");
    if (!parsed) return "invalid " + chord;
    const std::string suffix(parsed->type->spelling);
    return std::string(FlatNameOfPitchClass(parsed->rootNote % 12)) + suffix;
}

// Columns are counted across blocks that have a strike line, each block adding kColumnsPerBar per
// bar. Each '+' begins a strike that runs through the '#' after it and takes the next chord of
// file.music.chords in turn.
std::vector<StruckChord> StrikesOf(const ParsedFile& file) {
    std::vector<StruckChord> strikes;
    std::int64_t lineStart = 0;
    std::size_t chord = 0;
    for (const MusicBlock& block : file.music.blocks) {
        if (block.noteLine == 0) continue;
        const std::string& notes = block.strikes;
        for (std::size_t column = 0; column < notes.size(); ++column) {
            if (notes[column] != '+') continue;
            std::size_t end = column + 1;
            while (end < notes.size() && notes[end] == '#') ++end;
            strikes.push_back({lineStart + static_cast<std::int64_t>(column),
                               lineStart + static_cast<std::int64_t>(end),
                               PlainName(file.music.chords.at(chord++).name)});
        }
        lineStart += kColumnsPerBar * block.bars;
    }
    return strikes;
}

// The chords of the strikes in order; a strike held across the end of a line of the
// given width is struck again where the next line starts.
std::vector<std::string> ChordsAsImported(const std::vector<StruckChord>& strikes, int width) {
    std::vector<std::string> chords;
    for (const StruckChord& strike : strikes) {
        chords.push_back(strike.name);
        for (std::int64_t line = strike.startColumn / width + 1; line * width < strike.endColumn;
             ++line) {
            chords.push_back(strike.name);
        }
    }
    return chords;
}

// True only when every listed setting is off: arpeggiator, melody, stagger, strum, offsets, root
// only, random replacement and band. An example using any of them is skipped.
bool PlaysPlainChords(const ParsedFile& file) {
    const Parameters& p = file.params;
    return p.Arpeggiator == 0 && !p.AutoMelody && !p.AllMelodyNotes && p.NoteStagger == 0 &&
           !p.funkStrumOn && !p.startOffsetActive && !p.endOffsetActive && !p.RootNoteOnly &&
           file.params.RandomChordReplacementKey.empty() && !p.bandOn;
}

}  // namespace

TEST(RoundTrip, RenderedExamplesComeBackStrikeByStrike) {
    int examplesTried = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(VORLAX_SOURCE_DIR) + "/examples")) {
        if (entry.path().extension() != ".txt") continue;
        const std::string name = entry.path().filename().string();
        Random random(1);
        const Expected<ParsedFile> original = LoadCommandFile(entry.path().string(), {}, random);
        if (!original || !PlaysPlainChords(*original)) continue;
        // Counted so that the final check fails if no example qualified.
        ++examplesTried;

        // Run as a user would, on a copy, since a render may write beside its input.
        TempDir dir;
        std::filesystem::copy_file(entry.path(), dir.File(name));
        const auto render = RunVorlax({name, "song.mid"}, dir.path().string());
        ASSERT_EQ(render.out, "") << name;
        const auto import = RunVorlax({"-m", "song.mid", "back.txt"}, dir.path().string());
        ASSERT_EQ(import.out, "") << name;

        const Expected<ParsedFile> imported = LoadCommandFile(dir.File("back.txt"), {}, random);
        ASSERT_TRUE(imported) << name << ": " << imported.error().text;
        const std::vector<StruckChord> strikes = StrikesOf(*original);
        ASSERT_FALSE(strikes.empty()) << name;
        // The imported line width is derived from where the last original strike ends.
        const int width = RulerWidth(strikes.back().endColumn);
        std::vector<std::string> importedChords;
        for (const StruckChord& strike : StrikesOf(*imported))
            importedChords.push_back(strike.name);
        EXPECT_EQ(importedChords, ChordsAsImported(strikes, width)) << name;
    }
    EXPECT_GT(examplesTried, 0);
}
