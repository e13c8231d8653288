#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ImportedChordNames.h"
#include "TestSupport.h"
#include "cmdfile/Grid.h"
#include "harmony/ChordTypes.h"
#include "harmony/Voicing.h"
#include "midiimport/ChordImport.h"

using namespace testsupport;

namespace {

std::string OneChordABar(const std::string& settings, const std::vector<std::string>& chords) {
    std::string text = settings + "\n\n";
    for (const std::string& chord : chords) {
        text += std::string(kRuler) + "\n+###############################\n" + chord + "\n";
    }
    return text;
}

struct ReadBack {
    std::vector<std::string> names;
    bool hasMarker = false;
};

// Renders the chords one a bar and reads the MIDI file back with -m.
ReadBack RenderAndRead(const std::string& settings, const std::vector<std::string>& chords) {
    TempDir dir;
    WriteFile(dir.File("in.txt"), OneChordABar(settings, chords));
    EXPECT_EQ(RunVorlax({"in.txt", "in.mid"}, dir.path().string()).out, "") << settings;
    EXPECT_EQ(RunVorlax({"-m", "in.mid", "back.txt"}, dir.path().string()).out, "") << settings;
    ReadBack back;
    back.names = ChordNamesOf(ReadFile(dir.File("back.txt")));
    // A marker meta event: FF 06.
    back.hasMarker = ReadFile(dir.File("in.mid")).find("\xFF\x06") != std::string::npos;
    return back;
}

std::vector<std::string> EveryTypeOnThreeRoots() {
    std::vector<std::string> chords;
    for (const char* root : {"C", "D", "Bb"}) {
        for (const ChordTypeRow& type : kChordTypes)
            chords.push_back(root + std::string(type.spelling));
    }
    return chords;
}

}  // namespace

// However a mode lays a chord out, -m names it as it names the root mode's render of it,
// including the chords it reads as others (C6 as Am7).
TEST(VoicingRoundTrip, EveryModeReadsBackAsTheRootMode) {
    const std::vector<std::string> chords = EveryTypeOnThreeRoots();
    for (const char* extra : {"", "+BassNote = 1"}) {
        const std::vector<std::string> root =
            RenderAndRead(std::string(extra) + "\n+Voicing = root", chords).names;
        ASSERT_EQ(root.size(), chords.size()) << extra;
        for (const VoicingModeName& mode : kVoicingModes) {
            EXPECT_EQ(
                RenderAndRead(std::string(extra) + "\n+Voicing = " + std::string(mode.name), chords)
                    .names,
                root)
                << mode.name << " " << extra;
        }
    }
}

// Where every tone sounds (or only a thick chord's fifth is left out) the notes alone say
// which chord it is: the file needs no marker, whatever inversion the leading chose.
TEST(VoicingRoundTrip, ChordsWhoseNotesSayWhatTheyAreNeedNoMarker) {
    const std::vector<std::string> chords = {"Dm7",   "G7",    "Cmaj7",  "Am7", "D9", "C6",
                                             "Fm7b5", "Bb7b9", "Ebmaj7", "Ab7", "C/E"};
    for (const char* mode : {"close", "drop2", "spread"}) {
        const ReadBack back = RenderAndRead(std::string("+Voicing = ") + mode, chords);
        EXPECT_FALSE(back.hasMarker) << mode;
        EXPECT_EQ(back.names, RenderAndRead("", chords).names) << mode;
    }
    // A shell leaves the 9th of D9 out: its keys sound D7, and a marker keeps the name.
    const ReadBack shell = RenderAndRead("+Voicing = shell", chords);
    EXPECT_TRUE(shell.hasMarker);
    EXPECT_EQ(shell.names, RenderAndRead("", chords).names);
}

TEST(NameChord, HearsAnInversionAndAThinnedChordByTheirTones) {
    const struct {
        std::vector<int> notes;
        const char* name;
    } cases[] = {
        {{46, 48, 52, 55}, "C7"},            // Bb2 C3 E3 G3: the 7th lowest is no slash bass
        {{41, 48, 50, 57}, "Dm7"},           // drop2: F2 C3 D3 A3
        {{48, 52, 58}, "C7"},                // root, 3rd and 7th: the fifth left out
        {{47, 48, 52}, "Cmaj7"},             // B2 C3 E3
        {{48, 51, 58}, "Cm7"},               // C3 Eb3 Bb3
        {{48, 52, 58, 62, 69}, "C13"},       // C13 without its fifth
        {{51, 58, 62, 65, 69, 72}, "Cm13"},  // Cm13 without its fifth
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameChord(c.notes), std::optional<std::string>(c.name))
            << testing::PrintToString(c.notes);
    }
}
